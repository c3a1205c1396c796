// Drives the Pending.dat reader on arbitrary file contents: the record count must follow the
// magic and the whole records, a rebuilt file must give back the same records, and the loaded
// records (texts without their NUL included) must go through the list, the log lines and the
// hand-out without reading past a field. The trader's folder does not exist, so its saves write
// nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orders/pending_file.h"
#include "support/capture_adapter.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

CaptureAdapter& Trader() {
    static CaptureAdapter* trader = [] {
        CaptureAdapter* t = new CaptureAdapter();
        t->SetWorkingPath("/nonexistent-zqx-fuzz");
        return t;
    }();
    return *trader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t n = zqx::PendingRecordCount(data, size);
    const bool magic = size >= 6 && memcmp(data, "ZQPO13", 6) == 0;
    Check(n == (magic ? (size - 6) / 680 : 0));

    std::vector<CZqxOrder> records(n);
    if (n > 0) memcpy(records.data(), data + 6, n * sizeof(CZqxOrder));
    size_t pending = 0;
    for (const CZqxOrder& o : records)
        if (o.OrderStatus == 'p') ++pending;
    const std::string rebuilt = zqx::BuildPendingFile(records.data(), records.size());
    Check(rebuilt.size() == 6 + pending * 680);
    Check(zqx::PendingRecordCount(rebuilt.data(), rebuilt.size()) == pending);
    if (magic && pending == n) Check(memcmp(rebuilt.data(), data, rebuilt.size()) == 0);

    CaptureAdapter& trader = Trader();
    trader.ClearOrder();
    trader.ClearEvents();
    for (const CZqxOrder& o : records)
        Check(trader.AddOrder(&o));
    trader.SortOrders();
    trader.LogPendings();
    Check(trader.GetPendingOrderList(nullptr, 0) == pending);
    // Both forms: the exchange of the order handed out last, else any exchange.
    CZqxOrder out;
    char exchange[sizeof(out.ExchangeID) + 1] = {};
    size_t handed = 0;
    for (;;) {
        int got = trader.GetPendingTriggered(exchange, &out);
        if (got == 0) got = trader.GetPendingTriggered(nullptr, &out);
        if (got == 0) break;
        ++handed;
        memcpy(exchange, out.ExchangeID, sizeof(out.ExchangeID));
    }
    Check(handed == pending && trader.IsAnyPendingOrder() == 0);
    return 0;
}
