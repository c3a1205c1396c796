// Cost of one order notice and one trade notice as the book grows over a trading day: 100 to
// 100 000 orders, one in ten still working, most of the rest traded with one trade each (and a
// position detail for each opening one), the contracts with their rates in the book and a host
// that answers GetQuote, and an orders.ini holding the insertion time of every order. Read the
// growth from 100 orders up; "no file" runs the same notices without an account folder, which
// separates the book's own work from the file's. The Naive_ benchmarks run the same notices on the
// test suite's naive model of the book (every figure recomputed by walking every list, the file
// read at every use): the cost the kept figures save, measured in the same run.
//
// The Account_ benchmarks are the shape of a real account: eight contracts, one order in ten
// working (opening and closing orders alike), one in ten cancelled, the rest filled with their
// trades, at margin price type '4' (the order's own price) and '1' (the quote's previous
// settlement): full and fill notices of opening and of closing orders, trade notices, and the
// notice of a new order (which writes its insertion time into orders.ini). Account_After* are
// what the book's proof of its kept state costs: a full notice after the host wrote a rate
// through GetContract, or after an adapter wrote a working order's price through GetPtr.
//
// Counters: index_B/order and ini_B/order are what the book keeps beside each order (the
// order record itself is 680 bytes). BM_HostReadWhileNotices is the host's copy of the
// account summary while another thread runs notices: the time it waits on queryLock.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CRavuZaduve.h"
#include "ZqxHostPool.h"
#include "ZqxTextFields.h"
#include "book/book_index.h"
#include "book/book_state.h"
#include "book/orders_ini.h"
#include "book/orders_ini_view.h"
#include "platform/zqx_testprocess.h"
#include "support/reference_book.h"
#include "support/set_text.h"
#include "support/silent_adapter.h"

namespace {

const char* const kInstruments[] = {"cu2405", "al2405", "rb2410", "au2406",
                                    "ag2406", "zn2405", "ni2405", "sn2405"};
constexpr int kOtherContracts = 300;  // a day's contract list is long; the orders use five or 8

// How a day's orders look: spread (five contracts, as the first benchmarks) or a real account's.
enum class Shape { kSpread, kAccount };
Shape g_shape = Shape::kSpread;  // set by each benchmark before it builds its day

int ShapeContracts() {
    return g_shape == Shape::kAccount ? 8 : 5;
}

// The host's quote: a small table looked up by instrument.
void HostQuote(const char* instrument, CZqxQuote* quote) {
    for (int i = 0; i < 8; ++i) {
        if (std::strcmp(instrument, kInstruments[i]) == 0) {
            quote->PreSettlement = 3500000 + i * 1000;
            quote->BidPrice1 = 3520000 + i * 1000;
            quote->AskPrice1 = 3521000 + i * 1000;
            return;
        }
    }
}

// An adapter that hears nothing: the notices' own cost, not a recorder's.
class QuietAdapter : public SilentAdapter {
public:
    explicit QuietAdapter(EBufferPool* pool)
        : SilentAdapter(ZQX_PLATFORM_HSF, "10086", ZQX_CAP_LOCAL_CALC, pool, nullptr) {}
    void GetQuote(const char*, const char* instrument, CZqxQuote* quote) override {
        HostQuote(instrument, quote);
    }
    // The day's positions and details: one detail per opening trade, one position per contract
    // and side, as a detail and position query would load them.
    void LoadPositions() {
        ClearPosition();
        ClearPositionDetail();
        for (CZqxPositionDetailEx& d : dayDetails)
            AddPositionDetail(&d);
        SortPositionDetails();
        for (CZqxPositionEx& p : dayPositions)
            AddPosition(&p);
        SortPositions();
    }
    // Back to the book as it was built: the new trades go, and the positions and details are
    // the day's again. The index follows at once, outside the timing.
    void TrimTrades(int32_t keep) {
        trades.DeleteToEnd(keep);
        LoadPositions();
        UpdateTradeAccount();
    }
    // Back to `keep` orders (the new ones of a benchmark go), outside the timing.
    void TrimOrders(int32_t keep) {
        orders.DeleteToEnd(keep);
        UpdateTradeAccount();
    }
    CZqxOrder* OrderAt(int32_t at) { return reinterpret_cast<CZqxOrder*>(orders.GetPtr()) + at; }
    std::vector<CZqxPositionDetailEx> dayDetails;
    std::vector<CZqxPositionEx> dayPositions;
    double IndexBytes() const {
        const zqx::TraderSide* side = Side();
        return side && side->index ? double(side->index->MemoryBytes()) : 0;
    }
    double IniBytes() const {
        const zqx::TraderSide* side = Side();
        return side && side->ordersIni ? double(side->ordersIni->MemoryBytes()) : 0;
    }
};

std::string OrderKey(int i) {
    char key[16];
    std::snprintf(key, sizeof(key), "%08d", i);
    return key;
}

CZqxOrder MakeOrder(int i) {
    CZqxOrder o;
    std::memset(&o, 0, sizeof(o));
    const bool account = g_shape == Shape::kAccount;
    Set(o.ExchangeID, "SHFE");
    Set(o.InstrumentID, kInstruments[i % ShapeContracts()]);
    Set(o.OrderID, OrderKey(i).c_str());
    Set(o.InsertTime, "09:30:00");
    o.Direction = (i & 1) ? '1' : '0';
    // The account's orders close in every other group of ten: working ones too.
    o.OffsetFlag = account ? (((i / 10) % 2 == 1) ? '1' : '0') : ((i % 3 == 0) ? '1' : '0');
    o.HedgeFlag = '1';
    o.PriceType = '0';
    o.LimitPrice = 3500 + i % 50;
    o.VolumeTotal = 4;
    // One in ten working; spread: one in five of the rest cancelled, account: one in ten of all;
    // the others fully traded.
    if (i % 10 == 0) {
        o.OrderStatus = '1';
    } else if (account ? i % 10 == 1 : i % 5 == 1) {
        o.OrderStatus = '4';
        Set(o.OrderSysID, ("S" + OrderKey(i)).c_str());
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

CZqxTraderContract MakeEntry(int i) {
    CZqxTraderContract c;
    std::memset(&c, 0, sizeof(c));
    Set(c.ExchangeID, i < 8 ? "SHFE" : "DCE");
    Set(c.InstrumentID, i < 8 ? kInstruments[i] : ("x" + std::to_string(i)).c_str());
    c.VolumeMultiple = 5;
    c.PriceTick = 1;
    for (CZqxMarginRate& m : c.MarginRate) {
        m.LongByMoney = 0.07;
        m.ShortByMoney = 0.08;
    }
    c.CommissionRate.OpenByMoney = 0.0001;
    c.CommissionRate.CloseByMoney = 0.0001;
    c.CommissionRate.CloseTodayByMoney = 0.0003;
    return c;
}

// A book and orders.ini holding `orders` orders of a day's trading, built once.
template <typename Book>
void FillDay(Book* book, const std::string& ini, int orders, bool withFile) {
    std::ofstream file;
    if (withFile) {
        std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
        file.open(ini, std::ios::binary);
        file << "[Insert]\n";
    }
    for (int i = 0; i < orders; ++i) {
        const CZqxOrder o = MakeOrder(i);
        book->AddOrder(o);
        if (file.is_open()) file << o.OrderID << '=' << o.InsertTime << '\n';
        if (o.VolumeTraded > 0) book->AddTrade(MakeTrade(o, i));
    }
}

// A detail for every traded opening order and a position for every contract and side that holds
// lots.
void MakePositions(QuietAdapter* trader, int orders) {
    std::map<std::string, CZqxPositionEx> held;
    for (int i = 0; i < orders; ++i) {
        const CZqxOrder o = MakeOrder(i);
        if (o.OffsetFlag != '0' || o.VolumeTraded <= 0) continue;
        CZqxPositionDetailEx d;
        std::memset(&d, 0, sizeof(d));
        Set(d.ExchangeID, o.ExchangeID);
        Set(d.InstrumentID, o.InstrumentID);
        Set(d.TradeID, std::to_string(100000 + i).c_str());
        d.Direction = o.Direction;
        d.HedgeFlag = o.HedgeFlag;
        d.Volume = o.VolumeTraded;
        d.OpenPrice = o.LimitPrice;
        d.OpenDate = 0;  // today (the trader's trade date is 0 here)
        trader->dayDetails.push_back(d);
        CZqxPositionEx& p = held[std::string(o.InstrumentID) + o.Direction];
        if (p.Volume == 0) {
            std::memset(&p, 0, sizeof(p));
            Set(p.ExchangeID, o.ExchangeID);
            Set(p.InstrumentID, o.InstrumentID);
            p.Direction = o.Direction;
            p.HedgeFlag = o.HedgeFlag;
            p.PositionDate = 2;
            p.OpenPrice = p.PositionPrice = p.BaseOpenPrice = p.BasePositionPrice = o.LimitPrice;
        }
        p.Volume += o.VolumeTraded;
    }
    for (auto& entry : held)
        trader->dayPositions.push_back(entry.second);
}

// The trader behind the Book interface of FillDay.
struct TraderBook {
    QuietAdapter* trader;
    void AddOrder(const CZqxOrder& o) { trader->AddOrder(&o); }
    void AddTrade(CZqxTrade t) { trader->AddTrade(&t); }
};

struct Day {
    Day(int orders, bool withFile, char marginPriceType = '4') {
        dir = ZqxTestMakeTempDir("zqx-notice-bench");
        pool = ZqxCreatePool();
        trader = new QuietAdapter(pool);
        trader->SetWorkingPath(dir.c_str());
        CZqxTradeParams params{marginPriceType, '2', '2', '2'};
        trader->SetTradeParams(&params);
        for (int i = 0; i < kOtherContracts; ++i) {
            CZqxTraderContract c = MakeEntry(i);
            trader->AddContract(&c);
        }
        trader->SortContracts();
        TraderBook book{trader};
        ini = zqx::OrdersIniPath(dir.c_str(), ZQX_PLATFORM_HSF, "10086");
        FillDay(&book, ini, orders, withFile);
        MakePositions(trader, orders);
        trader->LoadPositions();
        tradeCount = static_cast<int32_t>(trader->GetTradeList(nullptr, 0));
        // The kept figures and file, as after the day's first notices.
        CZqxOrder full = MakeOrder((orders / 2) / 10 * 10);
        trader->OrderChangeNotice(&full);
        CZqxOrder fill = full;
        fill.VolumeTotal = 0;
        fill.VolumeLeft = 4;
        fill.InsertTime[0] = '\0';
        trader->OrderChangeNotice(&fill);
    }
    ~Day() {
        delete trader;
        ZqxDestroyPool(pool);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
    std::string ini;
    EBufferPool* pool;
    QuietAdapter* trader;
    int32_t tradeCount = 0;
};

// The naive model with the same day.
struct NaiveDay {
    NaiveDay(int orders, bool withFile) {
        dir = ZqxTestMakeTempDir("zqx-notice-bench");
        book = std::make_unique<ReferenceBook>(
            ZQX_CAP_LOCAL_CALC, 0, dir.c_str(), ZQX_PLATFORM_HSF, "10086",
            [](const char*, const char* instrument, CZqxQuote* q) { HostQuote(instrument, q); });
        for (int i = 0; i < kOtherContracts; ++i)
            book->AddContract(MakeEntry(i));
        book->SortContracts();
        FillDay(book.get(), zqx::OrdersIniPath(dir.c_str(), ZQX_PLATFORM_HSF, "10086"), orders,
                withFile);
        tradeCount = static_cast<int32_t>(book->Trades().size());
    }
    ~NaiveDay() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
    std::unique_ptr<ReferenceBook> book;
    int32_t tradeCount = 0;
};

void Report(benchmark::State& state, const Day& day, int orders) {
    state.SetItemsProcessed(state.iterations());
    state.counters["index_B/order"] = day.trader->IndexBytes() / orders;
    state.counters["ini_B/order"] = day.trader->IniBytes() / orders;
}

// A working order accepted again with its insertion time (the file's entry stays), taken from
// the middle of the book.
CZqxOrder FullNotice(int n) {
    return MakeOrder((n / 2) / 10 * 10);
}

// A fill notice of no lots without an insertion time (the time is read from the file): the
// book's state stays the same from one iteration to the next.
CZqxOrder FillNotice(int n) {
    CZqxOrder notice = MakeOrder((n / 2) / 10 * 10);
    notice.VolumeTotal = 0;
    notice.VolumeTraded = 0;
    notice.VolumeLeft = 4;
    notice.InsertTime[0] = '\0';
    return notice;
}

// A new trade of a working order.
CZqxTrade NewTrade(int n) {
    CZqxOrder o = MakeOrder((n / 2) / 10 * 10);
    o.VolumeTraded = 1;
    return MakeTrade(o, n + 1);
}

void BM_OrderChangeNotice_Full(benchmark::State& state) {
    g_shape = Shape::kSpread;
    const int n = static_cast<int>(state.range(0));
    Day day(n, state.range(1) != 0);
    const CZqxOrder notice = FullNotice(n);
    for (auto _ : state) {
        CZqxOrder copy = notice;
        day.trader->OrderChangeNotice(&copy);
        benchmark::DoNotOptimize(copy.VolumeTraded);
    }
    Report(state, day, n);
}

void BM_OrderChangeNotice_Fill(benchmark::State& state) {
    g_shape = Shape::kSpread;
    const int n = static_cast<int>(state.range(0));
    Day day(n, state.range(1) != 0);
    const CZqxOrder notice = FillNotice(n);
    for (auto _ : state) {
        CZqxOrder copy = notice;
        day.trader->OrderChangeNotice(&copy);
        benchmark::DoNotOptimize(copy.VolumeTraded);
    }
    Report(state, day, n);
}

// One trade's notice, again and again. The book is trimmed back outside the timing after every
// kTrimEvery trades (a trim makes the book's index start afresh, which costs as much as a reload
// of the list).
void TimeTradeNotices(benchmark::State& state, Day& day, const CZqxTrade& trade,
                      CZqxContract& contract) {
    constexpr int kTrimEvery = 100;
    int since = 0;
    for (auto _ : state) {
        CZqxTrade copy = trade;
        day.trader->TradeNotice(&contract, &copy);
        if (++since == kTrimEvery) {
            state.PauseTiming();
            day.trader->TrimTrades(day.tradeCount);
            since = 0;
            state.ResumeTiming();
        }
    }
}

void BM_TradeNotice(benchmark::State& state) {
    g_shape = Shape::kSpread;
    const int n = static_cast<int>(state.range(0));
    Day day(n, state.range(1) != 0);
    const CZqxTrade trade = NewTrade(n);
    CZqxContract contract = MakeContract(trade.InstrumentID);
    TimeTradeNotices(state, day, trade, contract);
    Report(state, day, n);
}

void BM_Naive_OrderChangeNotice_Full(benchmark::State& state) {
    g_shape = Shape::kSpread;
    const int n = static_cast<int>(state.range(0));
    NaiveDay day(n, state.range(1) != 0);
    const CZqxOrder notice = FullNotice(n);
    for (auto _ : state) {
        CZqxOrder copy = notice;
        day.book->OrderChangeNotice(&copy);
        benchmark::DoNotOptimize(copy.VolumeTraded);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Naive_OrderChangeNotice_Fill(benchmark::State& state) {
    g_shape = Shape::kSpread;
    const int n = static_cast<int>(state.range(0));
    NaiveDay day(n, state.range(1) != 0);
    const CZqxOrder notice = FillNotice(n);
    for (auto _ : state) {
        CZqxOrder copy = notice;
        day.book->OrderChangeNotice(&copy);
        benchmark::DoNotOptimize(copy.VolumeTraded);
    }
    state.SetItemsProcessed(state.iterations());
}

// The host copies the account summary while another thread runs full notices as fast as it
// can; an argument of 0 orders runs no notices (the bare read, for the ratio).
void BM_HostReadWhileNotices(benchmark::State& state) {
    g_shape = Shape::kSpread;
    const int n = static_cast<int>(state.range(0));
    Day day(n > 0 ? n : 100, true);
    std::atomic<bool> stop{false};
    std::thread notices;
    if (n > 0) {
        notices = std::thread([&] {
            const CZqxOrder notice = FullNotice(n);
            while (!stop.load(std::memory_order_relaxed)) {
                CZqxOrder copy = notice;
                day.trader->OrderChangeNotice(&copy);
            }
        });
    }
    CZqxAccountSummary summary;
    for (auto _ : state) {
        day.trader->GetAccountSummary(&summary);
        benchmark::DoNotOptimize(summary.FrozenCash);
    }
    stop = true;
    if (notices.joinable()) notices.join();
    state.SetItemsProcessed(state.iterations());
}

// ---- The real account's shape.

// Args of the account's benchmarks: orders, orders.ini (1) or none (0), the margin price type
// ('4' or '1' as 4 or 1), and for the notices an opening (0) or a closing (1) order.
struct AccountArgs {
    int orders;
    bool withFile;
    char priceType;
    bool closing;
    explicit AccountArgs(const benchmark::State& state)
        : orders(static_cast<int>(state.range(0))),
          withFile(state.range(1) != 0),
          priceType(state.range(2) == 1 ? '1' : '4'),
          closing(state.range(3) != 0) {}
};

// A working order of the account from the middle of the book: opening or closing.
int WorkingOrder(int n, bool closing) {
    return (n / 2) / 20 * 20 + (closing ? 10 : 0);
}

void Account_Full(benchmark::State& state) {
    g_shape = Shape::kAccount;
    const AccountArgs a(state);
    Day day(a.orders, a.withFile, a.priceType);
    const CZqxOrder notice = MakeOrder(WorkingOrder(a.orders, a.closing));
    for (auto _ : state) {
        CZqxOrder copy = notice;
        day.trader->OrderChangeNotice(&copy);
        benchmark::DoNotOptimize(copy.VolumeTraded);
    }
    Report(state, day, a.orders);
}

void Account_Fill(benchmark::State& state) {
    g_shape = Shape::kAccount;
    const AccountArgs a(state);
    Day day(a.orders, a.withFile, a.priceType);
    CZqxOrder notice = MakeOrder(WorkingOrder(a.orders, a.closing));
    notice.VolumeTotal = 0;
    notice.VolumeTraded = 0;
    notice.VolumeLeft = 4;
    notice.InsertTime[0] = '\0';
    for (auto _ : state) {
        CZqxOrder copy = notice;
        day.trader->OrderChangeNotice(&copy);
        benchmark::DoNotOptimize(copy.VolumeTraded);
    }
    Report(state, day, a.orders);
}

// A trade of a working order, opening or closing; the book is trimmed back as in TimeTradeNotices.
void Account_Trade(benchmark::State& state) {
    g_shape = Shape::kAccount;
    const AccountArgs a(state);
    Day day(a.orders, a.withFile, a.priceType);
    CZqxOrder o = MakeOrder(WorkingOrder(a.orders, a.closing));
    o.VolumeTraded = 1;
    const CZqxTrade trade = MakeTrade(o, a.orders + 1);
    CZqxContract contract = MakeContract(trade.InstrumentID);
    TimeTradeNotices(state, day, trade, contract);
    Report(state, day, a.orders);
}

// The notice of an order the book has not seen: stored, and its insertion time written into
// orders.ini. Every kTrimEvery the new orders go and the file is as it was, outside the timing.
void Account_NewOrder(benchmark::State& state) {
    constexpr int kTrimEvery = 100;
    g_shape = Shape::kAccount;
    const AccountArgs a(state);
    Day day(a.orders, a.withFile, a.priceType);
    std::string file;
    if (a.withFile) {
        std::ifstream in(day.ini, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const int32_t kept = static_cast<int32_t>(day.trader->GetOrderList(nullptr, 0));
    CZqxOrder notice = MakeOrder(WorkingOrder(a.orders, a.closing));
    Set(notice.InsertTime, "09:31:00");
    int since = 0, next = 0;
    for (auto _ : state) {
        CZqxOrder copy = notice;
        Set(copy.OrderID, ("N" + OrderKey(next++)).c_str());
        day.trader->OrderChangeNotice(&copy);
        if (++since == kTrimEvery) {
            state.PauseTiming();
            day.trader->TrimOrders(kept);
            if (a.withFile) std::ofstream(day.ini, std::ios::binary) << file;
            since = 0;
            state.ResumeTiming();
        }
    }
    Report(state, day, a.orders);
}

// What the proof costs: before each full notice the host writes a commission rate through
// GetContract (variant 0), or an adapter writes the price of another working order through
// GetPtr (variant 1).
void Account_AfterWrite(benchmark::State& state) {
    g_shape = Shape::kAccount;
    const AccountArgs a(state);
    const bool throughPtr = a.closing;
    Day day(a.orders, a.withFile, a.priceType);
    const CZqxOrder notice = MakeOrder(WorkingOrder(a.orders, false));
    const int32_t other = WorkingOrder(a.orders, true);
    int flip = 0;
    for (auto _ : state) {
        {
            CAutoLock hold(day.trader->GetQueryLock());
            if (throughPtr) {
                day.trader->OrderAt(other)->LimitPrice = 3500 + (flip ^= 1);
            } else {
                CZqxTraderContract* c = day.trader->GetContract("SHFE", notice.InstrumentID);
                c->CommissionRate.OpenByMoney = (flip ^= 1) ? 0.0002 : 0.0001;
            }
        }
        CZqxOrder copy = notice;
        day.trader->OrderChangeNotice(&copy);
        benchmark::DoNotOptimize(copy.VolumeTraded);
    }
    Report(state, day, a.orders);
}

void AccountSizes(benchmark::internal::Benchmark* b) {
    for (int withFile : {1, 0})
        for (int type : {4, 1})
            for (int closing : {0, 1})
                for (int orders : {100, 1000, 10000, 100000})
                    b->Args({orders, withFile, type, closing});
}

BENCHMARK(Account_Full)->Apply(AccountSizes)->MinTime(0.05);
BENCHMARK(Account_Fill)->Apply(AccountSizes)->MinTime(0.05);
BENCHMARK(Account_Trade)->Apply(AccountSizes)->Iterations(500);
BENCHMARK(Account_NewOrder)->Apply(AccountSizes)->Iterations(300);
BENCHMARK(Account_AfterWrite)->Apply(AccountSizes)->MinTime(0.05);

// Args: orders in the book, orders.ini present (1) or no account folder (0).
void BookSizes(benchmark::internal::Benchmark* b) {
    for (int withFile : {1, 0})
        for (int orders : {100, 1000, 10000, 100000})
            b->Args({orders, withFile});
}

// The naive model at 100 000 orders takes milliseconds a notice: a few suffice.
void NaiveSizes(benchmark::internal::Benchmark* b) {
    for (int withFile : {1, 0})
        for (int orders : {100, 1000, 10000, 100000})
            b->Args({orders, withFile});
    b->MinTime(0.02);
}

BENCHMARK(BM_OrderChangeNotice_Full)->Apply(BookSizes)->MinTime(0.05);
BENCHMARK(BM_OrderChangeNotice_Fill)->Apply(BookSizes)->MinTime(0.05);
BENCHMARK(BM_TradeNotice)->Apply(BookSizes)->Iterations(3000);
BENCHMARK(BM_Naive_OrderChangeNotice_Full)->Apply(NaiveSizes);
BENCHMARK(BM_Naive_OrderChangeNotice_Fill)->Apply(NaiveSizes);
BENCHMARK(BM_HostReadWhileNotices)
    ->Arg(0)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(0.1)
    ->UseRealTime();

}  // namespace
