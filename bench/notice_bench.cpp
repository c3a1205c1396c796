// Cost of one order notice and one trade notice as the book grows over a trading day: 100,
// 1 000 and 10 000 orders, one in ten still working, most of the rest traded with one trade
// each, and an orders.ini holding the insertion time of every order. Read the growth from
// 100 to 10 000 orders; "no file" runs the same notices without an account folder, which
// separates the book's own work from the file's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "CRavuZaduve.h"
#include "ZqxHostPool.h"
#include "ZqxTextFields.h"
#include "book/orders_ini.h"
#include "platform/zqx_testprocess.h"
#include "support/set_text.h"
#include "support/silent_adapter.h"

namespace {

// An adapter that hears nothing: the notices' own cost, not a recorder's.
class QuietAdapter : public SilentAdapter {
public:
    explicit QuietAdapter(EBufferPool* pool)
        : SilentAdapter(ZQX_PLATFORM_HSF, "10086", ZQX_CAP_LOCAL_CALC, pool, nullptr) {}
    // Back to the book as it was built: the new trades go, and the positions and details that
    // they made (the built book holds none).
    void TrimTrades(int32_t keep) {
        trades.DeleteToEnd(keep);
        ClearPosition();
        ClearPositionDetail();
    }
};

const char* const kInstruments[] = {"cu2405", "al2405", "rb2410", "au2406", "ag2406"};

std::string OrderKey(int i) {
    char key[16];
    std::snprintf(key, sizeof(key), "%08d", i);
    return key;
}

CZqxOrder MakeOrder(int i) {
    CZqxOrder o;
    std::memset(&o, 0, sizeof(o));
    Set(o.ExchangeID, "SHFE");
    Set(o.InstrumentID, kInstruments[i % 5]);
    Set(o.OrderID, OrderKey(i).c_str());
    Set(o.InsertTime, "09:30:00");
    o.Direction = (i & 1) ? '1' : '0';
    o.OffsetFlag = (i % 3 == 0) ? '1' : '0';
    o.HedgeFlag = '1';
    o.PriceType = '0';
    o.LimitPrice = 3500 + i % 50;
    o.VolumeTotal = 4;
    // One in ten working, one in five of the rest cancelled, the others fully traded.
    if (i % 10 == 0) {
        o.OrderStatus = '1';
    } else if (i % 5 == 1) {
        o.OrderStatus = '4';
    } else {
        o.OrderStatus = '3';
        o.VolumeTraded = 4;
    }
    return o;
}

CZqxTrade MakeTrade(const CZqxOrder& o, int i) {
    CZqxTrade t;
    std::memset(&t, 0, sizeof(t));
    Set(t.ExchangeID, o.ExchangeID);
    Set(t.InstrumentID, o.InstrumentID);
    Set(t.OrderID, o.OrderID);
    Set(t.TradeID, std::to_string(100000 + i).c_str());
    t.Direction = o.Direction;
    t.OffsetFlag = o.OffsetFlag;
    t.HedgeFlag = '1';
    t.Volume = o.VolumeTraded;
    t.Price = o.LimitPrice;
    return t;
}

CZqxContract MakeContract(const char* instrument) {
    CZqxContract c;
    std::memset(&c, 0, sizeof(c));
    Set(c.ExchangeID, "SHFE");
    Set(c.InstrumentID, instrument);
    c.VolumeMultiple = 5;
    c.PriceTick = 1;
    c.PreSettlementPrice = 3500000;
    return c;
}

// A trader whose book and orders.ini hold `orders` orders of a day's trading.
struct Day {
    Day(int orders, bool withFile) {
        dir = ZqxTestMakeTempDir("zqx-notice-bench");
        pool = ZqxCreatePool();
        trader = new QuietAdapter(pool);
        trader->SetWorkingPath(dir.c_str());
        std::string ini = zqx::OrdersIniPath(dir.c_str(), ZQX_PLATFORM_HSF, "10086");
        std::ofstream file;
        if (withFile && !ini.empty()) {
            std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
            file.open(ini, std::ios::binary);
            file << "[Insert]\n";
        }
        for (int i = 0; i < orders; ++i) {
            const CZqxOrder o = MakeOrder(i);
            trader->AddOrder(&o);
            if (file.is_open()) file << o.OrderID << '=' << o.InsertTime << '\n';
            if (o.VolumeTraded > 0) {
                CZqxTrade t = MakeTrade(o, i);
                trader->AddTrade(&t);
            }
        }
        tradeCount = static_cast<int32_t>(trader->GetTradeList(nullptr, 0));
    }
    ~Day() {
        delete trader;
        ZqxDestroyPool(pool);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
    EBufferPool* pool;
    QuietAdapter* trader;
    int32_t tradeCount = 0;
};

// A working order accepted again with its insertion time (the file's entry is rewritten),
// taken from the middle of the book.
void BM_OrderChangeNotice_Full(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Day day(n, state.range(1) != 0);
    const CZqxOrder notice = MakeOrder((n / 2) / 10 * 10);
    for (auto _ : state) {
        CZqxOrder copy = notice;
        day.trader->OrderChangeNotice(&copy);
        benchmark::DoNotOptimize(copy.VolumeTraded);
    }
    state.SetItemsProcessed(state.iterations());
}

// A fill notice of no lots without an insertion time (the time is read from the file): the
// book's state stays the same from one iteration to the next.
void BM_OrderChangeNotice_Fill(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Day day(n, state.range(1) != 0);
    CZqxOrder notice = MakeOrder((n / 2) / 10 * 10);
    notice.VolumeTotal = 0;
    notice.VolumeTraded = 0;
    notice.VolumeLeft = 4;
    notice.InsertTime[0] = '\0';
    for (auto _ : state) {
        CZqxOrder copy = notice;
        day.trader->OrderChangeNotice(&copy);
        benchmark::DoNotOptimize(copy.VolumeTraded);
    }
    state.SetItemsProcessed(state.iterations());
}

// A new trade of a working order; the book is trimmed back outside the timing.
void BM_TradeNotice(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Day day(n, state.range(1) != 0);
    const int i = (n / 2) / 10 * 10;
    CZqxOrder o = MakeOrder(i);
    o.VolumeTraded = 1;
    CZqxTrade trade = MakeTrade(o, n + 1);
    CZqxContract contract = MakeContract(o.InstrumentID);
    for (auto _ : state) {
        CZqxTrade copy = trade;
        day.trader->TradeNotice(&contract, &copy);
        state.PauseTiming();
        day.trader->TrimTrades(day.tradeCount);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

// Args: orders in the book, orders.ini present (1) or no account folder (0).
void BookSizes(benchmark::internal::Benchmark* b) {
    for (int withFile : {1, 0})
        for (int orders : {100, 1000, 10000})
            b->Args({orders, withFile});
}

BENCHMARK(BM_OrderChangeNotice_Full)->Apply(BookSizes);
BENCHMARK(BM_OrderChangeNotice_Fill)->Apply(BookSizes);
BENCHMARK(BM_TradeNotice)->Apply(BookSizes);

}  // namespace
