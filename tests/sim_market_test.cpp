// The trading simulator driven directly with request lines and a recording outlet: answer
// layouts, matching across steps, cancels, the SHFE today/yesterday rules, market orders, the
// money figures of a worked example and refused requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "market_lines.h"
#include "sim_login.h"
#include "sim_market.h"

namespace {

using zqxsim::CSimMarket;
using zqxsim::SimAccountSnapshot;
using zqxsim::SimMarketConfig;
using zqxsim::SimPositionRecord;

// Stands in for the network: it keeps every message the market sends, in order, for the tests to
// read back. The mutex is needed because the threaded test lets steps and requests send at the
// same time.
class RecordingOutlet : public zqxsim::SimOutlet {
public:
    struct Message {
        int connection;
        std::vector<std::string> lines;
    };
    bool Send(int connection, const std::vector<std::string>& lines) override {
        std::lock_guard<std::mutex> guard(mutex);
        messages.push_back({connection, lines});
        // The message is recorded before the failure is reported. A dead connection with no
        // recorded lines therefore means that the market did not try to send to it.
        return dead.count(connection) == 0;
    }
    // Joins the lines of the messages from index first onwards. Callers note the number of
    // messages before an action to get just what that action caused. A negative connection stands
    // for no filter.
    std::vector<std::string> LinesSince(size_t first, int connection = -1) const {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<std::string> lines;
        for (size_t i = first; i < messages.size(); ++i) {
            if (connection >= 0 && messages[i].connection != connection) continue;
            lines.insert(lines.end(), messages[i].lines.begin(), messages[i].lines.end());
        }
        return lines;
    }

    // Mutable so that the const LinesSince can lock it.
    mutable std::mutex mutex;
    std::vector<Message> messages;
    std::set<int> dead;
};

// Fields count from 1, as in the layouts noted in the comments of this file. A field beyond the
// end gives "", the same as an empty one, so a check against "" can't tell them apart.
std::string F(const std::string& line, int n) {
    const std::vector<std::string> fields = zqxsim::SplitFields(line);
    return n >= 1 && static_cast<size_t>(n) <= fields.size() ? fields[static_cast<size_t>(n - 1)]
                                                             : "";
}

// Splits a raw line into the request the market handles. Lines that are too short, or whose number
// is not numeric, give 0 for the number or code. That is why some answers to bad lines below begin
// with "A|0|0|" or carry request number 0.
zqxsim::SimRequest Request(int connection, const std::string& line) {
    zqxsim::SimRequest r;
    r.connection = connection;
    r.line = line;
    r.fields = zqxsim::SplitFields(line);
    r.requestNo = r.fields.size() >= 3 ? std::atoi(r.fields[2].c_str()) : 0;
    r.code = r.fields.size() >= 4 ? std::atoi(r.fields[3].c_str()) : 0;
    return r;
}

constexpr char kAccount[] = "10001";

// Holds the configuration, the market built from it and the outlet that records its answers. A
// test first changes the configuration, then calls Start, and only then uses Ask, Raw, Insert,
// Step or Snap, which all need the market to exist.
class SimMarketTest : public ::testing::Test {
protected:
    void SetUp() override {
        config = zqxsim::SimDefaultMarketConfig();
        // Without quotes, the lines a step returns are order and trade notices only, so tests can
        // compare their number exactly.
        config.quoteNotices = false;
        for (zqxsim::SimContractSpec& c : config.contracts)
            c.maxStepTicks = 0;  // flat paths: tests set prices themselves
        // Account() hands out entry 0, so the tests rely on this account being the first in the
        // list.
        config.accounts.push_back(zqxsim::SimDefaultAccount(kAccount, "pw"));
    }
    zqxsim::SimMarketAccount& Account() { return config.accounts[0]; }
    void Start() { market = std::make_unique<CSimMarket>(config); }

    // Sends "R|mac|<n>|<code>|||10001|pw|<tail>" and returns every line sent while handling it.
    std::vector<std::string> Ask(int code, const std::string& tail = "", int connection = 1) {
        // The message count taken here marks where the answer begins. The request number is raised
        // for each call and starts at 1, which is where the literal numbers in expected answers
        // come from. Insert goes through here too and uses up a number, while Raw does not.
        const size_t first = out.messages.size();
        market->Handle(
            Request(connection, "R|00-11-22-33-44-55|" + std::to_string(++requestNo) + "|" +
                                    std::to_string(code) + "|||" + kAccount + "|pw|" + tail),
            out);
        return out.LinesSince(first);
    }
    std::vector<std::string> Raw(const std::string& line) {
        const size_t first = out.messages.size();
        market->Handle(Request(1, line), out);
        return out.LinesSince(first);
    }
    std::vector<std::string> Step() {
        const size_t first = out.messages.size();
        market->Step(out);
        return out.LinesSince(first);
    }
    // "exchange|instrument|direction|offset|hedge|volume|price|"
    std::vector<std::string> Insert(const std::string& order) { return Ask(6021, order + "|||||"); }
    SimAccountSnapshot Snap() {
        SimAccountSnapshot s;
        // EXPECT is used because the ASSERT macros return without a value and can't stand in a
        // function that returns a snapshot.
        EXPECT_TRUE(market->Snapshot(kAccount, &s));
        return s;
    }
    // The pointer leads into the snapshot passed in, so the snapshot has to stay alive and
    // unchanged while it is used. In these tests date 1 is the SHFE record for yesterday's lots, 2
    // the one for today's, and 0 the single record of the other boards. Null means that there is
    // no such record.
    static const SimPositionRecord* Find(const SimAccountSnapshot& s, const std::string& instrument,
                                         char direction, int date) {
        for (const SimPositionRecord& p : s.positions) {
            if (p.instrument == instrument && p.direction == direction && p.positionDate == date)
                return &p;
        }
        return nullptr;
    }

    SimMarketConfig config;
    std::unique_ptr<CSimMarket> market;
    RecordingOutlet out;
    int requestNo = 0;
};

// Order notice "N|O|account|": 4 OrderID, 12 VolumeTotal, 13 VolumeTraded, 14 OrderStatus.
// Trade notice "N|T|account|": 10 OffsetFlag, 12 Price, 13 Volume, 16 commission.

TEST_F(SimMarketTest, QueryAnswersArePLinesThenACountedALine) {
    // Gives the position query one record, and the transfer below does the same for the bank
    // query. Both are added before Start so that the market begins with them.
    Account().yesterday.push_back({"SHFE", "rb2505", '0', '1', 3, 3480, 0});
    Account().transfers.push_back({0, "08:30:00", "B01", '1', 5000});
    Start();
    Insert("SHFE|rb2505|1|0|1|1|3600|");  // rests: nothing trades
    // Each row names a query, its tail, how many records must come back and how many bars each
    // record line has. The order query appears twice, because the filter "nope|" must match
    // nothing. The tail "CZCE|" likewise cuts the four contracts of 6103 down to one.
    struct Case {
        int code;
        std::string tail;
        size_t records;
        size_t fieldsPerRecord;  // of a "P" line, each ended by a bar
    } cases[] = {
        {6013, "", 0, 0},       {6053, "0|0|", 0, 0}, {6014, "", 1, 19}, {6019, "", 1, 27},
        {6019, "nope|", 0, 0},  {6040, "", 4, 7},     {4005, "", 1, 10}, {6103, "", 4, 34},
        {6103, "CZCE|", 1, 34}, {6106, "", 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.tail);
        const std::vector<std::string> lines = Ask(c.code, c.tail);
        // One line per record and the closing "A" line, which is sent even when there are no
        // records and then carries the count 0.
        ASSERT_EQ(lines.size(), c.records + 1);
        const std::string no = std::to_string(requestNo);
        for (size_t i = 0; i < c.records; ++i) {
            EXPECT_EQ(lines[i].rfind("P|" + std::to_string(c.code) + "|" + no + "|Y|", 0), 0u)
                << lines[i];
            EXPECT_EQ(static_cast<size_t>(std::count(lines[i].begin(), lines[i].end(), '|')),
                      c.fieldsPerRecord)
                << lines[i];
        }
        EXPECT_EQ(lines.back(), "A|" + std::to_string(c.code) + "|" + no + "|Y|" +
                                    std::to_string(c.records) + "|");
    }
    const std::vector<std::string> account = Ask(6012);
    // The account query is the exception to the pattern: its figures stand in the "A" line itself,
    // with no "P" line before it.
    ASSERT_EQ(account.size(), 1u);
    EXPECT_EQ(F(account[0], 1), "A");
    EXPECT_EQ(F(account[0], 5), "1000000");  // pre-balance
    EXPECT_EQ(F(account[0], 17), "5000");    // deposit
    EXPECT_EQ(F(account[0], 19), "20250102");
    // The yesterday record: long, speculation, date 1, 3 lots, none frozen, open price 3480,
    // position price 3500 (the settlement), margin 0.1 x 3500 x 10 x 3.
    const std::string position = Ask(6014)[0];
    EXPECT_EQ(
        position.rfind(
            "P|6014|" + std::to_string(requestNo) + "|Y|SHFE|rb2505|0|1|1|3|0|3480|3500|10500|", 0),
        0u)
        << position;
}

TEST_F(SimMarketTest, LongAnswersAreSplitIntoMessagesThatFitAFrame) {
    Start();
    // Forty buy orders far below the market, so they all rest and give the order query enough
    // records to outgrow one message.
    for (int i = 0; i < 40; ++i)
        Insert("SHFE|rb2505|0|0|1|1|3400|");
    const size_t first = out.messages.size();
    Ask(6019);
    ASSERT_GT(out.messages.size() - first, 1u);
    size_t records = 0;
    for (size_t m = first; m < out.messages.size(); ++m) {
        size_t bytes = 0;
        for (const std::string& line : out.messages[m].lines) {
            // Each line is counted with one byte more than its text, so the limit is checked with
            // a separator per line included.
            bytes += line.size() + 1;
            records += line[0] == 'P';
        }
        EXPECT_LE(bytes, zqxsim::kSimMessageLimit);
    }
    EXPECT_EQ(records, 40u);
    // The closing line comes once, at the end of the last message, and its count covers the
    // records of all the messages.
    EXPECT_EQ(out.messages.back().lines.back(), "A|6019|" + std::to_string(requestNo) + "|Y|40|");
}

TEST_F(SimMarketTest, InsertFillsPartlyThenFullyAcrossSteps) {
    Start();  // rb2505 at 3500, two lots per step
    std::vector<std::string> lines = Insert("SHFE|rb2505|0|0|1|5|3501|");
    // The order is matched as soon as it is inserted. The lines are the answer, the notice of the
    // accepted order with nothing traded, the notice after the first two lots, and the trade.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "A|6021|1|Y|00000001|000000000001|09:00:00|");
    EXPECT_EQ(lines[1].rfind("N|O|10001|00000001|SHFE|rb2505|0|0|1|0|3501|5|0|1|", 0), 0u)
        << lines[1];
    EXPECT_EQ(F(lines[2], 13), "2");
    EXPECT_EQ(F(lines[2], 14), "2");
    EXPECT_EQ(F(lines[3], 1) + F(lines[3], 2), "NT");
    EXPECT_EQ(F(lines[3], 12), "3500");  // at the market's price, not the limit
    EXPECT_EQ(F(lines[3], 13), "2");

    lines = Step();
    ASSERT_EQ(lines.size(), 2u);
    // Two fields joined for one comparison: 4 lots traded so far and status 2, partly filled. The
    // next step gives "53", meaning 5 lots traded and status 3, fully filled.
    EXPECT_EQ(F(lines[0], 13) + F(lines[0], 14), "42");
    lines = Step();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(F(lines[0], 13) + F(lines[0], 14), "53");
    // The last trade covers what was left of the order, 5 - 2 - 2 = 1, and not the two lots the
    // step offers.
    EXPECT_EQ(F(lines[1], 13), "1");
    // The market's clock moved one second per step: the insert was at 09:00:00 and this is the
    // second step after it.
    EXPECT_EQ(F(lines[1], 14), "09:00:02");
    EXPECT_TRUE(Step().empty());

    const SimAccountSnapshot s = Snap();
    ASSERT_EQ(s.trades.size(), 3u);
    const SimPositionRecord* today = Find(s, "rb2505", '0', 2);
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->volume, 5);
    EXPECT_EQ(today->todayVolume, 5);
}

TEST_F(SimMarketTest, CancelStopsTheRestAndAFinalOrderCannotBeCancelled) {
    Start();
    Insert("SHFE|rb2505|0|0|1|5|3500|");  // 2 of 5 trade at once
    // The tail names the order number first and the cancel key number second. Here both are given.
    std::vector<std::string> lines = Ask(6022, "00000001|1||SHFE|||");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "A|6022|2|Y|00000001|");
    // Traded volume 2 and status 4: the two lots that had traded stay traded, and only the
    // remaining three are cancelled.
    EXPECT_EQ(F(lines[1], 13) + F(lines[1], 14), "24");
    EXPECT_TRUE(Step().empty());
    // The money held back for the three open lots is released by the cancel.
    EXPECT_EQ(Snap().funds.frozenCash, 0);

    lines = Ask(6022, "00000001|1||SHFE|||");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("A|6022|3|N|29|", 0), 0u);
    // By the cancel key number when the order number is not known.
    Insert("SHFE|rb2505|0|0|1|1|3400|");
    // The order number is left empty, so the key 2 has to find the order. It is the second order
    // of the session and was sent as request 4, so the key counts orders and not requests.
    EXPECT_EQ(Ask(6022, "|2||SHFE|||")[0], "A|6022|5|Y|00000002|");
}

TEST_F(SimMarketTest, ShfeClosesTodayOrYesterdayLotsAndOtherBoardsCloseOldestFirst) {
    Account().yesterday.push_back({"SHFE", "rb2505", '0', '1', 3, 3480, 0});
    Account().yesterday.push_back({"CZCE", "SR505", '0', '1', 1, 5790, 0});
    // Ten lots per step let every order of this test trade completely when it is inserted, so the
    // closes take effect without a call to Step.
    for (zqxsim::SimContractSpec& c : config.contracts)
        c.lotsPerStep = 10;
    Start();
    Insert("SHFE|rb2505|0|0|1|2|3500|");  // today: 2 long at 3500
    // The price moves after the opening at 3500, so the closes below make a profit that can be
    // told apart by lot.
    market->SetPrice("SHFE", "rb2505", 3510);

    // The position now has three old lots and two of today. SHFE keeps them apart, so each offset
    // may draw only on its own lots, and asking for one more than they hold is refused.
    struct Case {
        std::string order;
        int32_t errorNo;  // 0: accepted and traded
    } refusals[] = {
        {"SHFE|rb2505|1|2|1|3|3510|", 27},  // close today: only 2 today's lots
        {"SHFE|rb2505|1|1|1|4|3510|", 27},  // close: only 3 old lots, though 5 are held
    };
    for (const Case& c : refusals)
        EXPECT_EQ(F(Insert(c.order)[0], 5), std::to_string(c.errorNo)) << c.order;

    std::vector<std::string> lines = Insert("SHFE|rb2505|1|2|1|1|3510|");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(F(lines[3], 10), "2");
    EXPECT_EQ(F(lines[3], 16), "7.02");  // 3510 x 10 x 0.0002
    SimAccountSnapshot s = Snap();
    EXPECT_EQ(Find(s, "rb2505", '0', 2)->volume, 1);
    EXPECT_EQ(Find(s, "rb2505", '0', 1)->volume, 3);
    // One lot opened today gains (3510 - 3500) x 10 = 100. For a lot of today the two ways of
    // counting agree, since both start from its open price.
    EXPECT_DOUBLE_EQ(s.funds.closeProfitByTrade, 100);
    EXPECT_DOUBLE_EQ(s.funds.closeProfitByDate, 100);

    lines = Insert("SHFE|rb2505|1|1|1|3|3510|");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(F(lines[3], 10), "1");
    EXPECT_EQ(F(lines[3], 16), "10.53");  // 3510 x 10 x 0.0001 x 3
    s = Snap();
    // A record whose last lot is closed disappears from the snapshot and is not kept with volume
    // 0.
    EXPECT_EQ(Find(s, "rb2505", '0', 1), nullptr);
    EXPECT_EQ(Find(s, "rb2505", '0', 2)->volume, 1);
    // Old lots: from the open price 3480 by trade, from the settlement 3500 by date.
    EXPECT_DOUBLE_EQ(s.funds.closeProfitByTrade, 100 + 900);
    // Three old lots add (3510 - 3480) x 10 x 3 = 900 by trade, but only (3510 - 3500) x 10 x 3 =
    // 300 by date. The difference is the gain up to the settlement.
    EXPECT_DOUBLE_EQ(s.funds.closeProfitByDate, 100 + 300);

    // CZCE: one record; a close today is a plain close there and takes the oldest lot.
    Insert("CZCE|SR505|0|0|1|1|5800|");
    lines = Insert("CZCE|SR505|1|2|1|1|5800|");
    ASSERT_EQ(lines.size(), 4u);
    // The order asked for offset 2, but the trade reports 1, the plain close. The checks below
    // show which lot went: the one left is today's, and no old one remains.
    EXPECT_EQ(F(lines[3], 10), "1");
    s = Snap();
    const SimPositionRecord* sugar = Find(s, "SR505", '0', 0);
    ASSERT_NE(sugar, nullptr);
    EXPECT_EQ(sugar->volume, 1);
    EXPECT_EQ(sugar->todayVolume, 1);
    EXPECT_EQ(sugar->yesterdayVolume, 0);
}

TEST_F(SimMarketTest, WorkingCloseOrdersAndTodaysSharesAreFrozen) {
    Account().yesterday.push_back({"SHFE", "rb2505", '1', '1', 4, 3520, 0});
    Account().yesterday.push_back({"SHSE-A", "600000", '0', '1', 1000, 9.8, 0});
    Start();
    Insert("SHFE|rb2505|0|1|1|3|3400|");      // buy close of the short, below the market: rests
    Insert("SHSE-A|600000|0|0|1|300|10|");    // 300 shares bought today
    Insert("SHSE-A|600000|1|1|1|200|10.5|");  // a working sell
    const SimAccountSnapshot s = Snap();
    // The resting close holds three of the four short lots. They are still held but can't be
    // offered a second time.
    EXPECT_EQ(Find(s, "rb2505", '1', 1)->frozenVolume, 3);
    const SimPositionRecord* stock = Find(s, "600000", '0', 0);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->volume, 1300);
    // The 300 shares bought today and the 200 in the working sell add up to 500. Of the 1300 held,
    // 800 remain.
    EXPECT_EQ(stock->frozenVolume, 500);
    // Only the 800 old shares not yet offered may be sold; shorting is refused.
    EXPECT_EQ(F(Insert("SHSE-A|600000|1|1|1|801|10|")[0], 5), "27");
    EXPECT_EQ(F(Insert("SHSE-A|600000|1|0|1|100|10|")[0], 5), "30");
    // The volume query reaches the same limit as the refusals above: 1000 old shares minus the 200
    // already offered.
    EXPECT_EQ(F(Ask(6044, "600000|SHSE-A|10|1|1|0|0||0||")[0], 5), "800");
}

TEST_F(SimMarketTest, MarketOrderTradesWhatTheStepOffersAndCancelsTheRest) {
    Start();
    market->SetPrice("SHFE", "rb2505", 3507);
    // A price of 0 makes this a market order. It asks for three lots while the step offers two.
    const std::vector<std::string> lines = Insert("SHFE|rb2505|0|0|1|3|0|");
    // The answer, the notice of the accepted order, the notice after two lots, the trade, and a
    // final notice that cancels the third lot. A market order never rests, so the later step has
    // nothing to report.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(F(lines[1], 10), "1");  // price type: market
    EXPECT_EQ(F(lines[1], 11), "0");
    EXPECT_EQ(F(lines[3], 12), "3507");
    EXPECT_EQ(F(lines[3], 13), "2");
    EXPECT_EQ(F(lines[4], 13) + F(lines[4], 14), "24");
    EXPECT_EQ(Snap().funds.frozenCash, 0);
    EXPECT_TRUE(Step().empty());
}

TEST_F(SimMarketTest, MarginCommissionAndFundsOfAWorkedExample) {
    zqxsim::SimContractSpec c;
    c.exchange = "CZCE";
    c.instrument = "T1";
    c.volumeMultiple = 10;
    c.priceTick = 0.1;
    c.preSettlement = 39.5;
    c.startPrice = 40.1;
    c.margin[0].longByMoney = 0.1;
    c.margin[0].shortByMoney = 0.12;
    c.commission.openByMoney = 0.001;
    c.maxStepTicks = 0;
    c.lotsPerStep = 3;
    // Replaces the default contracts with this single one, so the figures below depend on no other
    // contract.
    config.contracts = {c};
    Account().preBalance = 1000;
    Account().yesterday.push_back({"CZCE", "T1", '1', '1', 2, 39, 0});
    Start();

    SimAccountSnapshot s = Snap();
    EXPECT_NEAR(s.funds.margin, 94.8, 1e-9);  // 0.12 x 39.5 x 10 x 2: old lots at settlement

    Insert("CZCE|T1|0|0|1|3|40|");  // below the market at 40.1: rests
    s = Snap();
    EXPECT_NEAR(s.funds.frozenMargin, 120, 1e-9);      // 0.1 x 40 x 10 x 3
    EXPECT_NEAR(s.funds.frozenCommission, 1.2, 1e-9);  // 40 x 10 x 0.001 x 3
    const std::vector<std::string> account = Ask(6012);
    // The account answer shows frozen margin and frozen commission as one sum, 120 + 1.2.
    EXPECT_EQ(F(account[0], 9), "121.2");

    market->SetPrice("CZCE", "T1", 40);
    // The price has reached the limit and the step offers three lots, so one order notice and one
    // trade complete the order. Its frozen amounts turn into margin and commission in use.
    ASSERT_EQ(Step().size(), 2u);
    s = Snap();
    EXPECT_NEAR(s.funds.margin, 94.8 + 120, 1e-9);
    EXPECT_NEAR(s.funds.commission, 1.2, 1e-9);
    EXPECT_EQ(s.funds.frozenCash, 0);
    // Balance: 1000 - 1.2 commission - 10 (the short's loss from 39.5 to 40).
    EXPECT_NEAR(s.funds.balance, 988.8, 1e-9);
    // The margin in use is 94.8 for the old short lots and 120 for the new long ones, 214.8
    // together, which leaves 774.
    EXPECT_NEAR(s.funds.available, 988.8 - 214.8, 1e-9);
    // Max volume to open long at 40: 774 / (40 + 0.4) = 19.15.
    const std::string max = Ask(6044, "T1|CZCE|40|0|0|0|0||0||")[0];
    // Opening one lot costs 40 margin and 0.4 commission. The quotient is cut down to 19, as a
    // twentieth lot would need 808.
    EXPECT_EQ(max, "A|6044|" + std::to_string(requestNo) + "|Y|19|");
}

TEST_F(SimMarketTest, BadRequestLinesGetAnErrorAnswer) {
    Start();
    const std::string head = "R|m|9|";
    const std::string auth = "|||10001|pw|";
    // Most order lines spoil a single field of an otherwise good order, so the error number shows
    // which check refused it. The close order is well formed and gets 27 because the account holds
    // nothing to close.
    struct Case {
        std::string line;
        std::string answer;  // the answer's first six fields
    } cases[] = {
        {"", "A|0|0|N|20|"},
        {"R|m|1", "A|0|1|N|20|"},
        {"R|m|abc|6012|||10001|pw|", "A|6012|0|N|20|"},
        {"X|m|9|6012|||10001|pw|", "A|6012|9|N|20|"},
        {head + "6099" + auth, "A|6099|9|N|11|"},
        {head + "6012|||10001|wrong|", "A|6012|9|N|21|"},
        {head + "6012|||nobody|pw|", "A|6012|9|N|21|"},
        {head + "6021" + auth + "SHFE|rb2505|0", "A|6021|9|N|20|"},
        {head + "6021" + auth + "SHFE|nope|0|0|1|1|3500|", "A|6021|9|N|22|"},
        {head + "6021" + auth + "SHFE|rb2505|9|0|1|1|3500|", "A|6021|9|N|23|"},
        {head + "6021" + auth + "SHFE|rb2505|0|0|11|1|3500|", "A|6021|9|N|23|"},
        {head + "6021" + auth + "SHFE|rb2505|0|0|1|abc|3500|", "A|6021|9|N|24|"},
        {head + "6021" + auth + "SHFE|rb2505|0|0|1|0|3500|", "A|6021|9|N|24|"},
        {head + "6021" + auth + "SHFE|rb2505|0|0|1|1000000|3500|", "A|6021|9|N|26|"},
        {head + "6021" + auth + "SHFE|rb2505|0|0|1|1|35x0|", "A|6021|9|N|25|"},
        {head + "6021" + auth + "SHFE|rb2505|0|0|1|1|3500.5|", "A|6021|9|N|25|"},
        {head + "6021" + auth + "SHFE|rb2505|0|0|1|1|-1|", "A|6021|9|N|25|"},
        {head + "6021" + auth + "SHFE|rb2505|1|1|1|1|3500|", "A|6021|9|N|27|"},
        {head + "6021" + auth + "SHFE|rb2505|0|0|1|1|3500|x|t||c|zz|0|", "A|6021|9|N|20|"},
        {head + "6022" + auth + "99|0||SHFE|||", "A|6022|9|N|28|"},
        {head + "6022" + auth, "A|6022|9|N|20|"},
        {head + "6053" + auth + "x|y|", "A|6053|9|N|20|"},
        {head + "6044" + auth + "rb2505|SHFE|abc|0|0|0|0||0||", "A|6044|9|N|25|"},
        {head + "6023" + auth + "bad|new|0|", "A|6023|9|N|3|"},
        {head + "6023" + auth + "pw||0|", "A|6023|9|N|20|"},
        {head + "6023" + auth + "pw|new|k|", "A|6023|9|N|20|"},
    };
    for (const Case& c : cases) {
        // Sent as written, without the helper's own head or number, so the answers repeat the 9
        // from the line.
        const std::vector<std::string> lines = Raw(c.line);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].substr(0, c.answer.size()), c.answer) << c.line;
        // Six fields in total: behind the error number there is one more, whose text is left
        // unchecked.
        EXPECT_EQ(zqxsim::SplitFields(lines[0]).size(), 6u) << lines[0];
    }
    // A refused order leaves no trace in the order list, not even as a rejected record.
    EXPECT_TRUE(Snap().orders.empty());
}

TEST_F(SimMarketTest, NoticesReachEveryConnectionOfTheAccountUntilItFails) {
    Start();
    // A connection becomes known to the account by making a request with it, so both have to ask
    // once before notices can reach them.
    Ask(6012, "", 1);
    Ask(6012, "", 2);
    size_t first = out.messages.size();
    Ask(6021, "SHFE|rb2505|0|0|1|1|3400|", 1);
    EXPECT_EQ(out.LinesSince(first, 1).size(), 2u);  // answer and notice
    // The second connection did not send the order. It gets the notice but not the answer, which
    // goes only to the one that asked.
    ASSERT_EQ(out.LinesSince(first, 2).size(), 1u);
    EXPECT_EQ(out.LinesSince(first, 2)[0].substr(0, 4), "N|O|");

    out.dead.insert(2);
    Ask(6022, "00000001|1||SHFE|||", 1);  // the failed send drops connection 2
    first = out.messages.size();
    Ask(6021, "SHFE|rb2505|0|0|1|1|3400|", 1);
    // The outlet would have recorded even a failed attempt, so an empty list shows that connection
    // 2 is no longer served.
    EXPECT_TRUE(out.LinesSince(first, 2).empty());
}

TEST_F(SimMarketTest, PasswordChangeTakesEffectAndIsReported) {
    Start();
    std::vector<std::string> told;
    market->SetPasswordListener([&](const std::string& account, const std::string& password) {
        told.push_back(account + "=" + password);
    });
    EXPECT_EQ(Ask(6023, "pw|fresh|0|")[0], "A|6023|1|Y|");
    // The listener is called once with the account and the new password.
    EXPECT_EQ(told, std::vector<std::string>{"10001=fresh"});
    // Ask keeps sending "pw", which is now refused.
    EXPECT_EQ(F(Ask(6012)[0], 5), "21");  // the old password no longer serves
    // Another kind starts as the trading password and is kept apart from it.
    EXPECT_EQ(F(Raw("R|m|7|6023|||10001|pw|pw|fund|1|")[0], 4), "Y");
    // Changing the other kind of password does not call the listener, so the list still has its
    // one entry.
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(SimMarketTest, TheSeedFixesThePricePath) {
    for (zqxsim::SimContractSpec& c : config.contracts)
        c.maxStepTicks = 3;
    // Builds a separate market for each seed and returns its price after each of 50 steps. The
    // fixture's own market is not started in this test.
    auto path = [&](uint64_t seed) {
        config.seed = seed;
        CSimMarket m(config);
        std::vector<double> prices;
        for (int i = 0; i < 50; ++i) {
            m.Step(out);
            prices.push_back(m.Price("CFFEX", "IF2503"));
            // The contract moves in ticks of 0.2, so each price divided by 0.2 has to be a whole
            // number, apart from rounding in the division.
            const double ticks = prices.back() / 0.2;
            EXPECT_NEAR(ticks, std::llround(ticks), 1e-6);
        }
        return prices;
    };
    EXPECT_EQ(path(7), path(7));
    EXPECT_NE(path(7), path(8));
}

TEST_F(SimMarketTest, QuotesGoToEveryConnectionOnStep) {
    // Set before Start, because the market is built from the configuration there.
    config.quoteNotices = true;
    Start();
    EXPECT_TRUE(Step().empty());  // nobody has asked yet
    Ask(6012);
    const std::vector<std::string> lines = Step();
    // One quote line for each of the four contracts, sent to the only connection known.
    ASSERT_EQ(lines.size(), 4u);
    // The time shows two steps: the first one sent nothing, as no connection was known, but still
    // moved the clock.
    EXPECT_EQ(lines[0], "I|Q|SHFE|rb2505|3500|3500|3500|3500|2|09:00:02|");
}

TEST_F(SimMarketTest, ThreadedRequestsAndStepsKeepTheBooksConsistent) {
    for (zqxsim::SimContractSpec& c : config.contracts)
        c.maxStepTicks = 2;
    // Large enough that none of the 400 orders is refused for lack of money, which the order count
    // at the end depends on.
    Account().preBalance = 1e8;
    Start();
    std::atomic<bool> stop{false};
    std::thread stepper([&] {
        while (!stop)
            market->Step(out);
    });
    // Each of the two threads sends 200 one-lot opening orders, one side buying and the other
    // selling, on the same account. A position query follows each order, so reads of the books mix
    // with the changes.
    auto trader = [&](int connection, const char* direction) {
        for (int i = 0; i < 200; ++i) {
            market->Handle(Request(connection, std::string("R|m|1|6021|||10001|pw|SHFE|rb2505|") +
                                                   direction + "|0|1|1|3500|"),
                           out);
            market->Handle(Request(connection, "R|m|2|6014|||10001|pw|"), out);
        }
    };
    std::thread a(trader, 1, "0");
    std::thread b(trader, 2, "1");
    a.join();
    b.join();
    // The stepper runs until both traders are done and is joined before the snapshot, so the
    // figures below are taken while nothing moves.
    stop = true;
    stepper.join();
    const SimAccountSnapshot s = Snap();
    // How many orders trade depends on the price path and the timing of the threads, so the sums
    // are compared with each other and not with fixed numbers.
    int32_t traded = 0;
    for (const zqxsim::SimOrder& o : s.orders)
        traded += o.volumeTraded;
    int32_t booked = 0;
    for (const zqxsim::SimTrade& t : s.trades)
        booked += t.volume;
    int32_t held = 0;
    for (const SimPositionRecord& p : s.positions)
        held += p.volume;
    EXPECT_EQ(s.orders.size(), 400u);
    EXPECT_EQ(traded, booked);
    // Every order opens a position and none closes one, so the lots held on both sides add up to
    // the lots traded.
    EXPECT_EQ(held, booked);  // opens only
}

}  // namespace
