// The sample adapter's reading of server lines: bounds of the line reader, and what reaches
// the book and the host for good, refused and garbled answers and notices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZqxHostPool.h"
#include "sample_adapter.h"

namespace {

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
        // A GBK pair whose trail byte is '|' is one character, not a separator.
        {"N|\x81|x|", true, 2},
        {std::string(SampleLine::kMaxLength, 'x'), true, 1},
        {std::string(SampleLine::kMaxLength + 1, 'x'), false, 0},
        {std::string(SampleLine::kMaxFields, '|'), true, SampleLine::kMaxFields},
        {std::string(SampleLine::kMaxFields + 1, '|'), false, 0},
    };
    for (const Case& c : cases) {
        SampleLine l;
        EXPECT_EQ(c.ok, l.Parse(c.line.c_str())) << c.line.substr(0, 20);
        EXPECT_EQ(c.count, l.Count()) << c.line.substr(0, 20);
    }
}

TEST(SampleLine, ReadsOnlyWellFormedNumbersAndTexts) {
    SampleLine l;
    ASSERT_TRUE(l.Parse("2147483647|2147483648|-2147483648||1e5|3.25|-0.5|inf|.|abcd|"));
    int32_t i = 7;
    EXPECT_TRUE(l.Int(1, &i));
    EXPECT_EQ(2147483647, i);
    EXPECT_FALSE(l.Int(2, &i));
    EXPECT_TRUE(l.Int(3, &i));
    EXPECT_EQ(INT32_MIN, i);
    EXPECT_FALSE(l.Int(4, &i));   // empty
    EXPECT_FALSE(l.Int(11, &i));  // missing
    double d = 0;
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

class RecordingHost : public SampleHost {
public:
    void OnResult(SampleTopic topic, const CZqxError& error, const void*, int id,
                  int last) override {
        results.push_back(std::string(SampleTopicName(topic)) + "|" +
                          std::to_string(error.ErrorCode) + "|" + std::to_string(id) + "|" +
                          std::to_string(last));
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

class SampleAdapterTest : public ::testing::Test {
protected:
    SampleAdapterTest()
        : pool(ZqxCreatePool()),
          trader(ZQX_PLATFORM_HSF, "8800123", ZQX_CAP_LOCAL_CALC, pool, nullptr, &host) {
        trader.SetWorkingPath("/nonexistent/zqx-sample-test");
    }
    ~SampleAdapterTest() override {
        trader.Close();
        ZqxDestroyPool(pool);
    }
    // The lines as one answer message, for a task of this type pending under number 5.
    void Answer(ZQX_TASKTYPE type, const std::vector<std::string>& lines) {
        std::string message;
        for (const std::string& line : lines)
            message += line + '\0';
        CRequestManage pending;
        TaskInfo task;
        std::memset(&task, 0, sizeof(task));
        task.taskType = type;
        task.requestNo = 5;
        task.requestID = 42;
        pending.AddRequest(task);
        TaskInfo work;
        trader.ProcessData(pending, &work, message.c_str());
    }

    RecordingHost host;
    EBufferPool* pool;
    SampleAdapter trader;
};

const char kPosition[] = "P|6014|5|Y|SHFE|rb2505|0|1|2|2|0|3500|3500|700|0|0|0|0|2|";

TEST_F(SampleAdapterTest, ListAnswerFillsTheBookAndSkipsGarbledRecords) {
    Answer(ZQX_TASK_QUERY_POSITION,
           {kPosition,
            "P|6014|5|Y|SHFE|rb2505|1|1|2|99999999999|0|3500|3500|700|0|0|0|0|2|",  // lots
            "P|6014|5|Y|SHFE|rb2505|2|1|2|1|0|3500|3500|700|0|0|0|0|2|",            // direction '2'
            "P|6014|5|Y|SHFE|rb2505|0|1|2|1|",                                      // cut short
            "A|6014|5|Y|1|"});
    EXPECT_EQ(1u, trader.GetPositionList(nullptr, 0));
    EXPECT_EQ(3, trader.SkippedLines());
    EXPECT_EQ((std::vector<std::string>{"positions|0|42|0", "positions|0|42|1"}), host.results);
}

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
        // A 'P' line that cannot be read says nothing to the host: the task stays pending.
        {"P|6021|5|Q|", nullptr, 1},
    };
    for (const Case& c : cases) {
        host.results.clear();
        int before = trader.SkippedLines();
        Answer(ZQX_TASK_INSERT_ORDER, {c.line});
        EXPECT_EQ(c.result ? std::vector<std::string>{c.result} : std::vector<std::string>{},
                  host.results)
            << c.line;
        EXPECT_EQ(c.skipped, trader.SkippedLines() - before) << c.line;
    }
    Answer(ZQX_TASK_INSERT_ORDER, {"A|6021|5|N|26|no money|"});
    EXPECT_EQ("no money", host.lastMessage);
}

TEST_F(SampleAdapterTest, NoticesReachTheBookOnlyForThisAccount) {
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
    EXPECT_EQ(2, trader.SkippedLines());
}

TEST_F(SampleAdapterTest, ContractsGiveTheBookItsRatesOnce) {
    const char line[] =
        "P|6103|5|Y|SHFE|rb2505|10|1|3500|3501|10|10|20|20|5|5|0.1|0|0.1|0|0|0|0|0|0.08|0|"
        "0.08|0|0.0001|0|0.0001|0|0.0002|0|";
    Answer(ZQX_TASK_COMMON_REQUEST, {line, line, "A|6103|5|Y|2|"});
    EXPECT_EQ(1u, trader.GetContractList(nullptr, 0));
    EXPECT_TRUE(trader.IsMarginRateReady("SHFE", "rb2505", '3'));
    SampleContract c;
    ASSERT_TRUE(trader.FindContract("SHFE", "rb2505", &c));
    EXPECT_EQ(3500000, c.contract.PreSettlementPrice);
    EXPECT_EQ(10u, c.contract.StopLossTicks[1]);
    EXPECT_EQ(3501, c.price);
    CZqxQuote q;
    trader.ProcessNotify("I|Q|SHFE|rb2505|3502|3501|3503|3500|1|09:00:01|");
    trader.GetQuote("SHFE", "rb2505", &q);
    EXPECT_EQ(3501000, q.BidPrice1);
    EXPECT_EQ(3503000, q.AskPrice1);
}

}  // namespace
