// BSD sockets behind the library's socket calls.
#include <unistd.h>

#include "platform/zqx_socket.h"

int ZqxCloseSocket(ZQX_SOCKET s) {
    return s < 0 ? -1 : close(s);
}
