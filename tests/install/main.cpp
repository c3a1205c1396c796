// Links only the installed headers and libRavuZaduve.so: a pool, a trader, a buffer and a record
// merge.
#include <cstdio>
#include <cstring>

#include "RavuZaduve.h"
#include "sample_adapter.h"

// A host function that happens to share a name with one of the library's text helpers. The
// library must keep using its own: field parsing is the protocol's behaviour.
char* Trim(char* text) {
    return text;
}

// Everything the trader does with the pool, in a scope that ends before the pool goes.
bool UseLibrary(EBufferPool* pool) {
    SampleAdapter trader(ZQX_PLATFORM_HSF, "8800123", ZQX_CAP_LOCAL_CALC, pool, nullptr, nullptr);
    void* block = trader.Alloc();
    trader.Free(block);
    trader.AddTradeServer("TCP://Example:7001");
    TListBuffer text(0, 1, 16);
    text.AddString("linked");
    CZqxOrder book = {}, notice = {};
    notice.LimitPrice = 1.5;
    book.MergeFrom(notice);
    char field[16];
    GetField("a| b |c", field, sizeof(field), 2, '|');
    const bool ok = std::strcmp(field, "b") == 0 && std::strcmp(text.GetPtr(), "linked") == 0 &&
                    book.LimitPrice == 1.5 && trader.LocalCalcSupported() == 1 && block != nullptr;
    return ok;
}

int main() {
    EBufferPool* pool = ZqxCreatePool();
    if (!pool) return 1;
    const bool ok = UseLibrary(pool);
    ZqxDestroyPool(pool);
    std::printf("%s\n", ok ? "installed library works" : "installed library is broken");
    return ok ? 0 : 1;
}
