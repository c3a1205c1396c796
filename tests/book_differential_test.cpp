// The book against its naive model (support/reference_book.h): random books and random runs of
// notices, quote, rate and price-type changes, list reloads and orders.ini edits from outside.
// After every step every figure of the account and every order, trade, position and detail must
// equal the model's bit for bit, and so must the callbacks the host heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CRavuZaduve.h"
#include "ZqxHostPool.h"
#include "book/orders_ini.h"
#include "platform/zqx_testhooks.h"
#include "platform/zqx_testprocess.h"
#include "support/detail_chain.h"
#include "support/reference_book.h"
#include "support/set_text.h"
#include "support/silent_adapter.h"
#include "support/whole_second_fs.h"

namespace {

// The trade date given to both books. It is the same day as the local time the BookRun constructor
// sets, and details are moved between it and kToday - 1 to change which of them count as opened
// today.
constexpr int32_t kToday = 20240517;
constexpr uint32_t kCaps = ZQX_CAP_LOCAL_CALC;
const char kAccount[] = "10086";

// The offset of the first byte that differs, or -1: tells which field went wrong.
long FirstDifference(const void* a, const void* b, size_t size) {
    // The comparison covers raw bytes, so padding and whatever follows a text's NUL count too.
    // Records for the two books must therefore start as copies of the same bytes, not as two
    // separately filled structs.
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < size; ++i)
        if (x[i] != y[i]) return static_cast<long>(i);
    return -1;
}

// Binary mode keeps line ends as they are on disk. A file that can't be opened yields an empty
// string, so a missing file and an empty one compare as equal.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using QuoteTable = std::map<std::string, CZqxQuote>;

// Looks up keys such as "SHFE|cu2405" and leaves *q untouched when the table has no entry. Both
// books get their quotes through this function, so a difference between them can't come from the
// prices they saw.
void FillQuote(const QuoteTable& table, const char* exchange, const char* instrument,
               CZqxQuote* q) {
    auto it = table.find(std::string(exchange) + "|" + instrument);
    if (it != table.end()) *q = it->second;
}

// The real trader under test, opened up so that BookRun can reach its lists and count its
// callbacks. It keeps a pointer to the quote table without owning it, so the table must outlive
// the trader.
class DiffTrader : public SilentAdapter {
public:
    DiffTrader(EBufferPool* pool, const QuoteTable* quotes)
        : SilentAdapter(ZQX_PLATFORM_HSF, kAccount, kCaps, pool, nullptr), quotes(quotes) {
        tradeDate = kToday;
    }
    // The three counters run from the trader's construction and are not reset between steps.
    // Compare holds them against the model's counters, so one callback too many or too few shows
    // at the step that caused it.
    void OnOrdersChanged() override { ++ordersChanged; }
    void OnTradesChanged() override { ++tradesChanged; }
    void OnAccountChanged() override { ++accountChanged; }
    void GetQuote(const char* exchange, const char* instrument, CZqxQuote* q) override {
        FillQuote(*quotes, exchange, instrument, q);
    }
    int32_t CancelCount() const { return cancelCount; }
    // These accessors return references to the live lists, not copies. A write through them
    // changes the book without passing through AddOrder, AddTrade or AddContract, which is what
    // the in-place steps need.
    TListBuffer& OrderList() { return orders; }
    TListBuffer& TradeList() { return trades; }
    TListBuffer& ContractList() { return contracts; }
    CZqxPositionDetailEx*& DetailHead() { return positionDetails; }
    // Makes BookListsChanged callable from the test. InPlace calls it after about half of its
    // changes, so the book is exercised both with and without the announcement.
    void Hint() { BookListsChanged(); }

    int ordersChanged = 0;
    int tradesChanged = 0;
    int accountChanged = 0;

private:
    const QuoteTable* quotes;
};

struct ContractSpec {
    const char* exchange;
    const char* instrument;
    int32_t multiple;
    double tick;
};

// The book's contracts, and one that it never learns of (its figures stay 0).
const ContractSpec kContracts[] = {
    {"SHFE", "cu2405", 5, 10},     {"SHFE", "al2405", 5, 5},      {"CZCE", "AP405", 10, 1},
    {"CFFEX", "IF2405", 300, 0.2}, {"SHSE-A", "600000", 1, 0.01}, {"DCE", "m2405", 10, 1},
};
// The constructor adds entries 0 to 4 to the books. Pick(kKnownContracts + 1) draws 0 to 5 and so
// reaches the last entry as well; the sum must stay equal to the length of kContracts, and the
// base prices in Price follow the same index.
constexpr int kKnownContracts = 5;

// Drives the trader and the model side by side. Step draws one random change and applies it to
// both, then Compare checks that they still agree. Random values are drawn once and handed to both
// books; a draw made separately for each would set them apart by itself. One generator seeded in
// the constructor feeds the steps, so a failing seed can be run again.
class BookRun {
public:
    // base: the folder to work in (a whole-second file system), or empty for a temporary one.
    explicit BookRun(uint32_t seed, const std::string& base = std::string()) : rng(seed) {
        if (base.empty()) {
            dir = ZqxTestMakeTempDir("zqx-book-diff");
        } else {
            // The seed in the folder name keeps the runs of one test apart, since they share the
            // same base folder.
            dir = base + "/run" + std::to_string(seed);
            std::filesystem::create_directories(dir);
        }
        // The trader works with this pool, so the pool is created first and destroyed after the
        // trader in the destructor.
        pool = ZqxCreatePool();
        trader = new DiffTrader(pool, &quotes);
        // Separate working folders give each book an orders.ini of its own, so that Compare can
        // hold the two files against each other.
        const std::string traderDir = dir + "/t", refDir = dir + "/r";
        trader->SetWorkingPath(traderDir.c_str());
        std::memset(&options, 0, sizeof(options));
        trader->SetOptions(&options);
        // The callback captures this and reads the same quotes table the trader points to, so one
        // MoveQuote reaches both books.
        ref = new ReferenceBook(
            kCaps, kToday, refDir.c_str(), ZQX_PLATFORM_HSF, kAccount,
            [this](const char* e, const char* i, CZqxQuote* q) { FillQuote(quotes, e, i, q); });
        // Both books were given this one options record. Step flips CffexOnly directly in it and
        // makes no further call to either book.
        ref->options = &options;
        iniPaths[0] = zqx::OrdersIniPath(traderDir.c_str(), ZQX_PLATFORM_HSF, kAccount);
        iniPaths[1] = zqx::OrdersIniPath(refDir.c_str(), ZQX_PLATFORM_HSF, kAccount);
        // EditIni opens files under these paths itself, and an output stream does not create
        // missing folders.
        for (const std::string& p : iniPaths)
            std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        // Ticks and local time are fixed because the two books handle a change one after the
        // other; with a running clock they could see different times. Ticks move on only through
        // the last branch of Step.
        ZqxTestFreezeTicks(5000);
        ZQX_SYSTEMTIME now{};
        now.wYear = 2024;
        now.wMonth = 5;
        now.wDay = 17;
        now.wHour = 9;
        now.wMinute = 30;
        ZqxTestSetLocalTime(&now);
        for (int i = 0; i < kKnownContracts; ++i)
            AddContract(i);
        trader->SortContracts();
        ref->SortContracts();
        // Quotes are set for all six contracts, including the one not added above, so each lookup
        // by a contract from the table finds an entry.
        for (int i = 0; i < kKnownContracts + 1; ++i)
            MoveQuote(i);
    }
    ~BookRun() {
        // The trader goes before its pool. The clock hooks are set back afterwards, because they
        // are not members of this object and would otherwise stay in force for tests that run
        // later.
        delete trader;
        delete ref;
        ZqxDestroyPool(pool);
        ZqxTestSetLocalTime(nullptr);
        ZqxTestResetTicks();
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error, which matters
        // inside a destructor.
        std::filesystem::remove_all(dir, ignored);
    }

    void Step() {
        // Changes in place, as callers may make them under queryLock without telling the book.
        if (Pick(100) < 15) {
            // An in-place change takes the whole step, so Compare runs right after it and no
            // notice in between can refresh the book first.
            InPlace();
            return;
        }
        // The limits below are cumulative: 30 to 39, for example, is a fill notice, 10 in 100 of
        // the steps that get here. Inserting a branch means shifting the limits after it.
        const int kind = Pick(100);
        lastStep = "kind " + std::to_string(kind);
        if (kind < 30) {
            NewOrUpdateNotice();
        } else if (kind < 40) {
            FillNotice();
        } else if (kind < 58) {
            TradeNotice();
        } else if (kind < 64) {
            MoveQuote(Pick(kKnownContracts + 1));
        } else if (kind < 69) {
            ChangeRates();
        } else if (kind < 71) {
            // Indexing a string literal with Pick chooses one of its characters. The same idiom is
            // used below, where a repeated character makes that value more likely.
            CZqxTradeParams p{"1234"[Pick(4)], '2', '2', '2'};
            trader->SetTradeParams(&p);
            ref->tradeParams = p;
        } else if (kind < 73) {
            options.CffexOnly = !options.CffexOnly;
        } else if (kind < 77) {
            ReloadOrders();
        } else if (kind < 80) {
            ReloadTrades();
        } else if (kind < 83) {
            ReloadPositions();
        } else if (kind < 88) {
            EditIni();
        } else if (kind < 90) {
            trader->UpdateFrozen();
            ref->UpdateFrozen();
        } else if (kind < 92) {
            // The cast gives the null pointer a type, which selects the overload taking const
            // char*.
            trader->CalcOrderTradePrice(static_cast<const char*>(nullptr));
            ref->CalcOrderTradePrice(static_cast<const char*>(nullptr));
        } else if (kind < 94) {
            trader->CalcPositionMargin();
            ref->CalcPositionMargin();
        } else if (kind < 96) {
            trader->UpdateTradeAccount();
            ref->UpdateTradeAccount();
        } else if (kind < 97) {
            // This may add a contract the books already hold, with freshly drawn rates, or the
            // sixth one. Sorting follows in about half of the cases, so the books also have to
            // agree while the contract list is unsorted.
            AddContract(Pick(kKnownContracts + 1));
            if (Pick(2)) {
                trader->SortContracts();
                ref->SortContracts();
            }
        } else if (kind < 98) {
            PendingOrder();
        } else {
            // Moves the frozen clock by 1 to 3 ticks and touches neither book, so the steps
            // between two such moves happen at one and the same tick.
            ZqxTestAdvanceTicks(1 + Pick(3));
        }
    }

    // Every figure of both books, bit for bit.
    void Compare(int step) {
        // The trace names the step and the branch it took. The assertions below leave Compare at
        // the first difference, so later figures are not looked at once one is wrong.
        SCOPED_TRACE("step " + std::to_string(step) + " (" + lastStep + ")");
        CZqxAccountSummary s;
        trader->GetAccountSummary(&s);
        // A bytewise comparison is stricter than == on doubles: a sum that differs in its last bit
        // fails, and so does 0.0 against -0.0.
        ASSERT_EQ(std::memcmp(&s, &ref->summary, sizeof(s)), 0)
            << "frozen cash " << s.FrozenCash << " / " << ref->summary.FrozenCash << ", commission "
            << s.Commission << " / " << ref->summary.Commission << ", margin " << s.Margin << " / "
            << ref->summary.Margin;
        ASSERT_EQ(trader->CancelCount(), ref->cancelCount);
        // The trader writes orders.ini through its kept copy: the file must come out the same.
        ASSERT_EQ(Slurp(iniPaths[0]), Slurp(iniPaths[1]));
        ASSERT_EQ(trader->ordersChanged, ref->ordersChanged);
        ASSERT_EQ(trader->tradesChanged, ref->tradesChanged);
        ASSERT_EQ(trader->accountChanged, ref->accountChanged);

        const std::vector<CZqxOrder> ro = ref->Orders();
        // The spare element keeps the buffer from being empty when the model holds no orders. The
        // lists below are fetched the same way.
        std::vector<CZqxOrder> to(ro.size() + 1);
        ASSERT_EQ(trader->GetOrderList(to.data(), static_cast<unsigned>(to.size())), ro.size());
        // Records are matched by index, so the two books must also agree on the order of the list.
        // The message gives the offset of the first differing byte, which leads to the field.
        for (size_t i = 0; i < ro.size(); ++i)
            ASSERT_EQ(FirstDifference(&to[i], &ro[i], sizeof(CZqxOrder)), -1) << "order " << i;

        const std::vector<CZqxTrade> rt = ref->Trades();
        std::vector<CZqxTrade> tt(rt.size() + 1);
        ASSERT_EQ(trader->GetTradeList(tt.data(), static_cast<unsigned>(tt.size())), rt.size());
        for (size_t i = 0; i < rt.size(); ++i)
            ASSERT_EQ(std::memcmp(&tt[i], &rt[i], sizeof(CZqxTrade)), 0) << "trade " << i;

        const auto& rp = ref->Positions();
        std::vector<CZqxPosition> tp(rp.size() + 1);
        ASSERT_EQ(trader->GetPositionList(tp.data(), static_cast<unsigned>(tp.size())), rp.size());
        // The model holds the extended type. The cast narrows it to the base part that
        // GetPositionList returns, so fields found only in the extended type are left out of the
        // comparison.
        for (size_t i = 0; i < rp.size(); ++i)
            ASSERT_EQ(
                std::memcmp(&tp[i], static_cast<const CZqxPosition*>(&rp[i]), sizeof(CZqxPosition)),
                0)
                << "position " << i;

        const auto& rd = ref->Details();
        std::vector<CZqxPositionDetail> td(rd.size() + 1);
        ASSERT_EQ(trader->GetPositionDetailList(td.data(), static_cast<unsigned>(td.size())),
                  rd.size());
        // The same narrowing to the base part applies here. Matching by index also checks that the
        // trader's chain is in the model's order, which DetailInPlace relies on.
        for (size_t i = 0; i < rd.size(); ++i)
            ASSERT_EQ(std::memcmp(&td[i], static_cast<const CZqxPositionDetail*>(&rd[i]),
                                  sizeof(CZqxPositionDetail)),
                      0)
                << "detail " << i;
    }

private:
    // Returns 0 to n - 1, and n must be above 0. Each call advances the shared generator, so
    // adding or removing a draw anywhere changes the steps that follow for the same seed.
    int Pick(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }

    // Prices with fractions, so that sums taken in another order would differ in the last bits.
    double Price(int contract) {
        // One base price for each entry of kContracts, in the same order. For cu2405 a draw of 7
        // gives 68000 + 7 * 10 = 68070, or 68070.37 in one case out of three.
        const double base[] = {68000, 19000, 7800, 3600, 10.5, 3100};
        return base[contract] + Pick(200) * kContracts[contract].tick + (Pick(3) == 0 ? 0.37 : 0);
    }

    // Zero in one case out of four, otherwise from 0.000011 to 0.011.
    double Rate() { return Pick(4) == 0 ? 0 : (1 + Pick(1000)) * 1.1e-5; }

    void AddContract(int i) {
        CZqxTraderContract c;
        std::memset(&c, 0, sizeof(c));
        Set(c.ExchangeID, kContracts[i].exchange);
        Set(c.InstrumentID, kContracts[i].instrument);
        c.VolumeMultiple = kContracts[i].multiple;
        c.PriceTick = kContracts[i].tick;
        // Each margin entry gets rates of its own, so a margin worked out from the wrong entry
        // would give a figure different from the model's.
        for (CZqxMarginRate& m : c.MarginRate) {
            m.LongByMoney = Rate();
            m.ShortByMoney = Rate();
            m.LongByVolume = Pick(3) == 0 ? 1.5 : 0;
        }
        c.CommissionRate.OpenByMoney = Rate();
        c.CommissionRate.CloseByMoney = Rate();
        c.CommissionRate.CloseTodayByMoney = Rate();
        c.CommissionRate.OpenByVolume = Pick(2) ? 2.3 : 0;
        trader->AddContract(&c);
        ref->AddContract(c);
    }

    // Replaces the table entry and tells neither book. They meet the new prices when they next ask
    // for a quote.
    void MoveQuote(int i) {
        CZqxQuote q;
        std::memset(&q, 0, sizeof(q));
        // Quote prices are integers in thousandths. A price of 3600 becomes 3600000, with
        // RefPrice2 at 3600370, RefPrice3 at 3599870 and the bid at 3599990. The dearest contract
        // stays near 70 million, well inside 32 bits.
        const int32_t mid = static_cast<int32_t>(Price(i) * 1000);
        q.PreSettlement = mid - 1000 * Pick(20);
        q.RefPrice2 = mid + 370;
        q.RefPrice3 = mid - 130;
        q.BidPrice1 = mid - 10;
        // One quote in eight has no ask price, so the books must also agree on what they do with a
        // zero there.
        q.AskPrice1 = Pick(8) == 0 ? 0 : mid + 10;
        quotes[std::string(kContracts[i].exchange) + "|" + kContracts[i].instrument] = q;
    }

    void ChangeRates() {
        // The draw includes the sixth contract, which the books may not hold. That is why the
        // return values of the two setters are compared as well as their effect.
        const int i = Pick(kKnownContracts + 1);
        if (Pick(2)) {
            CZqxMarginRate m;
            std::memset(&m, 0, sizeof(m));
            Set(m.ExchangeID, kContracts[i].exchange);
            Set(m.InstrumentID, kContracts[i].instrument);
            m.HedgeFlag = "1233"[Pick(4)];
            m.LongByMoney = Rate();
            m.ShortByMoney = Rate();
            m.ShortByVolume = Pick(2) ? 0.7 : 0;
            ASSERT_EQ(trader->SetMarginRate(&m), ref->SetMarginRate(m));
        } else {
            CZqxCommissionRate c;
            std::memset(&c, 0, sizeof(c));
            Set(c.ExchangeID, kContracts[i].exchange);
            Set(c.InstrumentID, kContracts[i].instrument);
            c.OpenByMoney = Rate();
            c.CloseByMoney = Rate();
            c.CloseTodayByMoney = Rate();
            c.CloseByVolume = Pick(2) ? 1.1 : 0;
            ASSERT_EQ(trader->SetCommissionRate(&c), ref->SetCommissionRate(c));
        }
    }

    std::string OrderKey(int i) {
        char key[16];
        // Zero-padded to six digits, so 7 becomes "000007" and sorting keys as text gives the same
        // order as sorting them by number.
        std::snprintf(key, sizeof(key), "%06d", i);
        return key;
    }

    // A known order most of the time, else a new key.
    CZqxOrder AnyOrder() {
        // The pick comes from the model, which returns its orders as a separate list. The caller
        // can change the result freely without touching either book.
        const std::vector<CZqxOrder> held = ref->Orders();
        if (!held.empty() && Pick(3) != 0) return held[static_cast<size_t>(Pick(int(held.size())))];
        CZqxOrder o;
        std::memset(&o, 0, sizeof(o));
        const int c = Pick(kKnownContracts + 1);
        Set(o.ExchangeID, kContracts[c].exchange);
        Set(o.InstrumentID, kContracts[c].instrument);
        // The counter moves on with each new order, so this key has not been handed out by
        // AnyOrder or PendingOrder before.
        Set(o.OrderID, OrderKey(nextKey++).c_str());
        o.Direction = "01"[Pick(2)];
        o.OffsetFlag = "0012"[Pick(4)];
        o.HedgeFlag = "1113"[Pick(4)];
        o.PriceType = '0';
        o.LimitPrice = Pick(6) == 0 ? 0 : Price(c);
        o.VolumeTotal = 1 + Pick(9);
        // Zero in one case out of three, otherwise 1 to 20, the same range as the [Source] keys
        // that EditIni writes.
        o.BatchID = Pick(3) == 0 ? 0 : 1 + Pick(20);
        return o;
    }

    void Notice(CZqxOrder& n) {
        // The copy is taken before the first call because the book may write into the notice it is
        // given. The model must start from the original, and the two records are then compared as
        // each book left them.
        CZqxOrder m = n;
        trader->OrderChangeNotice(&n);
        ref->OrderChangeNotice(&m);
        ASSERT_EQ(FirstDifference(&n, &m, sizeof(n)), -1)
            << "the notice as the book left it: " << n.InsertTime << " / " << m.InsertTime << "\n"
            << Slurp(iniPaths[0]) << "----\n"
            << Slurp(iniPaths[1]) << n.OrderID;
    }

    // New, stale, refused, cancelled, traded: a full notice of any state.
    void NewOrUpdateNotice() {
        CZqxOrder n = AnyOrder();
        n.OrderStatus = "11223456"[Pick(8)];
        // A held order may carry a total of 0 or less. A new total is drawn then, so that
        // Pick(total + 1) below gets a positive argument.
        const int32_t total = n.VolumeTotal > 0 ? n.VolumeTotal : 1 + Pick(9);
        n.VolumeTotal = total;
        // Status '3' is fully traded. Otherwise the traded volume lies between 0 and the total,
        // and one time in twenty 3 is taken off, which can make it negative: a draw of 1 becomes
        // -2.
        n.VolumeTraded = n.OrderStatus == '3' ? total : Pick(total + 1) - (Pick(20) == 0 ? 3 : 0);
        if (Pick(2)) Set(n.OrderSysID, Pick(4) == 0 ? "" : ("S" + OrderKey(Pick(99))).c_str());
        if (Pick(3) == 0)
            Set(n.InsertTime, "");
        else
            Set(n.InsertTime, ("10:0" + std::to_string(Pick(10)) + ":00").c_str());
        // A copper price whatever the contract is, so an update can also carry a price far from
        // the one the order had.
        if (Pick(10) == 0) n.LimitPrice = Price(0);
        Notice(n);
    }

    void FillNotice() {
        CZqxOrder n = AnyOrder();
        // A fill notice gives no total, only the traded and remaining volumes, and the status
        // follows from what remains. The insert time is blank and the exchange sometimes too, so
        // the books have to cope with a record that is incomplete.
        n.VolumeTotal = 0;
        n.VolumeTraded = Pick(4);
        n.VolumeLeft = Pick(6);
        n.OrderStatus = n.VolumeLeft == 0 ? '3' : '2';
        Set(n.InsertTime, "");
        if (Pick(4) == 0) Set(n.ExchangeID, "");
        Notice(n);
    }

    void TradeNotice() {
        const CZqxOrder o = AnyOrder();
        CZqxTrade t;
        std::memset(&t, 0, sizeof(t));
        Set(t.ExchangeID, o.ExchangeID);
        Set(t.InstrumentID, o.InstrumentID);
        // One trade in eight names an order that cannot match a generated key, since those are
        // digits only. It covers a trade without an order of its own.
        Set(t.OrderID, Pick(8) == 0 ? "nobody" : o.OrderID);
        Set(t.TradeID, std::to_string(100000 + nextTrade++).c_str());
        t.Direction = "01"[Pick(2)];
        t.OffsetFlag = "0012"[Pick(4)];
        t.HedgeFlag = o.HedgeFlag;
        t.Volume = 1 + Pick(4);
        // Finds the table index by instrument. If nothing matches, c ends at kKnownContracts + 1,
        // and the price then falls back to entry 0 and the multiple to 1.
        int c = 0;
        while (c < kKnownContracts + 1 && std::strcmp(kContracts[c].instrument, o.InstrumentID))
            ++c;
        t.Price = Price(c < kKnownContracts + 1 ? c : 0);
        t.OrderingNumber = Pick(50);
        CZqxContract contract;
        std::memset(&contract, 0, sizeof(contract));
        Set(contract.ExchangeID, o.ExchangeID);
        Set(contract.InstrumentID, o.InstrumentID);
        contract.VolumeMultiple = c < kKnownContracts + 1 ? kContracts[c].multiple : 1;
        contract.PriceTick = 1;
        // In thousandths like the quotes, and 3 below the trade price: 3600 gives 3597000.
        contract.PreSettlementPrice = static_cast<int32_t>(t.Price * 1000) - 3000;
        // One trade in twelve arrives without contract data, so the null case runs through both
        // books too.
        CZqxContract* given = Pick(12) == 0 ? nullptr : &contract;
        CZqxTrade u = t;
        trader->TradeNotice(given, &t);
        ref->TradeNotice(given, &u);
    }

    // The pending-order code takes records out of the order list itself: the book must notice.
    void PendingOrder() {
        if (Pick(2)) {
            CZqxOrder p = AnyOrder();
            // The record may be a copy of a held order, so it gets a fresh key before it is added
            // as a pending one.
            Set(p.OrderID, OrderKey(nextKey++).c_str());
            p.OrderStatus = 'p';
            trader->AddOrder(&p);
            ref->AddOrder(p);
            return;
        }
        CZqxOrder fired;
        // This call is made on the trader alone. When it returns false there is nothing to mirror
        // in the model and the step ends here.
        if (!trader->GetPendingTriggered(nullptr, &fired)) return;
        // Repeats the removal in the model by dropping the first order with status 'p' and loading
        // the rest again in the same order. Compare then shows whether the trader took out that
        // same record.
        std::vector<CZqxOrder> list = ref->Orders();
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].OrderStatus == 'p') {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        ref->ClearOrder();
        for (const CZqxOrder& o : list)
            ref->AddOrder(o);
    }

    // A full query's answer again, in another order, sometimes with an edited record or a
    // second record under a key already held.
    void ReloadOrders() {
        std::vector<CZqxOrder> list = ref->Orders();
        std::shuffle(list.begin(), list.end(), rng);
        for (CZqxOrder& o : list) {
            if (Pick(10) == 0) o.OrderStatus = "1234"[Pick(4)];
            if (Pick(10) == 0) o.GroupKey = Pick(2);
        }
        // Adds a second copy of the first record, so one key arrives twice within a single load.
        if (!list.empty() && Pick(4) == 0) list.push_back(list.front());
        trader->ClearOrder();
        ref->ClearOrder();
        for (const CZqxOrder& o : list) {
            trader->AddOrder(&o);
            ref->AddOrder(o);
        }
        // One load in four is left unsorted, so lookups also have to agree on a list in arbitrary
        // order.
        if (Pick(4) != 0) {
            trader->SortOrders();
            ref->SortOrders();
        }
    }

    void ReloadTrades() {
        std::vector<CZqxTrade> list = ref->Trades();
        std::shuffle(list.begin(), list.end(), rng);
        // The list has just been shuffled, so dropping the last element makes a random trade
        // disappear from the reloaded answer.
        if (!list.empty() && Pick(3) == 0) list.pop_back();
        trader->ClearTrade();
        ref->ClearTrade();
        for (CZqxTrade& t : list) {
            trader->AddTrade(&t);
            ref->AddTrade(t);
        }
        if (Pick(4) != 0) {
            trader->SortTrades();
            ref->SortTrades();
        }
    }

    void ReloadPositions() {
        std::vector<CZqxPositionEx> positions = ref->Positions();
        std::vector<CZqxPositionDetailEx> details = ref->Details();
        for (CZqxPositionEx& p : positions)
            p.GroupKey = Pick(2);
        // About a quarter of the details become yesterday's, so both books have to deal with a mix
        // of old and new holdings.
        for (CZqxPositionDetailEx& d : details)
            if (Pick(4) == 0) d.OpenDate = kToday - 1;
        trader->ClearPosition();
        ref->ClearPosition();
        trader->ClearPositionDetail();
        ref->ClearPositionDetail();
        for (CZqxPositionEx& p : positions) {
            // The copied record still carries the pointer value from the model's position.
            // Clearing it keeps the two books from being handed the same settings.
            p.StopSettings = nullptr;
            trader->AddPosition(&p);
            ref->AddPosition(p);
        }
        for (CZqxPositionDetailEx& d : details) {
            trader->AddPositionDetail(&d);
            ref->AddPositionDetail(d);
        }
        trader->SortPositions();
        ref->SortPositions();
        trader->SortPositionDetails();
        ref->SortPositionDetails();
    }

    // The host rewrites the file (a new file renamed over it), appends to it, or removes it.
    void EditIni() {
        // 0 replaces the file, 1 appends to it, 2 removes it and 3 changes one character in place.
        // The new text is put together once before the loop, so both files receive the same
        // content.
        const int how = Pick(4);
        if (how == 3) {
            EditIniInPlace();
            return;
        }
        std::string text = "[Insert]\n";
        // Keys run from 0 to nextKey, so a line may name an order not yet created, and one key can
        // appear twice in the section. A line looks like "000007=11:13:00".
        for (int i = 0; i < 12; ++i)
            text += OrderKey(Pick(nextKey + 1)) + "=11:1" + std::to_string(Pick(10)) + ":00\n";
        text += "[Source]\n";
        for (int i = 1; i <= 20; ++i)
            if (Pick(2)) text += std::to_string(i) + "=host" + std::to_string(Pick(100)) + "\n";
        // The appended text opens a second [Insert] section when the file already has one, so the
        // books must agree on how repeated sections are read.
        const std::string line = "[Insert]\n" + OrderKey(Pick(nextKey + 1)) + "=12:00:0" +
                                 std::to_string(Pick(10)) + "\n";
        for (const std::string& path : iniPaths) {
            if (how == 0) {
                const std::string temp = path + ".new";
                std::ofstream(temp, std::ios::binary) << text;
                std::filesystem::rename(temp, path);
            } else if (how == 1) {
                // Append mode creates the file if it is missing, so this branch also works after a
                // removal.
                std::ofstream(path, std::ios::binary | std::ios::app) << line;
            } else {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
            }
        }
    }

    // The host's edit of one value in place, its length kept: on a file system with whole-second
    // times the file's size and times may stay as they were.
    void EditIniInPlace() {
        // The offset is found in the first file and used for both. That holds because Compare has
        // already required the two files to be equal after the previous step.
        const std::string text = Slurp(iniPaths[0]);
        std::vector<size_t> ends;
        // Collects the last character of each line, leaving out section headers and empty lines.
        // In "[Insert]\n000007=11:13:00\n" the newline at 8 is skipped because ']' precedes it,
        // and the one at 24 gives offset 23, the final 0 of the time.
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            if (at > 0 && text[at - 1] != ']' && text[at - 1] != '\n') ends.push_back(at - 1);
        if (ends.empty()) return;
        const size_t at = ends[static_cast<size_t>(Pick(int(ends.size())))];
        const char now = "0123456789"[Pick(10)];
        for (const std::string& path : iniPaths) {
            // Opening for both input and output keeps the existing content, where output alone
            // would truncate it. One byte is then overwritten, so the length stays the same.
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(at));
            file.put(now);
        }
    }

    // One list record or chain node changed in place, alike in both books, sometimes with the
    // hint; the book must come out as the full recomputation whether told or not.
    void InPlace() {
        // Contracts take 2 of the 12 values, orders 4, trades 3 and details 3. The values 1, 4 and
        // 7 go through the list's Modify instead of a direct write.
        const int what = Pick(12);
        lastStep = "in place " + std::to_string(what);
        if (what < 2) {
            ContractInPlace(what == 1);
        } else if (what < 5) {
            OrderInPlace(what == 4);
        } else if (what < 6) {
            OrdersReshaped();
        } else if (what < 8) {
            TradeInPlace(what == 7);
        } else if (what < 9) {
            TradesReshaped();
        } else {
            DetailInPlace();
        }
        if (Pick(2) == 0) trader->Hint();
    }

    template <typename T>
    static T* Items(TListBuffer& list) {
        // Views the list's raw storage as an array of T, so T must be the record type the list
        // holds. Nothing checks this.
        return reinterpret_cast<T*>(list.GetPtr());
    }

    // Rates or the multiple written through GetContract's pointer, or the entry replaced with
    // the list's own Modify.
    void ContractInPlace(bool modify) {
        const int32_t count = trader->ContractList().GetNum();
        if (count == 0) return;
        const int32_t at = Pick(count);
        // The change is made on a local copy that then goes into both lists at the same index, so
        // both books receive identical bytes.
        CZqxTraderContract c = Items<CZqxTraderContract>(trader->ContractList())[at];
        switch (Pick(4)) {
            case 0:
                c.VolumeMultiple = 1 + Pick(20);
                break;
            case 1:
                c.MarginRate[Pick(3)].LongByMoney = Rate();
                c.MarginRate[Pick(3)].ShortByVolume = Pick(2) ? 0.4 : 0;
                break;
            case 2:
                c.CommissionRate.OpenByMoney = Rate();
                c.CommissionRate.CloseTodayByVolume = Pick(2) ? 0.9 : 0;
                break;
            default:
                c.CommissionRate.CloseByMoney = Rate();
                break;
        }
        for (TListBuffer* list : {&trader->ContractList(), &ref->ContractList()}) {
            if (modify) {
                list->Modify(at, &c);
            } else {
                // Holds the trader's query lock for the direct write and releases it at the end of
                // this branch.
                CAutoLock hold(trader->GetQueryLock());
                Items<CZqxTraderContract>(*list)[at] = c;
            }
        }
    }

    void ChangeOrder(CZqxOrder& o) {
        switch (Pick(9)) {
            case 0:
                // The step is copper's tick of 10 for whatever contract the order has. The price
                // becomes 0 in one case out of five.
                o.LimitPrice = Pick(5) == 0 ? 0 : o.LimitPrice + kContracts[0].tick;
                break;
            case 1:
                o.OrderStatus = "1234566"[Pick(7)];
                break;
            case 2:
                o.VolumeTotal = 1 + Pick(9);
                break;
            case 3:
                o.VolumeTraded = Pick(o.VolumeTotal > 0 ? o.VolumeTotal + 1 : 2);
                break;
            case 4:
                // The key may belong to another order in the list or to none yet, so this can
                // create a duplicate key as well as an unknown one.
                Set(o.OrderID, OrderKey(Pick(nextKey + 2)).c_str());
                break;
            case 5: {
                const int c = Pick(kKnownContracts + 1);
                Set(o.ExchangeID, kContracts[c].exchange);
                Set(o.InstrumentID, kContracts[c].instrument);
                break;
            }
            case 6:
                Set(o.OrderSysID, Pick(2) ? "" : "S77");
                break;
            case 7:
                o.OffsetFlag = "012"[Pick(3)];
                o.Direction = "01"[Pick(2)];
                break;
            default:
                o.HedgeFlag = "123"[Pick(3)];
                break;
        }
    }

    // An order written through GetPtr (price, status, volumes, keys...) or with Modify.
    void OrderInPlace(bool modify) {
        const int32_t count = trader->OrderList().GetNum();
        if (count == 0) return;
        const int32_t at = Pick(count);
        CZqxOrder o = Items<CZqxOrder>(trader->OrderList())[at];
        ChangeOrder(o);
        for (TListBuffer* list : {&trader->OrderList(), &ref->OrderList()}) {
            if (modify)
                list->Modify(at, &o);
            else
                Items<CZqxOrder>(*list)[at] = o;
        }
    }

    // The list's own Clear and AddItem keeping the count, Delete and AddItem, or its sort.
    void OrdersReshaped() {
        std::vector<CZqxOrder> held(static_cast<size_t>(trader->OrderList().GetNum()));
        if (held.empty()) return;
        std::memcpy(held.data(), trader->OrderList().GetPtr(), held.size() * sizeof(CZqxOrder));
        const int how = Pick(3);
        std::vector<CZqxOrder> again = held;
        // Overwrites a random element with the first, so [A, B, C] may become [A, B, A]. The count
        // is unchanged, so a check of the count alone would miss it.
        if (again.size() > 1) again[static_cast<size_t>(Pick(int(again.size())))] = again[0];
        for (TListBuffer* list : {&trader->OrderList(), &ref->OrderList()}) {
            if (how == 0) {
                list->Clear();
                for (CZqxOrder& o : again)
                    list->AddItem(&o, 1);
            } else if (how == 1) {
                // Removes the first record and appends a copy of the last: [A, B, C] becomes [B,
                // C, C], again with the same count.
                CZqxOrder o = held.back();
                list->Delete(0, 1);
                list->AddItem(&o, 1);
            } else {
                // Sorts by rising price. Equal prices fall back on OrderID in descending order,
                // which is why a and b are swapped in the comparison.
                list->sort([](const void* a, const void* b) {
                    const double pa = static_cast<const CZqxOrder*>(a)->LimitPrice;
                    const double pb = static_cast<const CZqxOrder*>(b)->LimitPrice;
                    if (pa != pb) return pa < pb ? -1 : 1;
                    return std::strcmp(static_cast<const CZqxOrder*>(b)->OrderID,
                                       static_cast<const CZqxOrder*>(a)->OrderID);
                });
            }
        }
    }

    void TradeInPlace(bool modify) {
        const int32_t count = trader->TradeList().GetNum();
        if (count == 0) return;
        const int32_t at = Pick(count);
        CZqxTrade t = Items<CZqxTrade>(trader->TradeList())[at];
        switch (Pick(5)) {
            case 0:
                t.Price += 1.25;
                break;
            case 1:
                t.Volume = 1 + Pick(5);
                break;
            case 2:
                Set(t.OrderID, OrderKey(Pick(nextKey + 1)).c_str());
                break;
            case 3:
                // The number may be that of a trade already held or the next one to be given out,
                // so trade IDs can repeat as well.
                Set(t.TradeID, std::to_string(100000 + Pick(nextTrade + 1)).c_str());
                break;
            default:
                t.OffsetFlag = "012"[Pick(3)];
                break;
        }
        for (TListBuffer* list : {&trader->TradeList(), &ref->TradeList()}) {
            if (modify)
                list->Modify(at, &t);
            else
                Items<CZqxTrade>(*list)[at] = t;
        }
    }

    void TradesReshaped() {
        std::vector<CZqxTrade> held(static_cast<size_t>(trader->TradeList().GetNum()));
        if (held.empty()) return;
        std::memcpy(held.data(), trader->TradeList().GetPtr(), held.size() * sizeof(CZqxTrade));
        // Drawn before the loop so that both lists get the same treatment. Either way the number
        // of trades stays the same.
        const bool sort = Pick(2) == 0;
        std::vector<CZqxTrade> again = held;
        // One price moves by 0.5 while the count and the keys stay, so the change can be seen in
        // the record's content alone.
        again[static_cast<size_t>(Pick(int(again.size())))].Price += 0.5;
        for (TListBuffer* list : {&trader->TradeList(), &ref->TradeList()}) {
            if (sort) {
                list->sort([](const void* a, const void* b) {
                    return -std::strcmp(static_cast<const CZqxTrade*>(a)->TradeID,
                                        static_cast<const CZqxTrade*>(b)->TradeID);
                });
            } else {
                list->Clear();
                for (CZqxTrade& t : again)
                    list->AddItem(&t, 1);
            }
        }
    }

    // A chain node written (margin, close profits, volume, side, contract, hedge flag, open
    // date), or the first node moved to the chain's end.
    void DetailInPlace() {
        // The model keeps its details in a vector, the trader in a linked chain. Walking at links
        // from the head reaches the record that the model has at index at.
        std::vector<CZqxPositionDetailEx>& chain = ref->DetailChain();
        if (chain.empty()) return;
        const size_t at = static_cast<size_t>(Pick(int(chain.size())));
        CZqxPositionDetailEx* node = trader->DetailHead();
        for (size_t i = 0; i < at && node != nullptr; ++i)
            node = node->Next;
        ASSERT_NE(node, nullptr);
        const int how = Pick(8);
        lastStep += " detail " + std::to_string(how);
        // Drawn outside the lambda because change runs twice, once for each book, and a draw
        // inside it would give them different volumes. Zero is possible.
        const int32_t volume = Pick(4);
        auto change = [&](CZqxPositionDetailEx& d) {
            switch (how) {
                case 0:
                    d.Margin += 80;
                    break;
                case 1:
                    d.CloseProfitByDate += 123;
                    d.CloseProfitByTrade -= 61.5;
                    break;
                case 2:
                    d.Volume = volume;
                    break;
                case 3:
                    d.Direction = d.Direction == '0' ? '1' : '0';
                    break;
                case 4:
                    Set(d.InstrumentID, kContracts[1].instrument);
                    Set(d.ExchangeID, kContracts[1].exchange);
                    break;
                case 5:
                    d.HedgeFlag = d.HedgeFlag == '1' ? '3' : '1';
                    break;
                default:
                    d.OpenDate = d.OpenDate == kToday ? kToday - 1 : kToday;
                    break;
            }
        };
        if (how == 7) {
            // Relinked: the first node goes to the end.
            if (!MoveFirstNodeToEnd(trader->DetailHead())) return;
            // The vector's counterpart of the relinking: [A, B, C] becomes [B, C, A].
            std::rotate(chain.begin(), chain.begin() + 1, chain.end());
            return;
        }
        change(*node);
        change(chain[at]);
    }

    std::mt19937 rng;
    std::string lastStep;  // what the last step did, for the failure's trace
    std::string dir;
    std::string iniPaths[2];
    EBufferPool* pool;
    QuoteTable quotes;
    CZqxOptions options;
    DiffTrader* trader;
    ReferenceBook* ref;
    // The next unused numbers for order keys and trade IDs. The in-place and orders.ini edits draw
    // up to or just past them to reach keys that no record has yet.
    int nextKey = 0;
    int nextTrade = 0;
};

TEST(BookDifferential, EveryStepEqualsTheFullRecomputation) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A new run for each seed starts with empty books and a folder of its own.
        BookRun run(seed);
        for (int step = 0; step < 700; ++step) {
            run.Step();
            // An ASSERT inside Compare leaves Compare alone. This wrapper ends the test as well,
            // so the report stops at the first step that went wrong instead of repeating the
            // difference at later ones.
            ASSERT_NO_FATAL_FAILURE(run.Compare(step));
        }
    }
}

// The same on a file system whose file times are whole seconds, where the host's edits of
// orders.ini keep size and times within the second.
TEST(BookDifferential, EveryStepEqualsTheFullRecomputationOnWholeSecondTimes) {
    // Declared before the runs, so it is destroyed after them and its folder is still there when
    // each run cleans up.
    WholeSecondFs fs;
    // An empty folder name means no such file system could be set up. The test is then skipped
    // with the reason rather than failed.
    if (fs.Folder().empty()) GTEST_SKIP() << "no whole-second file system: " << fs.Reason();
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        BookRun run(seed, fs.Folder());
        for (int step = 0; step < 500; ++step) {
            run.Step();
            ASSERT_NO_FATAL_FAILURE(run.Compare(step));
        }
    }
}

}  // namespace
