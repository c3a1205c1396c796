// Demo host. Until the connection and the book exist, it builds what a host builds — a block
// pool and a trader — configures the trader and exercises the foundation classes, printing a
// line for each step.
#include <cstdio>
#include <cstring>

#include "RavuZaduve.h"
#include "ZqxHostPool.h"
#include "sample_adapter.h"

namespace {

int CompareInts(const void* a, const void* b) {
    int x = *static_cast<const int*>(a);
    int y = *static_cast<const int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void Step(const char* what, bool ok) {
    std::printf("[%s] %s\n", ok ? " ok " : "FAIL", what);
}

}  // namespace

int main() {
    bool allOk = true;
    auto check = [&allOk](const char* what, bool ok) {
        Step(what, ok);
        allOk = allOk && ok;
    };

    EBufferPool* pool = ZqxCreatePool(kZqxDefaultBlockSize, 256, 64, 4);
    check("block pool created (4 lanes, 256 blocks a slab)", pool != nullptr);
    if (!pool) return 1;

    {
        SampleAdapter trader(ZQX_PLATFORM_HSF, "8800123", ZQX_CAP_LOCAL_CALC, pool, nullptr);
        trader.SetBroker("demo-broker");
        trader.SetAccountName("demo account");
        trader.AddTradeServer("TCP://127.0.0.1:17001");
        std::printf("       account %s, broker %s, host version %s, risk type %c\n",
                    trader.GetAccountID(), trader.GetBroker(), trader.GetHostVersion(),
                    trader.GetRiskType());
        check("trader constructed and configured", trader.IsLogging() == 1);
        check("local calculation supported", trader.LocalCalcSupported() == 1);

        void* blocks[1000];
        int got = 0;
        for (void*& b : blocks) {
            b = trader.Alloc();
            if (b) {
                std::memset(b, 0x5A, kZqxDefaultBlockSize);
                ++got;
            }
        }
        for (void* b : blocks)
            trader.Free(b);
        std::printf("       %d blocks taken and returned, pool now holds %u blocks\n", got,
                    pool->totalBlocks);
        check("pool blocks for the book", got == 1000);
    }

    TListBuffer numbers(0, sizeof(int), 16);
    const int values[] = {42, 7, 19, 3, 88};
    numbers.AddItem(values, 5);
    int key = 19;
    int32_t at = numbers.Search(&key, CompareInts);
    check("item buffer sorted and searched", at == 2);

    CKWData rows;
    const char line[] = "A|6021|15|0|ok|";
    int fields = rows.Append(line, static_cast<int>(std::strlen(line)));
    char code[16];
    rows.GetFieldValueString(1, code, sizeof(code));
    std::printf("       row \"%s\" -> %d fields, code %s\n", line, fields, code);
    check("record set parsed an answer row", fields == 5 && std::strcmp(code, "6021") == 0);

    char field[32];
    GetField("x|12ab|y", field, sizeof(field), 2, '|');
    check("text fields", GetFieldInt("x|12ab|y", 2, '|') == 12);

    ZqxDestroyPool(pool);
    std::printf("%s\n", allOk ? "demo finished" : "demo found a fault");
    return allOk ? 0 : 1;
}
