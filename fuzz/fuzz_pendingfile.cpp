// Drives the Pending.dat loader on arbitrary file contents: the input becomes the account's
// Pending.dat and LoadPendingOrder reads it. Every whole record after the right magic must reach
// the book unchanged (a trailing part and a wrong magic bring nothing), the other orders stay,
// the rewritten file holds exactly the pending records, and the loaded records (texts without
// their NUL included) must go through the list, the log lines and the hand-out without reading
// past a field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "orders/pending_file.h"
#include "platform/zqx_file.h"
#include "platform/zqx_testprocess.h"
#include "support/capture_adapter.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

struct Account {
    CaptureAdapter trader;
    std::string file;
};

// One trader and one account folder for the whole process.
Account& TheAccount() {
    static Account* account = [] {
        const std::string dir = ZqxTestMakeTempDir("zqx-fuzz-pending");
        Check(!dir.empty());
        Account* a = new Account();
        a->trader.SetWorkingPath(dir.c_str());
        const std::string folder = zqx::PendingFolder(dir.c_str(), ZQX_PLATFORM_HSF, "10086");
        Check(std::filesystem::create_directory(folder));
        a->file = folder + "/Pending.dat";
        return a;
    }();
    return *account;
}

std::string Image(const CZqxOrder& o) {
    return std::string(reinterpret_cast<const char*>(&o), sizeof(o));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Account& account = TheAccount();
    CaptureAdapter& trader = account.trader;

    const size_t n = zqx::PendingRecordCount(data, size);
    const bool magic = size >= 6 && memcmp(data, "ZQPO13", 6) == 0;
    Check(n == (magic ? (size - 6) / 680 : 0));
    std::vector<std::string> pendingImages;
    for (size_t i = 0; i < n; ++i)
        if (data[6 + i * 680 + offsetof(CZqxOrder, OrderStatus)] == 'p')
            pendingImages.emplace_back(reinterpret_cast<const char*>(data) + 6 + i * 680, 680);

    FILE* f = std::fopen(account.file.c_str(), "wb");
    Check(f != nullptr);
    Check(size == 0 || std::fwrite(data, 1, size, f) == size);
    Check(std::fclose(f) == 0);

    trader.ClearOrder();
    CZqxOrder working;
    memset(&working, 0, sizeof(working));
    working.OrderStatus = '1';
    Check(trader.AddOrder(&working));
    trader.ClearEvents();
    trader.LoadPendingOrder();

    // Every record came in, the working order stayed; the pending ones are the input's, whole.
    Check(trader.GetOrderList(nullptr, 0) == n + 1);
    std::vector<CZqxOrder> pending(trader.GetPendingOrderList(nullptr, 0));
    Check(pending.size() == pendingImages.size());
    trader.GetPendingOrderList(pending.data(), static_cast<unsigned>(pending.size()));
    std::vector<std::string> loaded;
    for (const CZqxOrder& o : pending)
        loaded.push_back(Image(o));
    std::sort(loaded.begin(), loaded.end());
    std::sort(pendingImages.begin(), pendingImages.end());
    Check(loaded == pendingImages);

    // The rewrite holds the pending records in list order after the magic.
    std::string content;
    Check(ZqxReadWholeFile(account.file.c_str(), &content) == 1);
    std::string expected(zqx::kPendingMagic, zqx::kPendingMagicSize);
    for (const CZqxOrder& o : pending)
        expected += Image(o);
    Check(content == expected);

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
    Check(handed == pending.size() && trader.IsAnyPendingOrder() == 0);
    Check(ZqxReadWholeFile(account.file.c_str(), &content) == 1 &&
          content == std::string(zqx::kPendingMagic, zqx::kPendingMagicSize));
    return 0;
}
