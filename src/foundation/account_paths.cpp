// The account's folder; see account_paths.h.
#include "foundation/account_paths.h"

#include "foundation/exchange_names.h"

namespace zqx {

// Joins the parts without checking or creating anything: "data", ZQX_PLATFORM_HSF and "42" give
// "data/hsf_42", while a NULL path gives "/hsf_42".
std::string AccountFolder(const char* workingPath, ZQX_PLATFORM platform, const char* accountID) {
    std::string folder = workingPath != nullptr ? workingPath : "";
    folder += '/';
    folder += GetPlatformName(platform);
    folder += '_';
    folder += accountID != nullptr ? accountID : "";
    return folder;
}

}  // namespace zqx
