// Positions and details on deal: a day of trades checked lot by lot (opens, closes, closes
// today on SHFE and elsewhere), average prices and their rebuild, both close profits, the stop
// log of opening trades and the stop entry they bring.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CRavuZaduve.h"
#include "EBufferPool.h"
#include "ZqxHostPool.h"
#include "ZqxTextFields.h"
#include "book/deal_stop_entry.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_testhooks.h"
#include "platform/zqx_testprocess.h"
#include "support/capture_adapter.h"
#include "support/set_text.h"

namespace {

// Dates are plain yyyymmdd numbers. A detail whose OpenDate equals the trader's tradeDate counts
// as one of today's lots and an earlier one as an older lot, which decides what a close on SHFE,
// or a close today on either kind of exchange, may take.
constexpr int32_t kToday = 20240105;
constexpr int32_t kYesterday = 20240104;
// Capability bits handed to the trader. With neither set, as after Make(0), a fill changes the
// position records but leaves no details behind.
constexpr uint32_t kDetails = 0x4000;
constexpr uint32_t kRates = 0x2000;

// Pins the trading day to kToday, so that which lots are today's depends on the dates in the test
// and not on the day it runs.
class DealTrader : public CaptureAdapter {
public:
    DealTrader(EBufferPool* blockPool, uint32_t caps) : CaptureAdapter(blockPool, caps) {
        tradeDate = kToday;
    }
    CZqxAccountSummary& Summary() { return accountSummary; }
};

// The zero fill matters to callers: all stop distances start at 0, so a fill on this contract
// brings no automatic stop unless the test sets StopLossTicks or TakeProfitTicks first.
CZqxContract Contract(const char* exchange, const char* instrument, int32_t multiple,
                      double preSettlement) {
    CZqxContract c;
    std::memset(&c, 0, sizeof(c));
    Set(c.ExchangeID, exchange);
    Set(c.InstrumentID, instrument);
    c.VolumeMultiple = multiple;
    c.PriceTick = 1;
    // The field holds whole thousandths. Adding 0.5 before the cast rounds a positive price to the
    // nearest one: 4000 becomes 4000000.
    c.PreSettlementPrice = static_cast<int32_t>(preSettlement * 1000 + 0.5);
    return c;
}

// Direction '0' buys and '1' sells; offset '0' opens, '1' closes and '2' closes today. A close
// carries the direction opposite to the position it reduces, so a sell with offset '1' shrinks a
// long. A stopKey of 0 means the order brought no stop settings of its own.
CZqxTrade Trade(const CZqxContract& c, char direction, char offset, int32_t volume, double price,
                const char* tradeID, int32_t stopKey = 0) {
    CZqxTrade t;
    std::memset(&t, 0, sizeof(t));
    Set(t.ExchangeID, c.ExchangeID);
    Set(t.InstrumentID, c.InstrumentID);
    Set(t.TradeID, tradeID);
    Set(t.OrderID, "o1");
    t.Direction = direction;
    t.OffsetFlag = offset;
    t.HedgeFlag = '1';
    t.Volume = volume;
    t.Price = price;
    t.StopKey = stopKey;
    return t;
}

// A position as the position query leaves it.
CZqxPositionEx Position(const CZqxContract& c, char direction, int8_t date, int32_t volume,
                        double openPrice, double positionPrice) {
    CZqxPositionEx p;
    std::memset(&p, 0, sizeof(p));
    Set(p.ExchangeID, c.ExchangeID);
    Set(p.InstrumentID, c.InstrumentID);
    p.Direction = direction;
    p.HedgeFlag = '1';
    // 0 is the single record that exchanges other than SHFE use, 1 the SHFE record of older lots
    // and 2 that of today's lots.
    p.PositionDate = date;
    p.Volume = volume;
    // The base prices start equal to the working ones. They stand for the older lots when a later
    // fill averages the record again, so a test that changed just one of each pair would get other
    // averages.
    p.OpenPrice = p.BaseOpenPrice = openPrice;
    p.PositionPrice = p.BasePositionPrice = positionPrice;
    return p;
}

// Direction is the side held, not the side of a closing trade. Both close profits and the margin
// start at 0, so any value found there later came from a fill.
CZqxPositionDetailEx Detail(const CZqxContract& c, char direction, int32_t openDate, int32_t volume,
                            double openPrice, const char* tradeID) {
    CZqxPositionDetailEx d;
    std::memset(&d, 0, sizeof(d));
    Set(d.ExchangeID, c.ExchangeID);
    Set(d.InstrumentID, c.InstrumentID);
    Set(d.TradeID, tradeID);
    d.Direction = direction;
    d.HedgeFlag = '1';
    d.OpenDate = openDate;
    d.Volume = volume;
    d.OpenPrice = openPrice;
    return d;
}

class Deal : public ::testing::Test {
protected:
    void SetUp() override { Make(kDetails | kRates); }
    // The trader goes first because its blocks come from the pool. The folder is removed last, and
    // an error there is ignored so that cleanup can't fail a test.
    void TearDown() override {
        trader.reset();
        ZqxDestroyPool(pool);
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
    // May be called again inside a test to change the capabilities, as SetUp has already built one
    // trader. The old trader is dropped before the new one is made, while the pool is kept and
    // reused.
    void Make(uint32_t caps) {
        trader.reset();
        if (pool == nullptr) pool = ZqxCreatePool();
        ASSERT_NE(pool, nullptr);
        trader = std::make_unique<DealTrader>(pool, caps);
        std::memset(&options, 0, sizeof(options));
        // The trader works with this very object: SetUpYesterday sets StopValidDate after this
        // call and the new entry still carries it. So options must stay alive and in place as long
        // as the trader.
        trader->SetOptions(&options);
    }
    // An account folder with an orders.ini whose "stop" section holds the given text.
    void StopSection(const std::string& lines) {
        // Call this at most once in a test, since TearDown removes just the folder that root names
        // last.
        root = ZqxTestMakeTempDir("zqx-deal");
        ASSERT_FALSE(root.empty());
        const std::string account = root + "/hsf_10086";
        std::filesystem::create_directories(account + "/stop");
        // Each line is key=stop-loss,trail,take-profit, and the key is what a trade carries as
        // StopKey. The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the trader is told the path.
        std::ofstream(account + "/orders.ini", std::ios::binary) << "[stop]\r\n" << lines;
        trader->SetWorkingPath(root.c_str());
    }

    // What TradeNotice does with a fill: the trade is in the book before positions change.
    void Fill(CZqxContract& c, CZqxTrade t) {
        // CalcTodayOpen averages today's opens from this trade list, so a position update that ran
        // first would work from a list without the new fill.
        trader->AddTrade(&t);
        trader->UpdatePositionOnOrderDeal(&c, &t);
    }
    std::vector<CZqxPosition> Positions() {
        // Asked with no buffer, the list call returns the count; the second call fills a vector of
        // that size. Nothing else changes the book between the two calls, because these tests fill
        // from a single thread.
        std::vector<CZqxPosition> out(trader->GetPositionList(nullptr, 0));
        trader->GetPositionList(out.data(), static_cast<unsigned>(out.size()));
        return out;
    }
    std::vector<CZqxPositionDetail> Details() {
        std::vector<CZqxPositionDetail> out(trader->GetPositionDetailList(nullptr, 0));
        trader->GetPositionDetailList(out.data(), static_cast<unsigned>(out.size()));
        return out;
    }
    // The result points into the vector passed in, so keep that vector in a variable and don't use
    // the pointer after reassigning it. When the ID is missing, the failure is recorded and a
    // zeroed detail returned, which lets callers write -> without a null check.
    const CZqxPositionDetail* DetailOf(const std::vector<CZqxPositionDetail>& all,
                                       const char* tradeID) {
        for (const CZqxPositionDetail& d : all)
            if (std::strcmp(d.TradeID, tradeID) == 0) return &d;
        ADD_FAILURE() << "no detail " << tradeID;
        static CZqxPositionDetail none = {};
        return &none;
    }
    // "date:volume@open/position" of each position in chain order.
    std::vector<std::string> Book() {
        std::vector<std::string> out;
        for (const CZqxPosition& p : Positions()) {
            char text[128];
            // The direction character comes before the date: "01:3@3927/4000" is a long of
            // PositionDate 1 with 3 lots. The format %.4g keeps four significant digits, so
            // 3926.67 reads 3927 while 98.75 and 102.5 stay exact.
            std::snprintf(text, sizeof(text), "%c%d:%d@%.4g/%.4g%s", p.Direction, p.PositionDate,
                          p.Volume, p.OpenPrice, p.PositionPrice, p.CostDirty ? " dirty" : "");
            out.push_back(text);
        }
        return out;
    }
    std::vector<std::string> StopLog() { return trader->EventsStartingWith("Log|3009|"); }

    EBufferPool* pool = nullptr;
    std::unique_ptr<DealTrader> trader;
    CZqxOptions options;
    std::string root;
};

// SHFE keeps yesterday's and today's lots apart: opens go to today's record, a close takes only
// older lots, a close today only today's, each with FIFO details and both close profits.
TEST_F(Deal, ShfeDayLotByLot) {
    CZqxContract cu = Contract("SHFE", "cu2405", 10, 4000);
    // The open price is the average of the two details added below: (2 * 3900 + 3980) / 3 =
    // 3926.67. The position price is the settlement price 4000, since these lots were carried over
    // from yesterday.
    CZqxPositionEx old = Position(cu, '0', 1, 3, 3926.6666666666665, 4000);
    trader->AddPosition(&old);
    CZqxPositionDetailEx d1 = Detail(cu, '0', kYesterday, 2, 3900, "11");
    CZqxPositionDetailEx d2 = Detail(cu, '0', kYesterday, 1, 3980, "12");
    trader->AddPositionDetail(&d1);
    trader->AddPositionDetail(&d2);

    // There is no record for today yet, so this open creates one with PositionDate 2. The next one
    // joins it and averages to (4000 + 4010) / 2 = 4005.
    Fill(cu, Trade(cu, '0', '0', 1, 4000, "101"));
    EXPECT_EQ(Book(), (std::vector<std::string>{"01:3@3927/4000", "02:1@4000/4000"}));
    Fill(cu, Trade(cu, '0', '0', 1, 4010, "102"));
    EXPECT_EQ(Book(), (std::vector<std::string>{"01:3@3927/4000", "02:2@4005/4005"}));

    // Close today: the oldest of today's lots goes; what is left is the 4010 lot.
    Fill(cu, Trade(cu, '1', '2', 1, 4020, "103"));
    EXPECT_EQ(Book(), (std::vector<std::string>{"01:3@3927/4000", "02:1@4010/4010"}));
    std::vector<CZqxPositionDetail> details = Details();
    EXPECT_EQ(DetailOf(details, "101")->Volume, 0);
    // (4020 - 4000) * 10 = 200. A lot opened today is measured from its open price in both
    // profits, so the two agree.
    EXPECT_DOUBLE_EQ(DetailOf(details, "101")->CloseProfitByTrade, 200);
    EXPECT_DOUBLE_EQ(DetailOf(details, "101")->CloseProfitByDate, 200);
    EXPECT_EQ(DetailOf(details, "11")->Volume, 2);

    // Close: only yesterday's record and details; the cost is rebuilt from the 3980 lot.
    Fill(cu, Trade(cu, '1', '1', 2, 4030, "104"));
    EXPECT_EQ(Book(), (std::vector<std::string>{"01:1@3980/4000", "02:1@4010/4010"}));
    details = Details();
    EXPECT_EQ(DetailOf(details, "11")->Volume, 0);
    EXPECT_DOUBLE_EQ(DetailOf(details, "11")->CloseProfitByTrade, 2600);
    EXPECT_DOUBLE_EQ(DetailOf(details, "11")->CloseProfitByDate, 600);
    EXPECT_EQ(DetailOf(details, "102")->Volume, 1);

    // The last older lot: the record goes, today's stays.
    Fill(cu, Trade(cu, '1', '1', 1, 3990, "105"));
    EXPECT_EQ(Book(), (std::vector<std::string>{"02:1@4010/4010"}));
    details = Details();
    EXPECT_EQ(details.size(), 4u);  // emptied details stay until the next query
    EXPECT_DOUBLE_EQ(DetailOf(details, "12")->CloseProfitByTrade, 100);
    EXPECT_DOUBLE_EQ(DetailOf(details, "12")->CloseProfitByDate, -100);
    EXPECT_EQ(DetailOf(details, "102")->Volume, 1);

    // The account totals must equal the sum over the three closes: 2900 by trade and 700 by date.
    CZqxAccountSummary summary;
    trader->GetAccountSummary(&summary);
    EXPECT_DOUBLE_EQ(summary.CloseProfitByTrade, 200 + 2600 + 100);
    EXPECT_DOUBLE_EQ(summary.CloseProfitByDate, 200 + 600 - 100);
    EXPECT_TRUE(StopLog().empty());
}

TEST_F(Deal, ShfeTradeLargerThanItsRecordTouchesNoOtherRecord) {
    CZqxContract cu = Contract("SHFE", "cu2405", 10, 4000);
    CZqxPositionEx old = Position(cu, '0', 1, 3, 3900, 4000);
    CZqxPositionEx today = Position(cu, '0', 2, 2, 4000, 4000);
    trader->AddPosition(&old);
    trader->AddPosition(&today);
    // Three lots against a record of two: the record is emptied and removed, and the lot left over
    // isn't taken from yesterday's three.
    Fill(cu, Trade(cu, '1', '2', 3, 4010, "201"));
    EXPECT_EQ(Book(), (std::vector<std::string>{"01:3@3900/4000"}));
    Fill(cu, Trade(cu, '1', '1', 3, 4010, "202"));
    EXPECT_TRUE(Book().empty());
    // Nothing left to reduce: no record and no notification.
    trader->ClearEvents();
    // The events were cleared just before, so a notification found here could only come from this
    // fill.
    Fill(cu, Trade(cu, '1', '1', 1, 4010, "203"));
    EXPECT_TRUE(Book().empty());
    EXPECT_TRUE(trader->EventsStartingWith("OnAccountChanged").empty());
}

// Elsewhere one record holds all lots; details go FIFO (yesterday's first), while the record's
// price keeps the newest of today's opens.
TEST_F(Deal, OtherExchangeCloseTakesYesterdayFirst) {
    CZqxContract sr = Contract("CZCE", "SR405", 10, 100);
    CZqxPositionEx whole = Position(sr, '0', 0, 2, 95, 100);
    trader->AddPosition(&whole);
    CZqxPositionDetailEx y = Detail(sr, '0', kYesterday, 2, 95, "1");
    trader->AddPositionDetail(&y);
    // After the three opens the record holds 5 lots at an open price of 550 / 5 = 110 and a
    // position price of 560 / 5 = 112.
    Fill(sr, Trade(sr, '0', '0', 1, 110, "21"));
    Fill(sr, Trade(sr, '0', '0', 1, 120, "22"));
    Fill(sr, Trade(sr, '0', '0', 1, 130, "23"));
    ASSERT_EQ(Positions().size(), 1u);
    EXPECT_EQ(Positions()[0].Volume, 5);
    EXPECT_DOUBLE_EQ(Positions()[0].OpenPrice, (2 * 95 + 110 + 120 + 130) / 5.0);
    EXPECT_DOUBLE_EQ(Positions()[0].PositionPrice, (2 * 100 + 110 + 120 + 130) / 5.0);

    // The details lose yesterday's two lots and then the one at 110. The two lots left are no more
    // than today's three opens, so the record is priced from the newest two: (120 + 130) / 2 = 125
    // for both prices.
    Fill(sr, Trade(sr, '1', '1', 3, 140, "24"));
    EXPECT_EQ(Book(), (std::vector<std::string>{"00:2@125/125"}));
    std::vector<CZqxPositionDetail> details = Details();
    EXPECT_EQ(DetailOf(details, "1")->Volume, 0);
    EXPECT_DOUBLE_EQ(DetailOf(details, "1")->CloseProfitByTrade, (140 - 95) * 10 * 2);
    EXPECT_DOUBLE_EQ(DetailOf(details, "1")->CloseProfitByDate, (140 - 100) * 10 * 2);
    EXPECT_EQ(DetailOf(details, "21")->Volume, 0);
    // Lot 21 was opened today, so even by date it is measured from its own price: (140 - 110) * 10
    // = 300.
    EXPECT_DOUBLE_EQ(DetailOf(details, "21")->CloseProfitByDate, 300);
    EXPECT_EQ(DetailOf(details, "22")->Volume, 1);
    EXPECT_EQ(DetailOf(details, "23")->Volume, 1);

    Fill(sr, Trade(sr, '1', '1', 1, 150, "25"));
    EXPECT_EQ(Book(), (std::vector<std::string>{"00:1@130/130"}));
}

// A close that leaves older lots marks the cost dirty and rebuilds it from the details.
TEST_F(Deal, WholeRecordWithOlderLotsRebuildsItsCost) {
    CZqxContract sr = Contract("CZCE", "SR405", 10, 100);
    CZqxPositionEx whole = Position(sr, '0', 0, 4, 95, 100);
    trader->AddPosition(&whole);
    CZqxPositionDetailEx y = Detail(sr, '0', kYesterday, 4, 95, "1");
    trader->AddPositionDetail(&y);
    Fill(sr, Trade(sr, '0', '0', 1, 110, "31"));
    // Five lots less one leave four, but just one was opened today, so three older lots must be
    // priced too. That gives (3 * 95 + 110) / 4 = 98.75 and (3 * 100 + 110) / 4 = 102.5.
    Fill(sr, Trade(sr, '1', '1', 1, 120, "32"));
    ASSERT_EQ(Positions().size(), 1u);
    const CZqxPosition p = Positions()[0];
    EXPECT_EQ(p.Volume, 4);
    EXPECT_DOUBLE_EQ(p.OpenPrice, (3 * 95 + 110) / 4.0);
    EXPECT_DOUBLE_EQ(p.PositionPrice, (3 * 100 + 110) / 4.0);
    // A rebuild also moves the base prices to the new averages, and the next close starts from
    // them.
    EXPECT_DOUBLE_EQ(p.BaseOpenPrice, p.OpenPrice);
    EXPECT_DOUBLE_EQ(p.BasePositionPrice, p.PositionPrice);
    EXPECT_EQ(p.CostDirty, 0);

    // Details that do not add up leave the prices and the dirty mark alone.
    trader->ClearPositionDetail();
    Fill(sr, Trade(sr, '1', '1', 1, 120, "33"));
    // The three lots left count as two older ones at the base prices and today's one at 110: (2 *
    // 98.75 + 110) / 3 = 102.5 and (2 * 102.5 + 110) / 3 = 105. With no details to confirm these
    // figures, the dirty mark stays.
    EXPECT_EQ(Book(), (std::vector<std::string>{"00:3@102.5/105 dirty"}));
}

TEST_F(Deal, CloseProfitsOfOneLot) {
    struct Case {
        const char* name;
        const char* exchange;
        char side;  // of the detail
        int32_t openDate;
        char offset;
        double open, price;
        double byTrade, byDate;  // growth; 0 when the detail does not qualify
        int32_t left;
    };
    // With a multiple of 10 and a settlement price of 4000, the older short gives (3900 - 3950) *
    // 10 = -500 by trade but (4000 - 3950) * 10 = 500 by date. The last two rows hold a lot of the
    // wrong age for their offset, which must stay whole with no profit.
    const Case cases[] = {
        {"older long closed", "SHFE", '0', kYesterday, '1', 3900, 4010, 1100, 100, 0},
        {"today short closed below open", "CZCE", '1', kToday, '1', 4005, 4000, 50, 50, 0},
        {"today short closed today", "SHFE", '1', kToday, '2', 4005, 4000, 50, 50, 0},
        {"older short elsewhere", "CZCE", '1', kYesterday, '1', 3900, 3950, -500, 500, 0},
        {"SHFE close skips today's lots", "SHFE", '0', kToday, '1', 3900, 4010, 0, 0, 1},
        {"close today skips older lots", "CZCE", '0', kYesterday, '2', 3900, 4010, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One trader serves all the cases, so the detail of the previous case has to go or
        // Details() would return more than one.
        trader->ClearPositionDetail();
        CZqxContract con = Contract(c.exchange, "x1", 10, 4000);
        CZqxPositionDetailEx d = Detail(con, c.side, c.openDate, 1, c.open, "1");
        trader->AddPositionDetail(&d);
        // The closing trade takes the side opposite to the detail. No position record exists here:
        // details are reduced even when there is no record to shrink.
        Fill(con, Trade(con, c.side == '0' ? '1' : '0', c.offset, 1, c.price, "9"));
        ASSERT_EQ(Details().size(), 1u);
        const CZqxPositionDetail got = Details()[0];
        EXPECT_EQ(got.Volume, c.left);
        EXPECT_DOUBLE_EQ(got.CloseProfitByTrade, c.byTrade);
        EXPECT_DOUBLE_EQ(got.CloseProfitByDate, c.byDate);
    }
}

// A close walks the details oldest first, splitting the last one it reaches.
TEST_F(Deal, DetailsAreConsumedFirstInFirstOut) {
    CZqxContract sr = Contract("CZCE", "SR405", 1, 100);
    CZqxPositionDetailEx late = Detail(sr, '1', kToday, 2, 101, "7");
    CZqxPositionDetailEx early = Detail(sr, '1', kYesterday, 2, 99, "9");
    CZqxPositionDetailEx other = Detail(sr, '0', kYesterday, 5, 99, "3");  // the other side
    // Added newest first on purpose, and with IDs that would sort the other way round ("7" before
    // "9"), so only ordering by open date gives the expected result.
    trader->AddPositionDetail(&late);
    trader->AddPositionDetail(&early);
    trader->AddPositionDetail(&other);
    // The close walks the list in the order it finds, so details added out of order must be sorted
    // before the fill. Its 3 lots then take both of "9" and one of "7".
    trader->SortPositionDetails();
    Fill(sr, Trade(sr, '0', '1', 3, 100, "50"));
    const std::vector<CZqxPositionDetail> details = Details();
    EXPECT_EQ(DetailOf(details, "9")->Volume, 0);
    EXPECT_EQ(DetailOf(details, "7")->Volume, 1);
    EXPECT_EQ(DetailOf(details, "3")->Volume, 5);
    EXPECT_DOUBLE_EQ(DetailOf(details, "7")->CloseProfitByTrade, 1);  // (100 - 101) * -1
}

// Margins follow the lots: each changed detail is recomputed and the record sums its details.
TEST_F(Deal, MarginsFollowTheLots) {
    CZqxContract cu = Contract("SHFE", "cu2405", 10, 4000);
    CZqxTraderContract entry;
    std::memset(&entry, 0, sizeof(entry));
    Set(entry.ExchangeID, "SHFE");
    Set(entry.InstrumentID, "cu2405");
    entry.VolumeMultiple = 10;
    trader->AddContract(&entry);
    CZqxMarginRate rate;
    std::memset(&rate, 0, sizeof(rate));
    Set(rate.ExchangeID, "SHFE");
    Set(rate.InstrumentID, "cu2405");
    rate.HedgeFlag = '1';
    rate.LongByMoney = 0.1;
    ASSERT_EQ(trader->SetMarginRate(&rate), 1);
    // In thousandths, like the contract's field: 4000000 is 4000.
    trader->quote.PreSettlement = 4000000;  // older lots are margined at the settlement price

    CZqxPositionEx old = Position(cu, '0', 1, 2, 3900, 4000);
    trader->AddPosition(&old);
    CZqxPositionDetailEx d = Detail(cu, '0', kYesterday, 2, 3900, "11");
    trader->AddPositionDetail(&d);
    // From here the older record goes from 2 lots to 1 and today's from 2 to 1. The margins must
    // come out as 0.1 * 4000 * 10 = 4000 for the older lot, whose open price of 3900 plays no
    // part, and 0.1 * 4010 * 10 = 4010 for today's.
    Fill(cu, Trade(cu, '0', '0', 2, 4010, "101"));
    Fill(cu, Trade(cu, '1', '1', 1, 4020, "102"));
    Fill(cu, Trade(cu, '1', '2', 1, 4030, "103"));

    const std::vector<CZqxPosition> positions = Positions();
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_DOUBLE_EQ(positions[0].Margin, 0.1 * 4000 * 10 * 1);
    EXPECT_DOUBLE_EQ(positions[1].Margin, 0.1 * 4010 * 10 * 1);
    const std::vector<CZqxPositionDetail> details = Details();
    EXPECT_DOUBLE_EQ(DetailOf(details, "11")->Margin, 0.1 * 4000 * 10 * 1);
    EXPECT_DOUBLE_EQ(DetailOf(details, "101")->Margin, 0.1 * 4010 * 10 * 1);
}

TEST_F(Deal, OpeningTradeMakesTheRecordAndItsDetail) {
    CZqxContract cu = Contract("SHFE", "cu2405", 5, 4000);
    // A sell that opens makes a short, so the record reads "12": direction '1' and PositionDate 2.
    Fill(cu, Trade(cu, '1', '0', 2, 4100, "61"));
    EXPECT_EQ(Book(), (std::vector<std::string>{"12:2@4100/4100"}));
    ASSERT_EQ(Details().size(), 1u);
    EXPECT_EQ(Details()[0].OpenDate, kToday);
    EXPECT_EQ(Details()[0].Volume, 2);
    EXPECT_DOUBLE_EQ(Details()[0].OpenPrice, 4100);
    EXPECT_STREQ(Details()[0].TradeID, "61");
    EXPECT_EQ(trader->EventsStartingWith("OnAccountChanged").size(), 1u);

    CZqxContract if1 = Contract("CFFEX", "IF2401", 300, 3500);
    // CFFEX doesn't split lots by day, so its record gets PositionDate 0.
    Fill(if1, Trade(if1, '0', '0', 1, 3510, "62"));
    ASSERT_EQ(Positions().size(), 2u);
    EXPECT_STREQ(Positions()[0].ExchangeID, "CFFEX");  // sorted in
    EXPECT_EQ(Positions()[0].PositionDate, 0);
}

TEST_F(Deal, WithoutDetailCapabilityOnlyRecordsChange) {
    // Replaces the trader that SetUp built, this time with no capability bits.
    Make(0);
    CZqxContract sr = Contract("CZCE", "SR405", 10, 100);
    CZqxPositionEx whole = Position(sr, '0', 0, 4, 95, 100);
    trader->AddPosition(&whole);
    Fill(sr, Trade(sr, '0', '0', 1, 110, "1"));
    Fill(sr, Trade(sr, '1', '1', 1, 120, "2"));
    EXPECT_TRUE(Details().empty());
    // The cost is left to rebuild once details are there.
    EXPECT_EQ(Book(), (std::vector<std::string>{"00:4@98.75/102.5 dirty"}));
}

TEST_F(Deal, NullContractChangesNothing) {
    CZqxContract cu = Contract("SHFE", "cu2405", 10, 4000);
    CZqxTrade t = Trade(cu, '0', '0', 1, 4000, "1");
    // The call must return before it touches a record, a detail or the event list.
    trader->UpdatePositionOnOrderDeal(nullptr, &t);
    EXPECT_TRUE(Positions().empty());
    EXPECT_TRUE(Details().empty());
    EXPECT_TRUE(trader->Events().empty());
}

TEST_F(Deal, CalcTodayOpenSkipsWhatIsGone) {
    CZqxContract cu = Contract("SHFE", "cu2405", 10, 4000);
    struct Case {
        const char* name;
        int todayPart;
        int32_t closedToday;  // lots of a close-today trade in the list
        int32_t held;         // the position's lots (whole record)
        int volume;
        double price;
    };
    // Opens in list order: 2 at 100, 1 at 110, 3 at 120.
    const Case cases[] = {
        {"nothing closed", 1, 0, 0, 6, (200 + 110 + 360) / 6.0},
        {"part of the first open", 1, 1, 0, 5, (100 + 110 + 360) / 5.0},
        {"first two opens", 1, 3, 0, 3, 120},
        {"into the last", 1, 5, 0, 1, 120},
        {"all gone falls back to all", 1, 6, 0, 6, (200 + 110 + 360) / 6.0},
        {"whole record holds 4", 0, 0, 4, 4, (110 + 360) / 4.0},
        {"whole record holds more", 0, 0, 9, 6, (200 + 110 + 360) / 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trader->ClearTrade();
        // The sell of 7 at 90 opens the other side. Counting it would shift both volume and price
        // in each case.
        CZqxTrade opens[] = {Trade(cu, '0', '0', 2, 100, "1"), Trade(cu, '1', '0', 7, 90, "2"),
                             Trade(cu, '0', '0', 1, 110, "3"), Trade(cu, '0', '0', 3, 120, "4")};
        for (CZqxTrade& t : opens)
            trader->AddTrade(&t);
        CZqxTrade closed = Trade(cu, '1', '2', c.closedToday, 130, "5");
        trader->AddTrade(&closed);
        CZqxPositionEx pos = Position(cu, '0', c.todayPart ? 2 : 0, c.held, 0, 0);
        // Starting at -1 shows that the call writes its results, also when they are 0.
        int volume = -1;
        double price = -1;
        trader->CalcTodayOpen("SHFE", "cu2405", '0', '1', c.todayPart, &pos, &volume, &price);
        EXPECT_EQ(volume, c.volume);
        EXPECT_DOUBLE_EQ(price, c.price);
    }
    int volume = -1;
    double price = -1;
    // '2' is neither side, so nothing matches. Both outputs are still set to 0, and a null
    // position is accepted.
    trader->CalcTodayOpen("SHFE", "cu2405", '2', '1', 1, nullptr, &volume, &price);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(price, 0);
    volume = -1;
    // "cu240" is just the beginning of the traded instrument's name: the match has to be on the
    // whole name.
    trader->CalcTodayOpen("SHFE", "cu240", '0', '1', 1, nullptr, &volume, &price);
    EXPECT_EQ(volume, 0);
}

TEST_F(Deal, CalcPositionSplitsOldAndToday) {
    CZqxContract cu = Contract("SHFE", "cu2405", 10, 4000);
    CZqxPositionEx old = Position(cu, '0', 1, 3, 3900, 4000);
    old.FrozenVolume = 1;
    CZqxPositionEx today = Position(cu, '0', 2, 2, 4000, 4000);
    CZqxPositionEx shortSide = Position(cu, '1', 2, 7, 4000, 4000);
    trader->AddPosition(&old);
    trader->AddPosition(&today);
    trader->AddPosition(&shortSide);
    int v[4] = {-1, -1, -1, -1};
    // The older record counts 3 lots, 2 of them free after the frozen one; today's counts 2, both
    // free. The seven short lots stay out.
    trader->CalcPosition("SHFE", "cu2405", '0', '1', &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{3, 2, 2, 2}));
    // No record has hedge flag '3'. The earlier results must be overwritten with zeros rather than
    // left standing.
    trader->CalcPosition("SHFE", "cu2405", '0', '3', &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{0, 0, 0, 0}));
}

// ---- Stop log and the stop entry of an opening trade

TEST_F(Deal, StopLogOfOpeningTrades) {
    struct Case {
        const char* name;
        int32_t stopKey;     // into the "stop" section below
        uint32_t lossTicks;  // the contract's, for the trade's side
        uint32_t takeTicks;
        uint32_t otherSideTicks;
        const char* log;  // NULL: none
    };
    // An order's own settings are looked up first, then the contract's distances for the side of
    // the trade. A stop-loss or a take-profit distance is enough on its own.
    const Case cases[] = {
        {"order settings", 1, 0, 0, 0, kZqxTextStopEventOrderSettings},
        {"order settings win over distances", 1, 5, 0, 0, kZqxTextStopEventOrderSettings},
        {"stop-loss distance", 0, 5, 0, 0, kZqxTextStopEventAutomatic},
        {"take-profit distance", 0, 0, 8, 0, kZqxTextStopEventAutomatic},
        {"one comma is no setting", 2, 0, 0, 0, nullptr},
        {"one comma, distance", 2, 5, 0, 0, kZqxTextStopEventAutomatic},
        {"only the other side", 0, 0, 0, 5, nullptr},
        {"neither", 0, 0, 0, 0, nullptr},
    };
    // Key 2 has one comma and so lacks the third value. It is treated as if the order had no
    // settings, which lets a distance still apply.
    StopSection("1=3900,5,4100\r\n2=3500,0\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the first fill of a later case would join the record left over from the one
        // before, and the path that creates a record would go untested.
        trader->ClearPosition();
        trader->ClearEvents();
        CZqxContract cu = Contract("CZCE", "SR405", 10, 4000);
        // Index 0 holds the distances for buys and index 1 those for sells.
        cu.StopLossTicks[1] = c.lossTicks;  // a sell trade
        cu.TakeProfitTicks[1] = c.takeTicks;
        cu.StopLossTicks[0] = c.otherSideTicks;
        Fill(cu, Trade(cu, '1', '0', 1, 4000, "1", c.stopKey));  // creates the record
        Fill(cu, Trade(cu, '1', '0', 1, 4000, "2", c.stopKey));  // adds to it
        Fill(cu, Trade(cu, '0', '1', 1, 4000, "3", c.stopKey));  // a close logs nothing
        if (c.log)
            EXPECT_EQ(StopLog(), (std::vector<std::string>(2, std::string("Log|3009|") + c.log)));
        else
            EXPECT_TRUE(StopLog().empty());
    }
}

TEST(DealStopEntry, ComposedFromSettingsOrDistances) {
    struct Case {
        const char* name;
        char direction;
        bool settings;
        zqx::CTradeStop stop;
        uint32_t loss, take, trail;
        bool live;
        double stopLoss, trailing, takeProfit, ref;
    };
    // Distances count ticks from the trade price of 4000, here with a tick of 1. A buy puts its
    // stop-loss 10 below at 3990 and its take-profit 20 above at 4020; a sell mirrors both. Order
    // settings are prices already, so the 9s in the first row are ignored. A trailing distance is
    // dropped without a stop-loss and is no source by itself.
    const Case cases[] = {
        {"order settings", '0', true, {3900, 5, 4100}, 9, 9, 9, true, 3900, 5, 4100, 4000},
        {"trailing needs a stop-loss", '0', true, {0, 5, 4100}, 0, 0, 0, true, 0, 0, 4100, 4000},
        {"buy distances", '0', false, {}, 10, 20, 3, true, 3990, 3, 4020, 4000},
        {"sell distances", '1', false, {}, 10, 20, 3, true, 4010, 3, 3980, 4000},
        {"stop-loss distance alone", '0', false, {}, 10, 0, 0, true, 3990, 0, 0, 4000},
        {"take-profit distance alone", '1', false, {}, 0, 20, 3, true, 0, 0, 3980, 0},
        {"no source", '0', false, {}, 0, 0, 7, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZqxContract con = Contract("SHFE", "cu2405", 10, 4000);
        con.PriceTick = 1;
        const int side = c.direction == '0' ? 0 : 1;
        con.StopLossTicks[side] = c.loss;
        con.TakeProfitTicks[side] = c.take;
        con.TrailingTicks[side] = c.trail;
        CZqxTrade t = Trade(con, c.direction, '0', 3, 4000, "1");
        CZqxStopEntry e;
        EXPECT_EQ(zqx::ComposeDealStopEntry(con, t, c.settings ? &c.stop : nullptr, 20240110, &e),
                  c.live);
        // The entry is not filled in beforehand, so its fields may be read only when the call
        // reported one.
        if (!c.live) continue;
        EXPECT_EQ(e.Volume, 3);
        EXPECT_EQ(e.ValidDate, 20240110);
        EXPECT_DOUBLE_EQ(e.StopLossPrice, c.stopLoss);
        EXPECT_DOUBLE_EQ(e.TrailDistance, c.trailing);
        EXPECT_DOUBLE_EQ(e.TakeProfitPrice, c.takeProfit);
        EXPECT_DOUBLE_EQ(e.RefPrice, c.ref);
        EXPECT_EQ(e.Next, nullptr);
    }
}

// The today record of an SHFE contract shares its yesterday record's settings; the new entry
// joins them.
class DealStops : public Deal {
protected:
    // An SHFE yesterday record of 3 long lots whose settings hold one entry: 3 lots at 3800.
    CZqxContract SetUpYesterday() {
        StopSection("4=3900,5,4100\r\n");
        // This date has to reach the ValidDate of the entry that a later fill attaches.
        options.StopValidDate = 20240112;
        CZqxContract cu = Contract("SHFE", "cu2405", 10, 4000);
        CZqxPositionEx old = Position(cu, '0', 1, 3, 3900, 4000);
        trader->AddPosition(&old);
        // The position chain and its stop settings are changed by hand below, so the query lock is
        // held until the function returns.
        CAutoLock lock(trader->GetQueryLock());
        CZqxStopSettings* s = static_cast<CZqxStopSettings*>(trader->Alloc());
        CZqxStopEntry* first = static_cast<CZqxStopEntry*>(trader->Alloc());
        std::memset(first, 0, sizeof(*first));
        first->Volume = 3;
        first->StopLossPrice = 3800;
        s->FirstEntry = first;
        // The count is the number of records pointing at the settings, and so far there is just
        // yesterday's.
        s->RefCount = 1;
        trader->GetPositions()->StopSettings = s;
        return cu;
    }
    // "volume@stop-loss" of each entry of the first record, in list order.
    std::vector<std::string> Entries() {
        // Needs a first record that has stop settings, since neither pointer is checked. It takes
        // the query lock itself, and the tests call it before taking that lock on their own.
        std::vector<std::string> out;
        CAutoLock lock(trader->GetQueryLock());
        for (const CZqxStopEntry* e = trader->GetPositions()->StopSettings->FirstEntry; e;
             e = e->Next)
            out.push_back(std::to_string(e->Volume) + "@" + std::to_string(int(e->StopLossPrice)));
        return out;
    }
};

TEST_F(DealStops, NewRecordSharesStopSettingsAndGetsTheEntry) {
    CZqxContract cu = SetUpYesterday();
    // Key 4 names the settings 3900,5,4100. The fill creates today's record, links it to
    // yesterday's settings and puts the new entry of 2 lots into the shared list.
    Fill(cu, Trade(cu, '0', '0', 2, 4000, "1", 4));
    // A long position's entries are kept highest stop-loss first.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"2@3900", "3@3800"}));
    CAutoLock lock(trader->GetQueryLock());
    CZqxPositionEx* yesterday = trader->GetPositions();
    ASSERT_NE(yesterday->Next, nullptr);
    CZqxPositionEx* today = yesterday->Next;
    EXPECT_EQ(today->PositionDate, 2);
    ASSERT_EQ(today->StopSettings, yesterday->StopSettings);
    // One reference for each of the two records.
    EXPECT_EQ(today->StopSettings->RefCount, 2);
    const CZqxStopEntry* second = today->StopSettings->FirstEntry;
    ASSERT_NE(second, nullptr);
    // The new entry is first in the list, because its stop-loss of 3900 is above the 3800 of the
    // old one.
    EXPECT_EQ(second->Volume, 2);
    EXPECT_DOUBLE_EQ(second->StopLossPrice, 3900);
    EXPECT_DOUBLE_EQ(second->TrailDistance, 5);
    EXPECT_DOUBLE_EQ(second->TakeProfitPrice, 4100);
    EXPECT_DOUBLE_EQ(second->RefPrice, 4000);
    EXPECT_EQ(second->ValidDate, 20240112);

    // Saved in the position's stop file (magic and two 56-byte records) and listed to the host.
    std::error_code ec;
    // 8 + 2 * 56 = 120 bytes. Both entries must be in the one file, the old as well as the new.
    EXPECT_EQ(std::filesystem::file_size(root + "/hsf_10086/stop/SHFE_cu240501.sto", ec),
              8u + 2 * 56);
    EXPECT_EQ(trader->EventsStartingWith("Log|3006|cu2405|0|1|").size(), 2u);
}

// Entries may cover more lots than are held after a close; the next attached entry orders the
// list before the trimming, so the highest stop-loss gives up the excess first.
TEST_F(DealStops, AttachedEntryIsOrderedBeforeTheTrimming) {
    CZqxContract cu = SetUpYesterday();
    // One lot is left, yet the entry still covers three: a close by itself trims nothing.
    Fill(cu, Trade(cu, '1', '1', 2, 4000, "c1"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"3@3800"}));
    // Now 1 + 2 = 3 lots are held while the entries cover 2 + 3 = 5. The excess of 2 uses up the
    // new entry at 3900 and leaves 3 at 3800. Trimming the old entry first would leave 2 at 3900
    // and 1 at 3800 instead.
    Fill(cu, Trade(cu, '0', '0', 2, 4000, "o2", 4));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"3@3800"}));
}

TEST_F(Deal, NewRecordWithoutSettingsGetsItsOwnObject) {
    CZqxContract cu = Contract("CZCE", "SR405", 10, 4000);
    cu.StopLossTicks[0] = 10;
    // With no yesterday record to share with, the settings object is new and has one reference.
    // Its stop-loss is 10 ticks of 1 below the trade price: 5000 - 10 = 4990.
    Fill(cu, Trade(cu, '0', '0', 2, 5000, "1"));
    CAutoLock lock(trader->GetQueryLock());
    CZqxPositionEx* p = trader->GetPositions();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->StopSettings, nullptr);
    EXPECT_EQ(p->StopSettings->RefCount, 1);
    ASSERT_NE(p->StopSettings->FirstEntry, nullptr);
    EXPECT_DOUBLE_EQ(p->StopSettings->FirstEntry->StopLossPrice, 4990);
    EXPECT_EQ(p->StopSettings->FirstEntry->Next, nullptr);
}

// Page allocation fails while this lives.
struct NoNewSlabs {
    // 0 makes the very next page allocation fail, so a pool can hand out just the blocks it
    // already has; -1 ends this. The destructor restores it even when an assertion leaves the test
    // early.
    NoNewSlabs() { ZqxTestFailPageAllocAfter(0); }
    ~NoNewSlabs() { ZqxTestFailPageAllocAfter(-1); }
};

TEST(DealPool, NoBlockForTheRecordGivesTheSharedReferenceBack) {
    // One lane of three blocks: yesterday's record, its settings and one detail.
    EBufferPool* tiny = ZqxCreatePool(kZqxDefaultBlockSize, 3, kZqxDefaultAlignment, 1);
    ASSERT_NE(tiny, nullptr);
    {
        // Made after the pool, which needs its own pages first, and before the trader, so that the
        // limit still holds while the trader is destroyed.
        NoNewSlabs noSlabs;
        DealTrader trader(tiny, kDetails);
        CZqxContract cu = Contract("SHFE", "cu2405", 10, 4000);
        CZqxPositionEx old = Position(cu, '0', 1, 3, 3900, 4000);
        CZqxStopSettings* s = static_cast<CZqxStopSettings*>(trader.Alloc());
        ASSERT_NE(s, nullptr);
        s->FirstEntry = nullptr;
        // This one reference belongs to yesterday's record, which gets the pointer through
        // AddPosition below.
        s->RefCount = 1;
        old.StopSettings = s;
        ASSERT_NE(trader.AddPosition(&old), nullptr);
        CZqxTrade t = Trade(cu, '0', '0', 1, 4000, "1");
        trader.AddTrade(&t);
        trader.UpdatePositionOnOrderDeal(&cu, &t);  // the detail takes the last block
        EXPECT_EQ(trader.GetPositionDetailList(nullptr, 0), 1u);
        // The detail is stored but today's record finds no block, so yesterday's stays the only
        // one.
        EXPECT_EQ(trader.GetPositionList(nullptr, 0), 1u);
        // Today's record would have raised the count to 2. If that reference were kept although
        // the record was not made, the settings could not be released with the last real record.
        EXPECT_EQ(s->RefCount, 1);
        EXPECT_TRUE(trader.EventsStartingWith("OnOutOfMemory").empty());
        // Closing here, with the trader's scope ending right after, returns its blocks before the
        // pool they belong to is destroyed.
        trader.Close();
    }
    ZqxDestroyPool(tiny);
}

}  // namespace
