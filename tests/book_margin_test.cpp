// Margin and commission: the rate slots of the contracts, readiness and the rate check, and the
// figures of working orders, trades, position details and positions.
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

// Set as the book's trade date below; a detail opened on it counts as today's and one opened on
// kYesterday as older, which decides the price its margin is taken at.
constexpr int32_t kToday = 20240510;
constexpr int32_t kYesterday = 20240509;

// Trader with a fixed trade date whose margin price type and behaviour inside GetQuote a test can
// steer.
class MarginTrader : public CaptureAdapter {
public:
    explicit MarginTrader(EBufferPool* blockPool, uint32_t capabilities = 0)
        : CaptureAdapter(blockPool, capabilities) {
        tradeDate = kToday;
    }
    // With recomputeHead set, the next quote asked for first recomputes the margin of the
    // chain's first detail, as a host may from inside GetQuote.
    void GetQuote(const char* exchange, const char* instrument, CZqxQuote* out) override {
        CaptureAdapter::GetQuote(exchange, instrument, out);
        if (!recomputeHead) return;
        // Cleared before the recomputation, because that asks for a quote itself and would come
        // back here without end.
        recomputeHead = false;
        CalcPositionDetailMargin(positionDetails);
    }
    bool recomputeHead = false;
    void SetMarginPriceType(char type) {
        CZqxTradeParams params = tradeParams;
        params.MarginPriceType = type;
        SetTradeParams(&params);
    }
};

CZqxMarginRate MarginRate(const char* instrument, char hedge, double longByMoney,
                          double longByVolume, double shortByMoney, double shortByVolume) {
    CZqxMarginRate r;
    // Zeroing also settles the bytes behind the short texts, which matters where a stored record
    // is compared with memcmp.
    std::memset(&r, 0, sizeof(r));
    Set(r.ExchangeID, "CZCE");
    Set(r.InstrumentID, instrument);
    r.HedgeFlag = hedge;
    r.LongByMoney = longByMoney;
    r.LongByVolume = longByVolume;
    r.ShortByMoney = shortByMoney;
    r.ShortByVolume = shortByVolume;
    return r;
}

CZqxCommissionRate CommissionRate(const char* instrument) {
    CZqxCommissionRate r;
    std::memset(&r, 0, sizeof(r));
    Set(r.ExchangeID, "CZCE");
    Set(r.InstrumentID, instrument);
    r.OpenByMoney = 0.001;
    r.CloseByMoney = 0.0005;
    r.CloseByVolume = 1;
    r.CloseTodayByMoney = 0.002;
    r.CloseTodayByVolume = 3;
    return r;
}

// Builds an order with the fixed ID "1"; the defaults describe an untraded, working order with
// hedge flag '1'. A price of 0 stands for a market order.
CZqxOrder Order(const char* instrument, char direction, char offset, double price, int32_t total,
                int32_t traded = 0, char status = '1', char hedge = '1') {
    CZqxOrder o;
    std::memset(&o, 0, sizeof(o));
    Set(o.ExchangeID, "CZCE");
    Set(o.InstrumentID, instrument);
    Set(o.OrderID, "1");
    o.Direction = direction;
    o.OffsetFlag = offset;
    o.HedgeFlag = hedge;
    o.OrderStatus = status;
    o.LimitPrice = price;
    o.VolumeTotal = total;
    o.VolumeTraded = traded;
    return o;
}

// Quote prices are whole thousandths while order prices are plain doubles: an ask of 40100 is a
// price of 40.1.
CZqxQuote Quote(int32_t ask, int32_t bid, int32_t preSettlement, int32_t ref2, int32_t ref3) {
    CZqxQuote q;
    std::memset(&q, 0, sizeof(q));
    q.AskPrice1 = ask;
    q.BidPrice1 = bid;
    q.PreSettlement = preSettlement;
    q.RefPrice2 = ref2;
    q.RefPrice3 = ref3;
    return q;
}

// One contract "SR405" (multiple 10) with rates in the speculation and hedge slots and a
// commission rate, and one contract "AP405" that has no rates at all.
class Margin : public ::testing::Test {
protected:
    void SetUp() override {
        pool = ZqxCreatePool();
        ASSERT_NE(pool, nullptr);
        MakeTrader(0);
    }
    // Leaves SR405 with an empty slot for hedge flag '2', so tests can tell an empty slot from a
    // missing contract. Contracts go in before the rates, as a rate for an unknown contract is
    // refused.
    void MakeTrader(uint32_t capabilities) {
        trader = std::make_unique<MarginTrader>(pool, capabilities);
        AddContract("SR405");
        AddContract("AP405");
        CZqxMarginRate speculation = MarginRate("SR405", '1', 0.1, 0, 0.12, 0);
        CZqxMarginRate hedge = MarginRate("SR405", '3', 0.2, 5, 0.25, 7);
        CZqxCommissionRate commission = CommissionRate("SR405");
        ASSERT_EQ(trader->SetMarginRate(&speculation), 1);
        ASSERT_EQ(trader->SetMarginRate(&hedge), 1);
        ASSERT_EQ(trader->SetCommissionRate(&commission), 1);
    }
    void TearDown() override {
        trader.reset();
        ZqxDestroyPool(pool);
    }
    void AddContract(const char* instrument) {
        CZqxTraderContract c;
        std::memset(&c, 0, sizeof(c));
        Set(c.ExchangeID, "CZCE");
        Set(c.InstrumentID, instrument);
        c.VolumeMultiple = 10;
        ASSERT_EQ(trader->AddContract(&c), 1);
    }
    CZqxPositionDetailEx Detail(const char* instrument, char direction, char hedge,
                                int32_t openDate, double openPrice, int32_t volume,
                                double margin = 0) {
        CZqxPositionDetailEx d;
        std::memset(&d, 0, sizeof(d));
        Set(d.ExchangeID, "CZCE");
        Set(d.InstrumentID, instrument);
        d.Direction = direction;
        d.HedgeFlag = hedge;
        d.OpenDate = openDate;
        d.OpenPrice = openPrice;
        d.Volume = volume;
        d.Margin = margin;
        return d;
    }

    EBufferPool* pool = nullptr;
    std::unique_ptr<MarginTrader> trader;
};

TEST_F(Margin, WorkingOrderFreezesMarginAndCommission) {
    struct Case {
        const char* name;
        CZqxOrder order;
        char priceType;
        CZqxQuote quote;
        double margin;
        double commission;
    };
    const CZqxQuote none = Quote(0, 0, 0, 0, 0);
    const CZqxQuote full = Quote(40100, 39900, 39500, 41000, 42000);
    // A market sell takes the bid and the short rate: 3 * 39.9 * 10 * 0.12 = 143.64, with
    // commission 3 * 399 * 0.001 = 1.197. Closing orders freeze commission only. A rest of zero or
    // less, a finished status or a contract without rates gives 0 for both.
    const Case cases[] = {
        {"buy open at its limit", Order("SR405", '0', '0', 40, 3), '4', full, 120, 1.2},
        {"market buy takes the ask", Order("SR405", '0', '0', 0, 3), '4', full, 120.3, 1.203},
        {"market sell takes the bid", Order("SR405", '1', '0', 0, 3), '4', full, 143.64, 1.197},
        {"market order without a quote", Order("SR405", '0', '0', 0, 3), '4', none, 0, 0},
        {"type 1: previous settlement", Order("SR405", '0', '0', 40, 3), '1', full, 118.5, 1.2},
        {"type 2: second reference", Order("SR405", '0', '0', 40, 3), '2', full, 123, 1.2},
        {"type 3: third reference", Order("SR405", '0', '0', 40, 3), '3', full, 126, 1.2},
        {"type 1 without a quote", Order("SR405", '0', '0', 40, 3), '1', none, 0, 1.2},
        {"unknown type uses the price", Order("SR405", '0', '0', 40, 3), 'x', full, 120, 1.2},
        {"sell close: commission only", Order("SR405", '1', '1', 40, 2), '4', full, 0, 2.4},
        {"sell close today", Order("SR405", '1', '2', 40, 2), '4', full, 0, 7.6},
        {"buy close with type 1", Order("SR405", '0', '1', 40, 2), '1', full, 0, 2.4},
        {"partly traded counts the rest", Order("SR405", '0', '0', 40, 3, 1, '2'), '4', full, 80,
         0.8},
        {"sell open takes the short rate", Order("SR405", '1', '0', 40, 2), '4', full, 96, 0.8},
        {"hedge slot", Order("SR405", '0', '0', 40, 2, 0, '1', '3'), '4', full, 170, 0.8},
        {"arbitrage slot is empty", Order("SR405", '0', '0', 40, 2, 0, '1', '2'), '4', full, 0,
         0.8},
        {"unknown hedge uses slot 0", Order("SR405", '0', '0', 40, 3, 0, '1', '9'), '4', full, 120,
         1.2},
        {"all traded", Order("SR405", '0', '0', 40, 3, 3, '2'), '4', full, 0, 0},
        {"overtraded", Order("SR405", '0', '0', 40, 3, 4, '2'), '4', full, 0, 0},
        {"fully traded", Order("SR405", '0', '0', 40, 3, 0, '3'), '4', full, 0, 0},
        {"cancelled", Order("SR405", '0', '0', 40, 3, 0, '4'), '4', full, 0, 0},
        {"contract without rates", Order("AP405", '0', '0', 40, 3), '4', full, 0, 0},
        {"unknown contract", Order("XX999", '0', '0', 40, 3), '4', full, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trader->SetMarginPriceType(c.priceType);
        trader->quote = c.quote;
        CZqxOrder order = c.order;
        // Seeded with -1 so that an expected 0 has to be written by the call.
        double margin = -1, commission = -1;
        trader->CalcOrderMarginAndComission(&order, &margin, &commission);
        EXPECT_NEAR(margin, c.margin, 1e-9);
        EXPECT_NEAR(commission, c.commission, 1e-9);
    }
}

// The known order has its own limit price, yet the quote is asked for once. The finished order and
// the one of an unknown contract must be settled without a call to the host.
TEST_F(Margin, QuoteIsAskedOnlyForAWorkingOrderOfAKnownContract) {
    CZqxOrder known = Order("SR405", '0', '0', 40, 3);
    CZqxOrder unknown = Order("XX999", '0', '0', 40, 3);
    CZqxOrder done = Order("SR405", '0', '0', 40, 3, 3, '3');
    double margin = 0, commission = 0;
    trader->ClearEvents();
    trader->CalcOrderMarginAndComission(&unknown, &margin, &commission);
    trader->CalcOrderMarginAndComission(&done, &margin, &commission);
    trader->CalcOrderMarginAndComission(&known, &margin, &commission);
    EXPECT_EQ(trader->Events(), std::vector<std::string>{"GetQuote|CZCE|SR405"});
}

// A host that fills only part of the snapshot must find the rest zeroed, not stale.
class PartialQuoteTrader : public MarginTrader {
public:
    using MarginTrader::MarginTrader;
    // Notes what the book handed in before writing anything, then fills a single field. The base
    // version is not called, so neither the planted quote nor an event is involved.
    void GetQuote(const char*, const char*, CZqxQuote* q) override {
        seenAsk = q->AskPrice1;
        seenPreSettlement = q->PreSettlement;
        q->RefPrice2 = 41000;
    }
    int32_t seenAsk = -1;
    int32_t seenPreSettlement = -1;
};

TEST_F(Margin, QuoteSnapshotStartsZeroed) {
    // A second trader on the fixture's pool; as a local it is destroyed before TearDown destroys
    // the pool.
    PartialQuoteTrader host(pool);
    CZqxTraderContract c;
    std::memset(&c, 0, sizeof(c));
    Set(c.ExchangeID, "CZCE");
    Set(c.InstrumentID, "SR405");
    c.VolumeMultiple = 10;
    host.AddContract(&c);
    CZqxMarginRate r = MarginRate("SR405", '1', 0.1, 0, 0.12, 0);
    host.SetMarginRate(&r);
    host.SetMarginPriceType('1');
    CZqxOrder market = Order("SR405", '0', '0', 0, 3);
    double margin = -1, commission = -1;
    host.CalcOrderMarginAndComission(&market, &margin, &commission);
    EXPECT_EQ(host.seenAsk, 0);
    EXPECT_EQ(host.seenPreSettlement, 0);
    // With type '1' the margin rests on the previous settlement, which this host never fills, so
    // it comes to 0.
    EXPECT_EQ(margin, 0);
    host.SetMarginPriceType('2');
    host.CalcOrderMarginAndComission(&market, &margin, &commission);
    // The order is still without a price, as the ask is 0, but type '2' uses the filled reference:
    // 3 * 41 * 10 * 0.1 = 123.
    EXPECT_NEAR(margin, 123, 1e-9);
}

// An offset that is neither close nor close today, such as 'x', is charged like an open. Missing
// rates and unknown contracts both give 0, written over the -1.
TEST_F(Margin, TradeCommissionByOffset) {
    struct Case {
        const char* instrument;
        char offset;
        double price;
        int32_t volume;
        double commission;
    };
    const Case cases[] = {
        {"SR405", '0', 40, 3, 1.2}, {"SR405", '1', 40, 2, 2.4}, {"SR405", '2', 40, 2, 7.6},
        {"SR405", 'x', 40, 3, 1.2}, {"AP405", '0', 40, 3, 0},   {"XX999", '0', 40, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.instrument) + " offset " + c.offset);
        CZqxTrade t;
        std::memset(&t, 0, sizeof(t));
        Set(t.ExchangeID, "CZCE");
        Set(t.InstrumentID, c.instrument);
        t.OffsetFlag = c.offset;
        t.HedgeFlag = '1';
        t.Price = c.price;
        t.Volume = c.volume;
        double commission = -1;
        trader->CalcTradeComission(&t, &commission);
        EXPECT_NEAR(commission, c.commission, 1e-9);
    }
}

// A detail from an earlier day takes its margin at the previous settlement whatever the price
// type: 2 * 39.5 * 10 * 0.12 = 94.8. Only one opened today follows the type, with type '4' meaning
// its open price. The hedge slot adds its volume rate: 2 * (395 * 0.25 + 7) = 211.5.
TEST_F(Margin, DetailMarginByOpenDateAndPriceType) {
    struct Case {
        const char* name;
        CZqxPositionDetailEx detail;
        char priceType;
        CZqxQuote quote;
        double margin;
    };
    const CZqxQuote full = Quote(40100, 39900, 39500, 41000, 42000);
    const CZqxQuote none = Quote(0, 0, 0, 0, 0);
    const Case cases[] = {
        {"yesterday short, type 4", Detail("SR405", '1', '1', kYesterday, 40, 2), '4', full, 94.8},
        {"yesterday short, type 2", Detail("SR405", '1', '1', kYesterday, 40, 2), '2', full, 94.8},
        {"yesterday short, type 1", Detail("SR405", '1', '1', kYesterday, 40, 2), '1', full, 94.8},
        {"yesterday without a quote", Detail("SR405", '1', '1', kYesterday, 40, 2), '4', none, 0},
        {"today long at its open price", Detail("SR405", '0', '1', kToday, 40, 2), '4', full, 80},
        {"today, type 1", Detail("SR405", '0', '1', kToday, 40, 2), '1', full, 79},
        {"today, type 2", Detail("SR405", '0', '1', kToday, 40, 2), '2', full, 82},
        {"today, type 3", Detail("SR405", '0', '1', kToday, 40, 2), '3', full, 84},
        {"today, type 1 without a quote", Detail("SR405", '0', '1', kToday, 40, 2), '1', none, 0},
        {"hedge slot by money and volume", Detail("SR405", '0', '3', kToday, 40, 2), '4', full,
         170},
        {"hedge slot short yesterday", Detail("SR405", '1', '3', kYesterday, 40, 2), '4', full,
         211.5},
        {"unknown contract", Detail("XX999", '0', '1', kToday, 40, 2, 99), '4', full, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trader->SetMarginPriceType(c.priceType);
        trader->quote = c.quote;
        CZqxPositionDetailEx d = c.detail;
        d.Margin = -1;
        trader->CalcPositionDetailMargin(&d);
        EXPECT_NEAR(d.Margin, c.margin, 1e-9);
    }
}

// The margins double from detail to detail, so each sum names the details that went into it: 30
// can only be 10 + 20. Exchange, instrument, direction and hedge flag must all match.
TEST_F(Margin, PositionMarginSumsTheMatchingDetailsOfItsDate) {
    CZqxPositionDetailEx details[] = {
        Detail("SR405", '0', '1', kToday, 40, 1, 10),
        Detail("SR405", '0', '1', kYesterday, 40, 1, 20),
        Detail("SR405", '1', '1', kToday, 40, 1, 40),   // other side
        Detail("SR405", '0', '3', kToday, 40, 1, 80),   // other hedge flag
        Detail("AP405", '0', '1', kToday, 40, 1, 160),  // other contract
        Detail("SR405", '0', '1', kToday, 40, 1, 320),
    };
    Set(details[5].ExchangeID, "DCE");  // same code, other exchange
    for (CZqxPositionDetailEx& d : details)
        ASSERT_EQ(trader->AddPositionDetail(&d), 1);

    struct Case {
        int8_t date;
        double margin;
    };
    // Date 0 takes details of both open dates, 1 the one opened before the trade date and 2 the
    // one opened on it; the other values match nothing and give 0.
    const Case cases[] = {{0, 30}, {1, 20}, {2, 10}, {3, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.date));
        CZqxPositionEx p;
        std::memset(&p, 0, sizeof(p));
        Set(p.ExchangeID, "CZCE");
        Set(p.InstrumentID, "SR405");
        p.Direction = '0';
        p.HedgeFlag = '1';
        p.PositionDate = c.date;
        p.Margin = 999;
        trader->CalcPositionMargin(&p);
        EXPECT_EQ(p.Margin, c.margin);
    }

    // The whole chain at once.
    const int8_t dates[] = {1, 2, 0};
    // Added in an order different from the table above, so the results are read back by place in
    // the chain: yesterday 20, today 10, both 30.
    for (int8_t date : dates) {
        CZqxPositionEx p;
        std::memset(&p, 0, sizeof(p));
        Set(p.ExchangeID, "CZCE");
        Set(p.InstrumentID, "SR405");
        p.Direction = '0';
        p.HedgeFlag = '1';
        p.PositionDate = date;
        p.Margin = 999;
        ASSERT_NE(trader->AddPosition(&p), nullptr);
    }
    trader->CalcPositionMargin();
    CZqxPosition out[3];
    ASSERT_EQ(trader->GetPositionList(out, 3), 3u);
    EXPECT_EQ(out[0].Margin, 20);
    EXPECT_EQ(out[1].Margin, 10);
    EXPECT_EQ(out[2].Margin, 30);
}

// The kept margins of the detail index must not lose a recomputation the host made while the
// book was computing the margin of a new detail.
TEST_F(Margin, PositionMarginSeesADetailTheHostRecomputedDuringATrade) {
    MakeTrader(ZQX_CAP_LOCAL_CALC);
    CZqxPositionDetailEx old = Detail("SR405", '0', '1', kToday, 40, 1, 10);  // margin not yet 40
    Set(old.TradeID, "1");
    ASSERT_EQ(trader->AddPositionDetail(&old), 1);
    ASSERT_EQ(trader->SortPositionDetails(), 1);
    CZqxPositionEx p;
    std::memset(&p, 0, sizeof(p));
    Set(p.ExchangeID, "CZCE");
    Set(p.InstrumentID, "SR405");
    p.Direction = '0';
    p.HedgeFlag = '1';
    trader->CalcPositionMargin(&p);
    // Read once before the trade, so that any kept sum is formed with the old 10.
    ASSERT_EQ(p.Margin, 10);

    CZqxContract contract;
    std::memset(&contract, 0, sizeof(contract));
    Set(contract.ExchangeID, "CZCE");
    Set(contract.InstrumentID, "SR405");
    contract.VolumeMultiple = 10;
    CZqxTrade t;
    std::memset(&t, 0, sizeof(t));
    Set(t.ExchangeID, "CZCE");
    Set(t.InstrumentID, "SR405");
    Set(t.TradeID, "2");
    t.Direction = '0';
    t.OffsetFlag = '0';
    t.HedgeFlag = '1';
    t.Price = 50;
    t.Volume = 1;
    // Armed just before the trade: pricing the new detail calls GetQuote, and from inside it the
    // host resets the first detail's margin from 10 to 40.
    trader->recomputeHead = true;
    trader->UpdatePositionOnOrderDeal(&contract, &t);
    // The flag is cleared only by the hook, so this confirms that the nested recomputation took
    // place.
    ASSERT_FALSE(trader->recomputeHead);

    trader->CalcPositionMargin(&p);
    // The old detail counts with its new 40 and the new one with 50 * 10 * 0.1 = 50. A sum still
    // built on the planted 10 would give 60.
    EXPECT_EQ(p.Margin, 40 + 50);
}

TEST_F(Margin, RatesGoIntoTheSlotOfTheirHedgeFlag) {
    struct Case {
        char hedge;
        int slot;
    };
    const Case cases[] = {{'1', 0}, {'3', 1}, {'2', 2}, {'9', 0}, {'\0', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("hedge ") + c.hedge);
        // The figure depends on the slot, 1.5, 2.5 or 3.5, so a record stored in the wrong slot is
        // noticed.
        CZqxMarginRate r = MarginRate("AP405", c.hedge, 0, 0, 0, c.slot + 1.5);
        ASSERT_EQ(trader->SetMarginRate(&r), 1);
        // The pointer leads into the book's own record, so the lock is held for as long as it is
        // used.
        CAutoLock lock(trader->GetQueryLock());
        const CZqxTraderContract* entry = trader->GetContract("CZCE", "AP405");
        ASSERT_NE(entry, nullptr);
        // Compares the whole record, hedge flag included: '9' lands in slot 0 but keeps its own
        // flag.
        EXPECT_EQ(std::memcmp(&entry->MarginRate[c.slot], &r, sizeof(r)), 0);
    }
}

TEST_F(Margin, ReadinessAndUnknownContracts) {
    // The contract without rates: not ready until a slot holds any non-zero figure.
    EXPECT_EQ(trader->IsMarginRateReady("CZCE", "AP405", '1'), 0);
    EXPECT_EQ(trader->IsCommissionRateReady("CZCE", "AP405"), 0);
    // A single non-zero field is enough, here the short volume rate, and it makes ready just the
    // slot of its hedge flag.
    CZqxMarginRate onlyShortByVolume = MarginRate("AP405", '3', 0, 0, 0, 7);
    ASSERT_EQ(trader->SetMarginRate(&onlyShortByVolume), 1);
    EXPECT_EQ(trader->IsMarginRateReady("CZCE", "AP405", '3'), 1);
    EXPECT_EQ(trader->IsMarginRateReady("CZCE", "AP405", '1'), 0);
    EXPECT_EQ(trader->IsMarginRateReady("CZCE", "AP405", '2'), 0);
    CZqxCommissionRate onlyCloseToday;
    std::memset(&onlyCloseToday, 0, sizeof(onlyCloseToday));
    Set(onlyCloseToday.ExchangeID, "CZCE");
    Set(onlyCloseToday.InstrumentID, "AP405");
    onlyCloseToday.CloseTodayByVolume = 1;
    ASSERT_EQ(trader->SetCommissionRate(&onlyCloseToday), 1);
    EXPECT_EQ(trader->IsCommissionRateReady("CZCE", "AP405"), 1);

    // Slot 0 serves unknown hedge flags too.
    EXPECT_EQ(trader->IsMarginRateReady("CZCE", "SR405", '1'), 1);
    EXPECT_EQ(trader->IsMarginRateReady("CZCE", "SR405", 'x'), 1);
    EXPECT_EQ(trader->IsMarginRateReady("CZCE", "SR405", '2'), 0);

    // Unknown contracts are ready and take no rates.
    EXPECT_EQ(trader->IsMarginRateReady("CZCE", "XX999", '1'), 1);
    EXPECT_EQ(trader->IsCommissionRateReady("CZCE", "XX999"), 1);
    // The exchange is part of the key: SR405 exists on CZCE, so on SHFE it is an unknown contract
    // and counts as ready.
    EXPECT_EQ(trader->IsMarginRateReady("SHFE", "SR405", '1'), 1);
    CZqxMarginRate unknownMargin = MarginRate("XX999", '1', 0.1, 0, 0.1, 0);
    CZqxCommissionRate unknownCommission = CommissionRate("XX999");
    EXPECT_EQ(trader->SetMarginRate(&unknownMargin), 0);
    EXPECT_EQ(trader->SetCommissionRate(&unknownCommission), 0);
    EXPECT_EQ(trader->SetMarginRate(nullptr), 0);
    EXPECT_EQ(trader->SetCommissionRate(nullptr), 0);
    // The refused rates must not have created an entry; the two contracts of the fixture are still
    // the only ones.
    EXPECT_EQ(trader->GetContractList(nullptr, 0), 2u);
}

// Three contracts without rates are each used by one kind of record. Each step supplies the rate
// just reported, so the next check moves on from order to trade to position and finally finds
// nothing. The order is already fully traded and is still checked.
TEST_F(Margin, CheckReportsOrdersThenTradesThenPositions) {
    AddContract("CF405");
    AddContract("RM405");
    CZqxOrder order = Order("CF405", '0', '0', 40, 1, 0, '3', '3');
    ASSERT_TRUE(trader->AddOrder(&order));
    CZqxTrade trade;
    std::memset(&trade, 0, sizeof(trade));
    Set(trade.ExchangeID, "CZCE");
    Set(trade.InstrumentID, "RM405");
    trade.HedgeFlag = '2';
    ASSERT_EQ(trader->AddTrade(&trade), 1);
    CZqxPositionEx position;
    std::memset(&position, 0, sizeof(position));
    Set(position.ExchangeID, "CZCE");
    Set(position.InstrumentID, "AP405");
    position.HedgeFlag = '1';
    ASSERT_NE(trader->AddPosition(&position), nullptr);

    struct Step {
        const char* settle;  // contract whose rates are set before the check; NULL for none
        char settleHedge;
        int result;
        const char* instrument;
        char hedge;
    };
    const Step steps[] = {
        {nullptr, 0, 1, "CF405", '3'},
        {"CF405", '3', 1, "RM405", '2'},
        {"RM405", '2', 1, "AP405", '1'},
        {"AP405", '1', 0, "", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.instrument);
        if (s.settle) {
            CZqxMarginRate r = MarginRate(s.settle, s.settleHedge, 0.1, 0, 0.1, 0);
            ASSERT_EQ(trader->SetMarginRate(&r), 1);
        }
        char exchange[12] = "";
        char instrument[32] = "";
        char hedge = 0;
        EXPECT_EQ(trader->CheckMarginRate(exchange, instrument, &hedge), s.result);
        EXPECT_STREQ(instrument, s.instrument);
        EXPECT_STREQ(exchange, s.result ? "CZCE" : "");
        EXPECT_EQ(hedge, s.hedge);
    }

    // Commission rates in the same order; SR405 already has one but no record uses it.
    const char* expected[] = {"CF405", "RM405", "AP405", ""};
    for (const char* want : expected) {
        SCOPED_TRACE(want);
        char exchange[12] = "";
        char instrument[32] = "";
        const int found = trader->CheckCommissionRate(exchange, instrument);
        EXPECT_EQ(found, want[0] ? 1 : 0);
        EXPECT_STREQ(instrument, want);
        // Settling the reported contract moves the next pass to the following record; the last
        // pass reports none and has nothing to set.
        if (found) {
            CZqxCommissionRate r = CommissionRate(instrument);
            ASSERT_EQ(trader->SetCommissionRate(&r), 1);
        }
    }
}

// A contract missing from the book counts as ready, so its order must not end the search: the
// first order is passed over and AP405 from the second is reported.
TEST_F(Margin, CheckSkipsRecordsOfUnknownContracts) {
    CZqxOrder order = Order("XX999", '0', '0', 40, 1);
    ASSERT_TRUE(trader->AddOrder(&order));
    CZqxOrder second = Order("AP405", '0', '0', 40, 1);
    ASSERT_TRUE(trader->AddOrder(&second));
    char exchange[12] = "";
    char instrument[32] = "";
    char hedge = 0;
    EXPECT_EQ(trader->CheckMarginRate(exchange, instrument, &hedge), 1);
    EXPECT_STREQ(instrument, "AP405");
}

}  // namespace
