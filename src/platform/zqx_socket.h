// Sockets as the rest of the library sees them: a 32-bit handle, -1 for none.
#pragma once

#include <cstdint>

typedef int32_t ZQX_SOCKET;
constexpr ZQX_SOCKET ZQX_INVALID_SOCKET = -1;

// Closes the socket; returns 0 on success.
int ZqxCloseSocket(ZQX_SOCKET s);
