// Drives LoadStopOrder on arbitrary file contents: the input becomes the stop file of a long
// position split into a yesterday and a today record. Whatever the bytes, the load must keep only
// live, unexpired entries taken from the input's whole records, order them for a long position,
// keep their lots within the position, share them between the two records, and leave the folder
// holding exactly the position's file with the magic and the list, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ZqxHostPool.h"
#include "ZqxTextFields.h"
#include "orders/stop_file.h"
#include "platform/zqx_file.h"
#include "platform/zqx_testprocess.h"
#include "support/capture_adapter.h"

namespace {

constexpr int32_t kTradeDate = 20240105;
constexpr int32_t kYesterdayLots = 2;
constexpr int32_t kTodayLots = 3;
constexpr int64_t kHeld = kYesterdayLots + kTodayLots;
const char kFileName[] = "SHFE_cu140101.sto";

void Check(bool ok) {
    if (!ok) abort();
}

class StopTrader : public CaptureAdapter {
public:
    explicit StopTrader(EBufferPool* blockPool) : CaptureAdapter(blockPool) {
        tradeDate = kTradeDate;
    }
};

struct Account {
    StopTrader* trader;
    std::string folder;
    CZqxPositionEx* yesterday;
    CZqxPositionEx* today;
};

CZqxPositionEx* AddPart(StopTrader* trader, int8_t date, int32_t volume) {
    CZqxPositionEx p;
    std::memset(&p, 0, sizeof(p));
    CopyText(p.ExchangeID, sizeof(p.ExchangeID), "SHFE");
    CopyText(p.InstrumentID, sizeof(p.InstrumentID), "cu1401");
    p.Direction = '0';
    p.HedgeFlag = '1';
    p.PositionDate = date;
    p.Volume = volume;
    CZqxPositionEx* added = trader->AddPosition(&p);
    Check(added != nullptr);
    return added;
}

// One trader with its pool and one account folder for the whole process.
Account& TheAccount() {
    static Account* account = [] {
        const std::string dir = ZqxTestMakeTempDir("zqx-fuzz-stop");
        Check(!dir.empty());
        EBufferPool* pool = ZqxCreatePool();
        Check(pool != nullptr);
        Account* a = new Account();
        a->trader = new StopTrader(pool);
        a->trader->SetWorkingPath(dir.c_str());
        a->folder = zqx::StopFolder(dir.c_str(), ZQX_PLATFORM_HSF, "10086");
        Check(std::filesystem::create_directories(a->folder));
        a->yesterday = AddPart(a->trader, 1, kYesterdayLots);
        a->today = AddPart(a->trader, 2, kTodayLots);
        return a;
    }();
    return *account;
}

bool IsSet(double price) {
    return price > 0.0001;
}

// The entry came from a whole record of the input: the same bytes, at most the record's lots.
bool FromInput(const CZqxStopEntry& e, const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        CZqxStopEntry record;
        std::memcpy(&record, data + zqx::kStopMagicSize + i * kZqxStopRecordSize,
                    kZqxStopRecordSize);
        const int32_t lots = record.Volume;
        record.Volume = e.Volume;
        if (std::memcmp(&record, &e, kZqxStopRecordSize) == 0 && e.Volume <= lots) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Account& account = TheAccount();
    StopTrader& trader = *account.trader;
    const std::string path = account.folder + "/" + kFileName;

    FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr);
    Check(size == 0 || std::fwrite(data, 1, size, f) == size);
    Check(std::fclose(f) == 0);

    trader.ClearEvents();
    Check(trader.LoadStopOrder() == 0);

    const bool magic =
        size >= zqx::kStopMagicSize && std::memcmp(data, zqx::kStopMagic, zqx::kStopMagicSize) == 0;
    const size_t records = magic ? (size - zqx::kStopMagicSize) / kZqxStopRecordSize : 0;
    const CZqxStopSettings* settings = account.yesterday->StopSettings;
    Check(account.today->StopSettings == settings);
    Check((settings != nullptr) == magic);
    if (settings != nullptr) Check(settings->RefCount == 2);

    std::string expected(zqx::kStopMagic, zqx::kStopMagicSize);
    int64_t lossLots = 0;
    int64_t profitLots = 0;
    bool profitOnlyLeft = false;
    size_t entries = 0;
    const CZqxStopEntry* previous = nullptr;
    for (const CZqxStopEntry* e = settings ? settings->FirstEntry : nullptr; e; e = e->Next) {
        Check(zqx::IsLiveStopEntry(*e));
        Check(e->ValidDate == 0 || e->ValidDate >= kTradeDate);
        Check(FromInput(*e, data, records));
        const bool loss = IsSet(e->StopLossPrice);
        if (loss) lossLots += e->Volume;
        if (IsSet(e->TakeProfitPrice)) profitLots += e->Volume;
        if (!loss) profitOnlyLeft = true;
        // Long: stop-loss entries first, highest first; then take-profit entries, lowest first.
        if (previous != nullptr) {
            const bool previousLoss = IsSet(previous->StopLossPrice);
            Check(previousLoss || !loss);
            if (previousLoss && loss) Check(!(previous->StopLossPrice < e->StopLossPrice));
            if (!previousLoss && !loss) Check(!(previous->TakeProfitPrice > e->TakeProfitPrice));
        }
        previous = e;
        ++entries;
        expected.append(reinterpret_cast<const char*>(e), kZqxStopRecordSize);
    }
    Check(entries <= records);
    // The lots stay within the position, except take-profit lots that only entries with a
    // stop-loss price hold (those are never trimmed for take-profit).
    Check(lossLots <= kHeld);
    Check(profitLots <= kHeld || !profitOnlyLeft);

    std::string rewritten;
    Check(ZqxReadWholeFile(path.c_str(), &rewritten) == 1);
    Check(rewritten == expected);
    const std::vector<std::string> files = ZqxListFiles(account.folder.c_str());
    Check(files.size() == 1 && files[0] == kFileName);
    // Listed once for the two records, then the end of the list.
    Check(trader.EventsStartingWith("Log|3006|").size() == entries + 1);
    return 0;
}
