// Frozen volumes (the full recomputation and the one for an order notice), the funds figures of
// the account summary, the count of cancelled orders and the average traded price of orders.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CRavuZaduve.h"
#include "EBufferPool.h"
#include "ZqxHostPool.h"
#include "ZqxTextFields.h"
#include "support/capture_adapter.h"
#include "support/set_text.h"

namespace {

// Gives the tests direct hold of two live members of the book, so stale values can be planted
// before a call and read back after it.
class FundsTrader : public CaptureAdapter {
public:
    FundsTrader(EBufferPool* blockPool, uint32_t caps) : CaptureAdapter(blockPool, caps) {}
    CZqxAccountSummary& Summary() { return accountSummary; }
    int32_t& CancelCount() { return cancelCount; }
    int OnAccountChangedCount() const {
        int n = 0;
        for (const std::string& e : Events())
            if (e == "OnAccountChanged") ++n;
        return n;
    }
};

// One position of a scenario, filled in braces by place, so the field order matters. In the
// scenarios direction '0' is the long side and '1' the short side; date 1 is a yesterday record, 2
// a today record, and 0 a record without that split.
struct Pos {
    const char* exchange;
    char direction;
    int8_t date;
    int32_t volume;
    int32_t groupKey = 0;
    char hedge = '1';
};

// One order of a scenario. The volume still able to trade is total minus traded, so total 3 with
// traded 1 leaves a rest of 2. Status '1' is untraded, '2' partly traded, '3' fully traded and '4'
// cancelled.
struct Ord {
    const char* exchange;
    char direction;
    char offset;
    char status;
    int32_t total;
    int32_t traded;
    int32_t groupKey = 0;
    char hedge = '1';
};

// Builds a zeroed order with the given fields. Its ID is the index plus one as text, so index 0
// gives "1", and BookOrder turns an index into the same ID to find it.
CZqxOrder MakeOrder(const Ord& spec, int index) {
    CZqxOrder o;
    std::memset(&o, 0, sizeof(o));
    Set(o.ExchangeID, spec.exchange);
    Set(o.InstrumentID, "X1");
    Set(o.OrderID, std::to_string(index + 1).c_str());
    o.Direction = spec.direction;
    o.OffsetFlag = spec.offset;
    o.HedgeFlag = spec.hedge;
    o.OrderStatus = spec.status;
    o.VolumeTotal = spec.total;
    o.VolumeTraded = spec.traded;
    o.GroupKey = spec.groupKey;
    o.LimitPrice = 40;
    return o;
}

class Funds : public ::testing::Test {
protected:
    void SetUp() override {
        pool = ZqxCreatePool();
        ASSERT_NE(pool, nullptr);
    }
    void TearDown() override {
        // The trader draws on the pool, so it has to go first. Left to the fixture's own
        // destructor it would outlive the pool, because members are destroyed only after TearDown.
        trader.reset();
        ZqxDestroyPool(pool);
    }
    void MakeTrader(uint32_t caps = 0) {
        // Destroys the old trader before the new one is built; the assignment alone would
        // construct the new one first and have both on the pool for a moment.
        trader.reset();
        trader = std::make_unique<FundsTrader>(pool, caps);
    }
    // Positions carry a stale FrozenVolume of 9, so a test sees which ones were recomputed.
    void Load(const std::vector<Pos>& positions, const std::vector<Ord>& orders) {
        MakeTrader();
        for (const Pos& spec : positions) {
            CZqxPositionEx p;
            std::memset(&p, 0, sizeof(p));
            Set(p.ExchangeID, spec.exchange);
            Set(p.InstrumentID, "X1");
            p.Direction = spec.direction;
            p.HedgeFlag = spec.hedge;
            p.PositionDate = spec.date;
            p.Volume = spec.volume;
            p.GroupKey = spec.groupKey;
            p.FrozenVolume = 9;
            ASSERT_NE(trader->AddPosition(&p), nullptr);
        }
        for (size_t i = 0; i < orders.size(); ++i) {
            CZqxOrder o = MakeOrder(orders[i], static_cast<int>(i));
            ASSERT_TRUE(trader->AddOrder(&o));
        }
    }
    // Reads the frozen volumes in chain order. The expected vectors list positions as they were
    // loaded, so they also rely on AddPosition keeping that order.
    std::vector<int32_t> Frozen() {
        std::vector<int32_t> out;
        CAutoLock lock(trader->GetQueryLock());
        for (const CZqxPositionEx* p = trader->GetPositions(); p != nullptr; p = p->Next)
            out.push_back(p->FrozenVolume);
        return out;
    }
    // As the order notice passes it: a copy of the book's record, with queryLock held.
    void Notice(const CZqxOrder& order) {
        CZqxOrder n = order;
        CAutoLock lock(trader->GetQueryLock());
        trader->UpdateFrozenOnOrderChange(&n);
    }
    CZqxOrder BookOrder(int index) {
        CZqxOrder o;
        EXPECT_EQ(trader->GetOrderByOrderID(std::to_string(index + 1).c_str(), &o), 1);
        return o;
    }

    EBufferPool* pool = nullptr;
    std::unique_ptr<FundsTrader> trader;
};

// Runs both recomputations on the same book. The notice has to come first because the planted 9
// marks the positions it did not touch, and the full recomputation overwrites that mark
// everywhere.
TEST_F(Funds, FrozenVolumeByBothRecomputations) {
    struct Scenario {
        const char* name;
        std::vector<Pos> positions;
        std::vector<Ord> orders;
        int notice;  // index of the order whose notice arrives
        // Expected after UpdateFrozen has run on top of the notice's result. A figure equal to
        // onNotice shows that the volume was replaced and not added to.
        std::vector<int32_t> full;
        // Expected after the notice alone; a 9 here means the position was left untouched.
        std::vector<int32_t> onNotice;
    };
    // A sell close freezes long records and a buy close short ones, each by the untraded rest.
    // With two closes of rest 2 and 4 - 1 = 3, the second with offset '2', a notice gives 5 on
    // CZCE but the full run 2. On the stock exchanges the volume bought today is frozen as well:
    // 300 bought plus a working sell of 200 gives 500. A buy of status '1' with nothing traded, or
    // of status '4', adds nothing, so 200 remains.
    const Scenario scenarios[] = {
        {"a close order covers its untraded rest",
         {{"CZCE", '0', 0, 5}},
         {{"CZCE", '1', '1', '2', 3, 1}},
         0,
         {2},
         {2}},
        {"SHFE close today covers only the today record",
         {{"SHFE", '0', 1, 5}, {"SHFE", '0', 2, 4}},
         {{"SHFE", '1', '2', '1', 2, 0}},
         0,
         {0, 2},
         {0, 2}},
        {"SHFE close covers the yesterday record",
         {{"SHFE", '0', 1, 5}, {"SHFE", '0', 2, 4}},
         {{"SHFE", '1', '1', '1', 3, 0}},
         0,
         {3, 0},
         {3, 0}},
        {"close today outside SHFE counts as a close only for a notice",
         {{"CZCE", '0', 0, 5}},
         {{"CZCE", '1', '2', '1', 2, 0}},
         0,
         {0},
         {2}},
        {"several working close orders add up",
         {{"CZCE", '0', 0, 9}},
         {{"CZCE", '1', '1', '1', 2, 0}, {"CZCE", '1', '2', '2', 4, 1}},
         1,
         {2},
         {5}},
        {"the full recomputation needs an equal group key",
         {{"CZCE", '0', 0, 5, 7}},
         {{"CZCE", '1', '1', '1', 2, 0, 0}},
         0,
         {0},
         {2}},
        {"stock: shares bought today and a working sell",
         {{"SHSE-A", '0', 0, 1000}},
         {{"SHSE-A", '0', '0', '3', 300, 300}, {"SHSE-A", '1', '1', '1', 200, 0}},
         1,
         {500},
         {500}},
        {"stock: a partly traded buy",
         {{"SZSE-B", '0', 0, 1000}},
         {{"SZSE-B", '0', '0', '2', 500, 300}, {"SZSE-B", '1', '1', '1', 200, 0}},
         1,
         {500},
         {500}},
        {"stock: untraded or cancelled buys free nothing",
         {{"SHSE-A", '0', 0, 1000}},
         {{"SHSE-A", '0', '0', '1', 300, 0},
          {"SHSE-A", '0', '0', '4', 300, 300},
          {"SHSE-A", '1', '1', '1', 200, 0}},
         2,
         {200},
         {200}},
        {"futures bought today may be closed",
         {{"CZCE", '0', 0, 1000}},
         {{"CZCE", '0', '0', '3', 300, 300}, {"CZCE", '1', '1', '1', 200, 0}},
         1,
         {200},
         {200}},
        {"a buy close freezes short lots; a notice leaves the long side alone",
         {{"CZCE", '0', 0, 5}, {"CZCE", '1', 0, 5}},
         {{"CZCE", '0', '1', '1', 2, 0}},
         0,
         {0, 2},
         {9, 2}},
        {"a notice counts only close orders of its own side",
         {{"CZCE", '0', 0, 5}, {"CZCE", '1', 0, 5}},
         {{"CZCE", '1', '1', '1', 2, 0}, {"CZCE", '0', '1', '1', 3, 0}},
         0,
         {2, 3},
         {2, 9}},
        {"finished close orders freeze nothing",
         {{"CZCE", '0', 0, 5}},
         {{"CZCE", '1', '1', '3', 2, 2},
          {"CZCE", '1', '1', '4', 2, 0},
          {"CZCE", '1', '1', '6', 2, 0}},
         0,
         {0},
         {0}},
        {"other hedge flags and exchanges are apart",
         {{"CZCE", '0', 0, 5}, {"CZCE", '0', 0, 5, 0, '3'}, {"DCE", '0', 0, 5}},
         {{"CZCE", '1', '1', '1', 2, 0}},
         0,
         {2, 0, 0},
         {2, 9, 9}},
        {"a close order of no known direction freezes nothing",
         {{"CZCE", '\0', 0, 5}, {"CZCE", '0', 0, 5}},
         {{"CZCE", 'x', '1', '1', 3, 0}},
         0,
         {0, 0},
         {9, 9}},
        {"stock: today's buys leave a yesterday record alone, whatever the group key",
         {{"SHSE-A", '0', 1, 1000}, {"SHSE-A", '0', 2, 800, 4}},
         {{"SHSE-A", '0', '0', '3', 300, 300, 0}, {"SHSE-A", '1', '1', '1', 200, 0, 4}},
         1,
         {0, 300},
         {200, 300}},
        {"an open order notice changes nothing",
         {{"CZCE", '0', 0, 5}},
         {{"CZCE", '1', '1', '1', 2, 0}, {"CZCE", '0', '0', '1', 1, 0}},
         1,
         {2},
         {9}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        Load(s.positions, s.orders);
        Notice(BookOrder(s.notice));
        EXPECT_EQ(Frozen(), s.onNotice);
        trader->UpdateFrozen();
        EXPECT_EQ(Frozen(), s.full);
    }
}

TEST_F(Funds, FrozenVolumeTellsTheHost) {
    // Full recomputation: once when it added anything. Notice: once per position on the
    // recomputed side when anything changed.
    Load({{"SHFE", '0', 1, 5}, {"SHFE", '0', 2, 4}, {"SHFE", '1', 1, 5}},
         {{"SHFE", '1', '1', '1', 3, 0}});
    trader->ClearEvents();
    trader->UpdateFrozen();
    EXPECT_EQ(trader->OnAccountChangedCount(), 1);
    trader->ClearEvents();
    Notice(BookOrder(0));
    // The long side has two records, yesterday and today, and each is announced; the short record
    // is not on the recomputed side. The full run had already left 3 and 0 on them, so a notice
    // that arrives at the same figures still tells the host while some lots are frozen.
    EXPECT_EQ(trader->OnAccountChangedCount(), 2);

    // Nothing frozen before or after: silence from both.
    Load({{"CZCE", '0', 0, 5}}, {{"CZCE", '1', '1', '3', 2, 2}});
    trader->UpdateFrozen();
    trader->ClearEvents();
    trader->UpdateFrozen();
    Notice(BookOrder(0));
    EXPECT_EQ(trader->OnAccountChangedCount(), 0);

    // The notice of the fill that releases the last frozen lots still tells the host.
    Load({{"CZCE", '0', 0, 5}}, {{"CZCE", '1', '1', '3', 2, 2}});
    trader->ClearEvents();
    // Here the planted 9 plays the lots frozen before the fill. The order is fully traded, so the
    // volume drops from 9 to 0, and that one position causes one callback.
    Notice(BookOrder(0));
    EXPECT_EQ(Frozen(), std::vector<int32_t>{0});
    EXPECT_EQ(trader->OnAccountChangedCount(), 1);
}

// Two overflows are provoked: the second order's rest is INT32_MAX minus -5, already too large for
// an int32_t, and adding the two rests exceeds it again. Both recomputations must stop at
// INT32_MAX instead of wrapping to a negative volume.
TEST_F(Funds, AbsurdVolumesSaturateInsteadOfOverflowing) {
    Load({{"CZCE", '0', 0, 5}},
         {{"CZCE", '1', '1', '1', INT32_MAX, 0}, {"CZCE", '1', '1', '1', INT32_MAX, -5}});
    trader->UpdateFrozen();
    EXPECT_EQ(Frozen(), std::vector<int32_t>{INT32_MAX});
    Notice(BookOrder(0));
    EXPECT_EQ(Frozen(), std::vector<int32_t>{INT32_MAX});
}

// A contract "X1" on CZCE (multiple 10) with margin and commission rates.
void AddRatedContract(CRavuZaduve& t) {
    CZqxTraderContract c;
    std::memset(&c, 0, sizeof(c));
    Set(c.ExchangeID, "CZCE");
    Set(c.InstrumentID, "X1");
    c.VolumeMultiple = 10;
    ASSERT_EQ(t.AddContract(&c), 1);
    CZqxMarginRate m;
    std::memset(&m, 0, sizeof(m));
    Set(m.ExchangeID, "CZCE");
    Set(m.InstrumentID, "X1");
    m.HedgeFlag = '1';
    m.LongByMoney = 0.1;
    ASSERT_EQ(t.SetMarginRate(&m), 1);
    CZqxCommissionRate r;
    std::memset(&r, 0, sizeof(r));
    Set(r.ExchangeID, "CZCE");
    Set(r.InstrumentID, "X1");
    r.OpenByMoney = 0.001;
    r.CloseByMoney = 0.0005;
    // A fixed amount per lot on top of the share of the value: closing 2 lots at 40 costs 2 * (400
    // * 0.0005 + 1) = 2.4.
    r.CloseByVolume = 1;
    ASSERT_EQ(t.SetCommissionRate(&r), 1);
}

// Runs the same book under two capability sets. With ZQX_CAP_MARGIN_RATE the three figures are
// recomputed; with ZQX_CAP_POSITION_DETAIL alone the values planted in the summary must survive.
TEST_F(Funds, TradeAccountSumsOrdersTradesAndPositions) {
    struct Case {
        uint32_t caps;
        double frozenCash, commission, margin;
    };
    // Buy open 3 @ 40: 120 + 1.2; sell close 2 @ 40: 2.4; the cancelled order nothing.
    // Trades: open 3 @ 40: 1.2; close 2 @ 41: 2.41. Positions: 50 + 70.
    const Case cases[] = {{ZQX_CAP_MARGIN_RATE, 123.6, 3.61, 120},
                          {ZQX_CAP_POSITION_DETAIL, 11, 12, 13}};  // left as they were
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        MakeTrader(c.caps);
        AddRatedContract(*trader);
        const Ord orders[] = {{"CZCE", '0', '0', '1', 3, 0},
                              {"CZCE", '1', '1', '2', 3, 1},
                              {"CZCE", '0', '0', '4', 5, 0}};
        for (int i = 0; i < 3; ++i) {
            CZqxOrder o = MakeOrder(orders[i], i);
            ASSERT_TRUE(trader->AddOrder(&o));
        }
        const struct {
            char offset;
            int32_t volume;
            double price;
        } trades[] = {{'0', 3, 40}, {'1', 2, 41}};
        // Trades are charged at their own price: closing 2 at 41 costs 2 * (410 * 0.0005 + 1) =
        // 2.41, where the order's price of 40 would give 2.40.
        for (const auto& spec : trades) {
            CZqxTrade t;
            std::memset(&t, 0, sizeof(t));
            Set(t.ExchangeID, "CZCE");
            Set(t.InstrumentID, "X1");
            t.HedgeFlag = '1';
            t.OffsetFlag = spec.offset;
            t.Volume = spec.volume;
            t.Price = spec.price;
            ASSERT_EQ(trader->AddTrade(&t), 1);
        }
        // These positions name no contract, so their margin cannot come from the rates; the
        // summary has to add the stored figures as they are.
        for (double margin : {50.0, 70.0}) {
            CZqxPositionEx p;
            std::memset(&p, 0, sizeof(p));
            p.Margin = margin;
            ASSERT_NE(trader->AddPosition(&p), nullptr);
        }
        trader->Summary().Balance = 1000;
        trader->Summary().PreBalance = 900;
        trader->Summary().Slot3 = 5;
        trader->Summary().FrozenCash = 11;
        trader->Summary().Commission = 12;
        trader->Summary().Margin = 13;

        trader->UpdateTradeAccount();
        CZqxAccountSummary s;
        trader->GetAccountSummary(&s);
        EXPECT_NEAR(s.FrozenCash, c.frozenCash, 1e-9);
        EXPECT_NEAR(s.Commission, c.commission, 1e-9);
        EXPECT_NEAR(s.Margin, c.margin, 1e-9);
        EXPECT_EQ(s.Balance, 1000);
        EXPECT_EQ(s.PreBalance, 900);
        EXPECT_EQ(s.Slot3, 5);
    }
}

// With the position detail capability both profits are summed over the details: 10 - 3.5 = 6.5 by
// date and 12 - 4 = 8 by trade. Without it the planted 77 and 78 stay.
TEST_F(Funds, CloseProfitSumsTheDetails) {
    struct Case {
        uint32_t caps;
        double byDate, byTrade;
    };
    const Case cases[] = {{ZQX_CAP_POSITION_DETAIL, 6.5, 8}, {ZQX_CAP_MARGIN_RATE, 77, 78}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        MakeTrader(c.caps);
        const double profits[][2] = {{10, 12}, {-3.5, -4}};
        for (const auto& pr : profits) {
            CZqxPositionDetailEx d;
            std::memset(&d, 0, sizeof(d));
            d.CloseProfitByDate = pr[0];
            d.CloseProfitByTrade = pr[1];
            ASSERT_EQ(trader->AddPositionDetail(&d), 1);
        }
        trader->Summary().CloseProfitByDate = 77;
        trader->Summary().CloseProfitByTrade = 78;
        {
            // UpdateCloseProfit is called with the query lock held; the inner block releases it
            // before the results are read.
            CAutoLock lock(trader->GetQueryLock());
            trader->UpdateCloseProfit();
        }
        EXPECT_EQ(trader->Summary().CloseProfitByDate, c.byDate);
        EXPECT_EQ(trader->Summary().CloseProfitByTrade, c.byTrade);
    }
}

// An order counts when its status is '4' and it has a system ID. That holds for 101, 102 and 105,
// hence 3; with CffexOnly set only 101 is left, since CFFEX2 must not pass as CFFEX by its prefix.
TEST_F(Funds, CancelCountTakesOrdersThatReachedTheExchange) {
    struct Ord2 {
        const char* exchange;
        char status;
        const char* sysID;
    };
    const Ord2 orders[] = {{"CFFEX", '4', "101"}, {"SHFE", '4', "102"},  {"CFFEX", '4', ""},
                           {"CFFEX", '1', "103"}, {"CFFEX", '5', "104"}, {"CFFEX2", '4', "105"}};
    struct Case {
        const char* name;
        bool withOptions;
        int32_t cffexOnly;
        int32_t count;
    };
    const Case cases[] = {{"every exchange", true, 0, 3},
                          {"CFFEX only", true, 1, 1},
                          {"no options set", false, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTrader();
        CZqxOptions options;
        std::memset(&options, 0, sizeof(options));
        options.CffexOnly = c.cffexOnly;
        if (c.withOptions) trader->SetOptions(&options);
        // A stale count on an empty book: the result 0 shows that the count starts afresh instead
        // of being added to.
        trader->CancelCount() = 42;
        trader->CalcCancelTimes();
        EXPECT_EQ(trader->CancelCount(), 0);
        for (int i = 0; i < 6; ++i) {
            CZqxOrder o = MakeOrder({orders[i].exchange, '0', '0', orders[i].status, 1, 0}, i);
            Set(o.OrderSysID, orders[i].sysID);
            ASSERT_TRUE(trader->AddOrder(&o));
        }
        trader->CalcCancelTimes();
        EXPECT_EQ(trader->CancelCount(), c.count);
    }
}

// The two trades of order "1" average to (2 * 100 + 1 * 103) / 3 = 101. The forms of the call
// differ in which orders they write and whether the host is told.
TEST_F(Funds, OrderTradePriceIsTheVolumeWeightedAverage) {
    MakeTrader();
    for (int i = 0; i < 4; ++i) {
        CZqxOrder o = MakeOrder({"CZCE", '0', '0', '2', 3, 0}, i % 3);  // "1", "2", "3", "1"
        o.TradePrice = 7;
        ASSERT_TRUE(trader->AddOrder(&o));
    }
    const struct {
        const char* orderID;
        int32_t volume;
        double price;
    } trades[] = {{"1", 2, 100}, {"2", 5, 50}, {"1", 1, 103}, {"3", 0, 80}};
    for (const auto& spec : trades) {
        CZqxTrade t;
        std::memset(&t, 0, sizeof(t));
        Set(t.ExchangeID, "CZCE");
        Set(t.OrderID, spec.orderID);
        // Order "3" gets a trade of volume 0, which would divide by zero without a special case.
        t.Volume = spec.volume;
        t.Price = spec.price;
        ASSERT_EQ(trader->AddTrade(&t), 1);
    }
    auto prices = [&] {
        std::vector<CZqxOrder> out(4);
        EXPECT_EQ(trader->GetOrderList(out.data(), 4), 4u);
        std::vector<double> p;
        for (const CZqxOrder& o : out)
            p.push_back(o.TradePrice);
        return p;
    };

    // One order by record; no trades (or no traded volume) gives 0.
    CZqxOrder single = MakeOrder({"CZCE", '0', '0', '2', 3, 0}, 0);
    single.TradePrice = 7;
    trader->CalcOrderTradePrice(&single);
    EXPECT_DOUBLE_EQ(single.TradePrice, 101);
    Set(single.OrderID, "9");
    trader->CalcOrderTradePrice(&single);
    EXPECT_EQ(single.TradePrice, 0);

    // By key: only the first order with it, and the host hears of it once.
    trader->ClearEvents();
    trader->CalcOrderTradePrice("1");
    // The fourth order has the same ID "1" but keeps its 7, because the key form writes only the
    // first match.
    EXPECT_EQ(prices(), (std::vector<double>{101, 7, 7, 7}));
    EXPECT_EQ(trader->Events(), std::vector<std::string>{"OnOrdersChanged"});

    trader->ClearEvents();
    trader->CalcOrderTradePrice("9");
    EXPECT_EQ(prices(), (std::vector<double>{101, 7, 7, 7}));
    EXPECT_TRUE(trader->Events().empty());

    // NULL: every order, quietly.
    trader->CalcOrderTradePrice(static_cast<const char*>(nullptr));
    // Now the fourth order gets 101 as well and the third, with no traded volume, 0. The cast in
    // the call is needed because a bare nullptr would fit the record overload too.
    EXPECT_EQ(prices(), (std::vector<double>{101, 50, 0, 101}));
    EXPECT_TRUE(trader->Events().empty());
}

}  // namespace
