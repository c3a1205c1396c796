// For the Win32 backend's own files: what the backend knows of a socket that Windows cannot be
// asked about.
#pragma once

#include <winsock2.h>

namespace zqx {

// true when ZqxSetNonBlocking last made the socket non-blocking.
bool IsNonBlocking(SOCKET s);

}  // namespace zqx
