// The naming tables; see exchange_names.h.
#include "foundation/exchange_names.h"

#include <cstring>

// AccountFolder builds these texts into folder names, so changing one, even its letter case,
// points existing accounts at a different folder.
const char* GetPlatformName(ZQX_PLATFORM platform) {
    switch (platform) {
        case ZQX_PLATFORM_SFITF:
            return "sfitf";
        case ZQX_PLATFORM_JSDF:
            return "jsdf";
        case ZQX_PLATFORM_HSF:
            return "hsf";
        case ZQX_PLATFORM_DDF:
            return "ddf";
        case ZQX_PLATFORM_JSD2F:
            return "jsd2f";
        case ZQX_PLATFORM_HS2F:
            return "hs2f";
        case ZQX_PLATFORM_STDS:
            return "STDS";
        case ZQX_PLATFORM_STDQ:
            return "STDQ";
        case ZQX_PLATFORM_STDRZRQ:
            return "STDRZRQ";
    }
    // Values without a case share this prefix, so their folders differ by account alone.
    return "unknown";
}

int IsShfe(const char* exchange) {
    return exchange && std::strcmp(exchange, kZqxShfe) == 0 ? 1 : 0;
}

// The whole name must match, case included: "SHSE-A" gives 1, "SHSE" gives 0, and so does NULL.
int IsStockExchange(const char* exchange) {
    if (!exchange) return 0;
    for (const char* board : kZqxStockBoards)
        if (std::strcmp(exchange, board) == 0) return 1;
    return 0;
}
