// Why a login failed, in words a user can act on. The library reports the failure with an
// error code and its own text; the demo adds what the code cannot say (which address, the
// system's reason) by trying the first hop of the connection itself.
#pragma once

#include <string>

#include "RavuZaduve.h"

// server is "HOST:PORT"; proxy NULL for a direct connection; message is the library's (UTF-8).
std::string DemoLoginFailure(const std::string& server, const CZqxProxy* proxy, int32_t code,
                             const std::string& message);
