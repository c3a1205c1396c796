// The account's folder under the working path, where orders.ini, Pending.dat and the stop
// files live.
#pragma once

#include <string>

#include "ZqxTypes.h"

namespace zqx {

// "<workingPath>/<platform name>_<account>" (a NULL text counts as empty).
std::string AccountFolder(const char* workingPath, ZQX_PLATFORM platform, const char* accountID);

}  // namespace zqx
