// The sample adapter's reading of server lines: bounds of the line reader, and what reaches
// the book and the host for good, refused and garbled answers and notices.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ZqxHostPool.h"
#include "sample_adapter.h"

namespace {

// Pins how fields are counted: a closing '|' ends the last field and opens no new one, so
// "A|6012|5|Y|" and "A|6012|5|Y" both give 4 and "||" gives two empty fields. An empty line parses
// with no fields. Both limits are inclusive, and a line one past either is refused with a count of
// 0.
TEST(SampleLine, CutsFieldsWithinBounds) {
    struct Case {
        std::string line;
        bool ok;
        int count;
    } cases[] = {
        {"A|6012|5|Y|", true, 4},
        {"A|6012|5|Y", true, 4},
        {"||", true, 2},
        {"", true, 0},
        // A GBK pair is one character; a lead byte before '|' is a lone byte, not a pair.
        {"N|\xb3\xc9|x|", true, 3},
        {"N|\x81|x|", true, 3},
        {std::string(SampleLine::kMaxLength, 'x'), true, 1},
        {std::string(SampleLine::kMaxLength + 1, 'x'), false, 0},
        {std::string(SampleLine::kMaxFields, '|'), true, SampleLine::kMaxFields},
        {std::string(SampleLine::kMaxFields + 1, '|'), false, 0},
    };
    for (const Case& c : cases) {
        // A new reader for each case, so a count of 0 after a refused line cannot be hidden or
        // faked by the line before.
        SampleLine l;
        // The failure text is cut to 20 characters because some cases are as long as the reader's
        // limit.
        EXPECT_EQ(c.ok, l.Parse(c.line.c_str())) << c.line.substr(0, 20);
        EXPECT_EQ(c.count, l.Count()) << c.line.substr(0, 20);
    }
}

TEST(SampleLine, ReadsOnlyWellFormedNumbersAndTexts) {
    SampleLine l;
    // Fields are numbered from 1: field 1 is 2147483647, field 4 is empty, field 10 is "abcd", and
    // the closing '|' leaves no field 11.
    ASSERT_TRUE(l.Parse("2147483647|2147483648|-2147483648||1e5|3.25|-0.5|inf|.|abcd|"));
    int32_t i = 7;
    EXPECT_TRUE(l.Int(1, &i));
    EXPECT_EQ(2147483647, i);
    // One past INT32_MAX is refused rather than wrapped, while INT32_MIN in field 3 is still a
    // valid value.
    EXPECT_FALSE(l.Int(2, &i));
    EXPECT_TRUE(l.Int(3, &i));
    EXPECT_EQ(INT32_MIN, i);
    EXPECT_FALSE(l.Int(4, &i));   // empty
    EXPECT_FALSE(l.Int(11, &i));  // missing
    double d = 0;
    // Exponent form is refused here, as are "inf" in field 8 and a lone point in field 9. The C
    // library's strtod would take the first two, so the reader has to be stricter than that.
    EXPECT_FALSE(l.Number(5, &d));
    EXPECT_TRUE(l.Number(6, &d));
    EXPECT_EQ(3.25, d);
    EXPECT_TRUE(l.Number(7, &d));
    EXPECT_FALSE(l.Number(8, &d));
    EXPECT_FALSE(l.Number(9, &d));
    char small[4];
    EXPECT_FALSE(l.Copy(10, small, sizeof(small)));  // "abcd" needs 5 bytes
    char room[5];
    EXPECT_TRUE(l.Copy(10, room, sizeof(room)));
    EXPECT_STREQ("abcd", room);
}

// Flattens each result into "topic|error code|request ID|last", so a test can compare a whole
// sequence of callbacks, order included, with a list of strings.
class RecordingHost : public SampleHost {
public:
    void OnResult(SampleTopic topic, const CZqxError& error, const void*, int id,
                  int last) override {
        results.push_back(std::string(SampleTopicName(topic)) + "|" +
                          std::to_string(error.ErrorCode) + "|" + std::to_string(id) + "|" +
                          std::to_string(last));
        // Holds just the newest message; a test that checks it must make the answer in question
        // the latest one.
        lastMessage = error.ErrorMsg;
    }
    void OnConnection(bool) override {}
    void OnBookLoaded() override { ++loaded; }
    void OnBookChanged(SampleBookPart) override {}
    void OnProblem(const CZqxError&) override {}

    std::vector<std::string> results;
    std::string lastMessage;
    int loaded = 0;
};

// Gives each test its own pool, host and adapter for account 8800123. Tests feed server text
// straight into ProcessData or ProcessNotify, then look at the book and at what the host recorded.
class SampleAdapterTest : public ::testing::Test {
protected:
    SampleAdapterTest()
        : pool(ZqxCreatePool()),
          trader(ZQX_PLATFORM_HSF, "8800123", ZQX_CAP_LOCAL_CALC, pool, nullptr, &host) {
        // A folder that does not exist keeps the book's files out of the tests; the one test that
        // needs them sets its own path.
        trader.SetWorkingPath("/nonexistent/zqx-sample-test");
    }
    ~SampleAdapterTest() override {
        // Close has to come first: the pool is destroyed in this body, before the destructor of
        // the member trader runs.
        trader.Close();
        ZqxDestroyPool(pool);
    }
    // The lines as one answer message, for a task of this type pending under number 5.
    void Answer(ZQX_TASKTYPE type, const std::vector<std::string>& lines) {
        Answer(trader, type, lines);
    }
    // Takes the adapter as an argument so that a test can answer one it built itself with other
    // capabilities.
    static void Answer(SampleAdapter& to, ZQX_TASKTYPE type,
                       const std::vector<std::string>& lines) {
        // Each line is stored with its own NUL, and c_str() adds one more, so the lines "a" and
        // "b" become a, NUL, b, NUL, NUL: the message ends with an empty line.
        std::string message;
        for (const std::string& line : lines)
            message += line + '\0';
        // The pending list is new for each call, so a task left unfinished by one answer cannot
        // receive the next.
        CRequestManage pending;
        TaskInfo task;
        std::memset(&task, 0, sizeof(task));
        task.taskType = type;
        // Matches the third field of the test lines, which is how an answer finds its task. The
        // host never sees this number; it gets requestID, hence the 42 in the expected results.
        task.requestNo = 5;
        task.requestID = 42;
        pending.AddRequest(task);
        TaskInfo work;
        to.ProcessData(pending, &work, message.c_str());
    }

    // Declaration order matters: members are built from top to bottom, and the constructor of
    // trader is given both the pool and the address of host.
    RecordingHost host;
    EBufferPool* pool;
    SampleAdapter trader;
};

// A good position record of 19 fields. The garbled ones below go wrong in field 7 (direction) or
// field 10 (lots), or stop after field 10.
const char kPosition[] = "P|6014|5|Y|SHFE|rb2505|0|1|2|2|0|3500|3500|700|0|0|0|0|2|";

TEST_F(SampleAdapterTest, ListAnswerFillsTheBookAndSkipsGarbledRecords) {
    Answer(ZQX_TASK_QUERY_POSITION,
           {kPosition,
            "P|6014|5|Y|SHFE|rb2505|1|1|2|99999999999|0|3500|3500|700|0|0|0|0|2|",  // lots
            "P|6014|5|Y|SHFE|rb2505|2|1|2|1|0|3500|3500|700|0|0|0|0|2|",            // direction '2'
            "P|6014|5|Y|SHFE|rb2505|0|1|2|1|",                                      // cut short
            "A|6014|5|Y|1|"});
    // Called with no buffer and size 0, the list functions just return how many entries the book
    // holds.
    EXPECT_EQ(1u, trader.GetPositionList(nullptr, 0));
    EXPECT_EQ(3, trader.SkippedLines());
    // Five lines give two callbacks: the good record with last 0 and the 'A' line with last 1. The
    // three skipped records neither reach the host nor turn the answer into an error.
    EXPECT_EQ((std::vector<std::string>{"positions|0|42|0", "positions|0|42|1"}), host.results);
}

// A refusal the adapter can read passes on the server's code (26) and is not counted as skipped. A
// final line that is unreadable, or lacks what it should deliver, is counted and reported as 14,
// so the host is not left waiting for its request.
TEST_F(SampleAdapterTest, RefusedAndUnreadableFinalLinesStillEndTheTask) {
    struct Case {
        const char* line;
        const char* result;
        int skipped;
    } cases[] = {
        {"A|6021|5|N|26|no money|", "insert|26|42|1", 0},
        {"A|6021|5|Q|", "insert|14|42|1", 1},
        {"A|6021|5|N|x|", "insert|14|42|1", 1},
        {"A|6021|5|Y|00000001|000000000001|09:00:00|", "insert|0|42|1", 0},
        // A 'P' line says nothing to the host, readable or not: the task stays pending.
        {"P|6021|5|Q|", nullptr, 1},
        {"P|6021|5|Y|00000001|000000000001|09:00:00|", nullptr, 1},
        // Accepted, but without what the answer is for.
        {"A|6021|5|Y||000000000001|09:00:00|", "insert|14|42|1", 1},
        {"A|6044|5|Y|abc|", "maximum volume|14|42|1", 1},
        {"A|6044|5|Y|", "maximum volume|14|42|1", 1},
        {"A|6044|5|Y|7|", "maximum volume|0|42|1", 0},
    };
    for (const Case& c : cases) {
        host.results.clear();
        // One trader serves all cases and its counter keeps running, so each case is judged by the
        // difference.
        int before = trader.SkippedLines();
        // The pending task is an order insert in every case, yet the 6044 lines are expected under
        // "maximum volume": the topic follows the function number in the line, not the task's
        // type.
        Answer(ZQX_TASK_INSERT_ORDER, {c.line});
        EXPECT_EQ(c.result ? std::vector<std::string>{c.result} : std::vector<std::string>{},
                  host.results)
            << c.line;
        EXPECT_EQ(c.skipped, trader.SkippedLines() - before) << c.line;
    }
    // Sent again because the last case above was an accepted answer; this makes the refusal's text
    // the latest message.
    Answer(ZQX_TASK_INSERT_ORDER, {"A|6021|5|N|26|no money|"});
    EXPECT_EQ("no money", host.lastMessage);
}

// The changed trading password is kept for the automatic logins, but never cut: one longer
// than the trader's field drops the old one instead, so no login sends a password that is no
// longer the account's.
TEST_F(SampleAdapterTest, AChangedTradingPasswordIsKeptWholeOrNotAtAll) {
    CRavuZaduve& base = trader;
    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    task.taskType = ZQX_TASK_CHANGE_PASSWORD;
    task.requestID = 42;
    // The new password is taken from params[1] of the finished task, since the answer line itself
    // does not carry it.
    CopyText(task.params[1], sizeof(task.params[1]), "pw-31-characters-long-exactly!!");
    base.ModifyPasswordResult(&task, "A|6023|5|Y|");
    EXPECT_STREQ("pw-31-characters-long-exactly!!", trader.GetPassword());
    CopyText(task.params[1], sizeof(task.params[1]), std::string(40, 'x').c_str());
    base.ModifyPasswordResult(&task, "A|6023|5|Y|");
    // The 31-character password was in place before this call, so an empty field proves that it
    // was dropped and not merely that the long one was refused.
    EXPECT_STREQ("", trader.GetPassword());
    // The host is told of success both times: the server accepted the change even when the
    // password could not be kept.
    EXPECT_EQ((std::vector<std::string>{"password|0|42|1", "password|0|42|1"}), host.results);
}

TEST_F(SampleAdapterTest, NoticesReachTheBookOnlyForThisAccount) {
    // Everything after the account field, shared by both notices, so the account is the sole
    // difference between the refused one and the stored one.
    const std::string fields =
        "|00000002|SHFE|rb2505|0|0|1|0|3505|2|0|1|000000000002|09:00:01|msg|2||88001|"
        "000000000002|0|||0|0|";
    trader.ProcessNotify(("N|O|9999999" + fields).c_str());
    EXPECT_EQ(0u, trader.GetOrderList(nullptr, 0));
    EXPECT_EQ(1, trader.SkippedLines());
    trader.ProcessNotify(("N|O|8800123" + fields).c_str());
    CZqxOrder o;
    ASSERT_TRUE(trader.GetOrderByOrderID("00000002", &o));
    EXPECT_EQ(2, o.VolumeTotal);
    EXPECT_EQ('1', o.OrderStatus);
    EXPECT_STREQ("09:00:01", o.InsertTime);
    // A fill of a contract the adapter never heard of is stored, but moves no position.
    trader.ProcessNotify(
        "N|T|8800123|1|00000002|000000000002|SHFE|rb2505|0|0|1|3500|1|"
        "09:00:01|20250102|0.35|");
    EXPECT_EQ(1u, trader.GetTradeList(nullptr, 0));
    EXPECT_EQ(0u, trader.GetPositionList(nullptr, 0));
    // The 1 still comes from the notice for account 9999999 above.
    EXPECT_EQ(1, trader.SkippedLines());  // kept, so not skipped
    EXPECT_EQ(1, trader.UnknownContractTrades());
}

TEST_F(SampleAdapterTest, OrderNoticeFieldsAreCheckedBeforeTheBook) {
    // Lots (field 12) and the insert's extra character (field 24) vary.
    auto notice = [](const std::string& lots, const std::string& extra) {
        return "N|O|8800123|00000003|SHFE|rb2505|0|0|1|0|3505|" + lots +
               "|0|1|000000000003|09:00:01|msg|3||88001|000000000003|0||" + extra + "|0|0|";
    };
    struct Case {
        std::string lots, extra;
        bool stored;
        char flag;
    } cases[] = {
        {"1", "", true, '\0'},
        {"1", "#", true, '#'},
        {"1", "\xb3", true, '\xb3'},  // any byte, a lone GBK lead byte too
        {"1", "ab", false, 0},
        {"0", "", false, 0},  // no lots: the book would take it for a fill notice
    };
    for (const Case& c : cases) {
        // All cases use order 00000003, so an order stored by an earlier case would make a refused
        // notice look accepted.
        trader.ClearOrder();
        const int before = trader.SkippedLines();
        trader.ProcessNotify(notice(c.lots, c.extra).c_str());
        CZqxOrder o;
        ASSERT_EQ(c.stored, trader.GetOrderByOrderID("00000003", &o) != 0) << c.lots << c.extra;
        // A notice is either stored or counted as skipped, never both and never neither.
        EXPECT_EQ(c.stored ? 0 : 1, trader.SkippedLines() - before) << c.lots << c.extra;
        // After a refused notice there is no order to read, so the flag in o means nothing.
        if (c.stored) {
            EXPECT_EQ(c.flag, o.ExtraFlag) << c.extra;
        }
    }
}

TEST_F(SampleAdapterTest, EveryFinalLineOfTheOrderQueryBringsThePendingOrdersBack) {
    namespace fs = std::filesystem;
    const fs::path work = fs::path(::testing::TempDir()) / "zqx-sample-pending";
    // Clears what an earlier run may have left: a failed ASSERT returns from the test before the
    // cleanup at its end.
    fs::remove_all(work);
    // The book's files go into a folder per platform and account, which has to exist before the
    // pending order is saved.
    ASSERT_TRUE(fs::create_directories(work / "hsf_8800123"));
    trader.SetWorkingPath(work.string().c_str());
    CZqxOrder p;
    std::memset(&p, 0, sizeof(p));
    CopyText(p.ExchangeID, sizeof(p.ExchangeID), "CZCE");
    CopyText(p.InstrumentID, sizeof(p.InstrumentID), "SR505");
    CopyText(p.OrderID, sizeof(p.OrderID), "P000001");
    p.Direction = '0';
    p.OffsetFlag = '0';
    p.HedgeFlag = '1';
    p.OrderStatus = 'p';
    p.VolumeTotal = 1;
    ASSERT_TRUE(trader.AddOrder(&p));
    // From here on the order is on disk too. Each case empties the book first, so P000001 can only
    // return by being loaded from that file.
    trader.SavePendingOrder();

    const std::string order =
        "P|6019|5|Y|00000002|SHFE|rb2505|0|0|1|0|3505|2|0|1|000000000002|09:00:01|msg|2||88001|"
        "000000000002|0|||0|0|";
    struct Case {
        std::vector<std::string> lines;
        const char* result;
        unsigned orders;
    } cases[] = {
        {{"A|6019|5|Y|0|"}, "orders|0|42|1", 1},
        {{"A|6019|5|N|20|bad|"}, "orders|20|42|1", 1},
        {{"A|6019|5|Q|"}, "orders|14|42|1", 1},
        {{"A|6019|5|"}, "orders|14|42|1", 1},
        // After an 'A' line every line of the message ends its task: this record is the last.
        {{"A|6012|9|N|20|bad|", order}, "orders|0|42|1", 2},
    };
    for (const Case& c : cases) {
        trader.ClearOrder();  // what the order query does before it asks
        host.results.clear();
        Answer(ZQX_TASK_QUERY_ORDER, c.lines);
        // An ASSERT and not an EXPECT, because calling back() on an empty vector is undefined.
        ASSERT_FALSE(host.results.empty()) << c.lines[0];
        EXPECT_EQ(c.result, host.results.back()) << c.lines[0];
        // The count is 1 when just the saved order returns, and 2 when order 00000002 from the
        // answer's record is there as well.
        EXPECT_EQ(c.orders, trader.GetOrderList(nullptr, 0)) << c.lines[0];
        CZqxOrder back;
        EXPECT_TRUE(trader.GetOrderByOrderID("P000001", &back)) << c.lines[0];
    }
    // Points the trader away from the folder before it is deleted, so that later work, Close in
    // the fixture's destructor included, does not rely on it.
    trader.SetWorkingPath("/nonexistent/zqx-sample-test");
    fs::remove_all(work);
}

TEST_F(SampleAdapterTest, AccountAnswerFillsWhatTheBookDoesNotCompute) {
    // margin 100, frozen cash 30, commission 5, close profits 7 (by date) and 8 (by trade)
    const char line[] = "A|6012|5|Y|1000|1010|800|100|30|20|10|5|7|8|0|0|0|0|20250102|";
    // Expected values per capability set. What the book computes itself must not be taken from the
    // server, and with no positions or trades its own figure is 0. The margin rate capability
    // rules out margin and commission, position detail rules out both close profits, and local
    // calculation rules out all four.
    struct Case {
        uint32_t capabilities;
        double margin, closeProfitByDate;
    } cases[] = {
        {0, 100, 7},
        {ZQX_CAP_MARGIN_RATE, 0, 7},
        {ZQX_CAP_POSITION_DETAIL, 100, 0},
        {ZQX_CAP_LOCAL_CALC, 0, 0},
    };
    for (const Case& c : cases) {
        RecordingHost quiet;
        // Capabilities are given to the constructor, so each case needs its own adapter.
        SampleAdapter t(ZQX_PLATFORM_HSF, "8800123", c.capabilities, pool, nullptr, &quiet);
        t.SetWorkingPath("/nonexistent/zqx-sample-test");
        Answer(t, ZQX_TASK_QUERY_ACCOUNT, {line});
        CZqxAccountSummary s;
        t.GetAccountSummary(&s);
        // The balance comes from the server's line whatever the capabilities are.
        EXPECT_EQ(1010, s.Balance) << c.capabilities;
        EXPECT_EQ(c.margin, s.Margin) << c.capabilities;
        // Commission goes with margin: 5 from the line when margin is taken over, 0 when the book
        // computes it.
        EXPECT_EQ(c.margin == 0 ? 0 : 5, s.Commission) << c.capabilities;
        EXPECT_EQ(c.closeProfitByDate, s.CloseProfitByDate) << c.capabilities;
        EXPECT_EQ(c.closeProfitByDate == 0 ? 0 : 8, s.CloseProfitByTrade) << c.capabilities;
        t.Close();
    }
}

TEST_F(SampleAdapterTest, ContractsGiveTheBookItsRatesOnce) {
    const char line[] =
        "P|6103|5|Y|SHFE|rb2505|10|1|3500|3501|10|10|20|20|5|5|0.1|0|0.1|0|0|0|0|0|0.08|0|"
        "0.08|0|0.0001|0|0.0001|0|0.0002|0|";
    // The same contract record is sent twice, and the list must still hold one entry.
    Answer(ZQX_TASK_COMMON_REQUEST, {line, line, "A|6103|5|Y|2|"});
    EXPECT_EQ(1u, trader.GetContractList(nullptr, 0));
    EXPECT_TRUE(trader.IsMarginRateReady("SHFE", "rb2505", '3'));
    SampleContract c;
    ASSERT_TRUE(trader.FindContract("SHFE", "rb2505", &c));
    // The book keeps prices as whole thousandths, so 3500 becomes 3500000, while the adapter's own
    // c.price below stays the plain 3501.
    EXPECT_EQ(3500000, c.contract.PreSettlementPrice);
    EXPECT_EQ(10u, c.contract.StopLossTicks[1]);
    EXPECT_EQ(3501, c.price);
    CZqxQuote q;
    trader.ProcessNotify("I|Q|SHFE|rb2505|3502|3501|3503|3500|1|09:00:01|");
    trader.GetQuote("SHFE", "rb2505", &q);
    EXPECT_EQ(3501000, q.BidPrice1);
    EXPECT_EQ(3503000, q.AskPrice1);
    // Prices the book keeps in 32-bit thousandths: a line beyond that range would wrap.
    struct Case {
        const char* price;
        int32_t bid;  // 0: the line is refused, the quote stays
    } prices[] = {
        {"2147483.646", 2147483646},
        {"2147483.647", 0},
        {"-2147483.648", INT32_MIN},
        {"-2147483.649", 0},
    };
    // Carries the last accepted bid from case to case. After 2147483.647 is refused, for example,
    // the quote must still show 2147483646 from the case before.
    int32_t bid = q.BidPrice1;
    for (const Case& k : prices) {
        const int before = trader.SkippedLines();
        trader.ProcessNotify(
            (std::string("I|Q|SHFE|rb2505|3502|") + k.price + "|3503|3500|1|09:00:01|").c_str());
        trader.GetQuote("SHFE", "rb2505", &q);
        EXPECT_EQ(k.bid != 0 ? 0 : 1, trader.SkippedLines() - before) << k.price;
        if (k.bid != 0) bid = k.bid;
        EXPECT_EQ(bid, q.BidPrice1) << k.price;
    }
}

}  // namespace
