// The account's folder; see account_paths.h.
#include "foundation/account_paths.h"

#include <cstring>

#include "ZqxTypes.h"
#include "foundation/exchange_names.h"

namespace zqx {
namespace {

constexpr size_t kAccountIDWidth = sizeof(CAccountInfo::AccountID);

}  // namespace

std::string AccountFolder(const char* workingPath, ZQX_PLATFORM platform, const char* accountID) {
    std::string folder = workingPath != nullptr ? workingPath : "";
    folder += '/';
    folder += GetPlatformName(platform);
    folder += '_';
    if (accountID != nullptr) folder.append(accountID, strnlen(accountID, kAccountIDWidth));
    return folder;
}

}  // namespace zqx
