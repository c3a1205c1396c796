// The account's folder under the working path, where orders.ini, Pending.dat and the stop
// files live.
#pragma once

#include <string>

#include "ZqxTypes.h"

namespace zqx {

// "<workingPath>/<platform name>_<account>" (a NULL text counts as empty). The account is read
// as the field of CAccountInfo it comes from: no further than its 32 bytes, NUL or not.
std::string AccountFolder(const char* workingPath, ZQX_PLATFORM platform, const char* accountID);

}  // namespace zqx
