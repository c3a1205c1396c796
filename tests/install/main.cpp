// Links only the installed headers and libRavuZaduve.so: a trader, a buffer and a record merge.
#include <cstdio>
#include <cstring>

#include "sample_adapter.h"

int main() {
    SampleAdapter trader(ZQX_PLATFORM_HSF, "8800123", ZQX_CAP_LOCAL_CALC, nullptr, nullptr);
    trader.AddTradeServer("TCP://Example:7001");
    TListBuffer text(0, 1, 16);
    text.AddString("linked");
    CZqxOrder book = {}, notice = {};
    notice.LimitPrice = 1.5;
    book.MergeFrom(notice);
    bool ok = std::strcmp(text.GetPtr(), "linked") == 0 &&
              std::strcmp(trader.GetHostVersion(), "zarq") == 0 && book.LimitPrice == 1.5 &&
              trader.LocalCalcSupported() == 1;
    std::printf("%s\n", ok ? "installed library works" : "installed library is broken");
    return ok ? 0 : 1;
}
