// For the POSIX backend's own files: the thread's socket error from errno.
#pragma once

namespace zqx {

// Sets what ZqxSocketLastError reports from errno (would-block as ZQX_WOULD_BLOCK); returns -1.
int SocketFailFromErrno();

}  // namespace zqx
