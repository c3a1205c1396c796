// The task queue, the pending-request list and the report of a failed task.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/capture_adapter.h"

namespace {

// Clears the whole record before setting three fields, so params, order and the rest start as zero
// bytes. Leaving requestNo out gives 0, the number that the pending-request list refuses to look
// up.
TaskInfo MakeTask(ZQX_TASKTYPE type, int32_t requestID, int32_t requestNo = 0) {
    TaskInfo t;
    std::memset(&t, 0, sizeof(t));
    t.taskType = type;
    t.requestID = requestID;
    t.requestNo = requestNo;
    return t;
}

// Compares raw bytes, padding included. A GetTask that reset the record member by member could
// leave old padding behind and fail here, so the check asks for a clear of the full
// sizeof(TaskInfo).
bool AllZero(const TaskInfo& t) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&t);
    for (size_t i = 0; i < sizeof(t); ++i)
        if (p[i]) return false;
    return true;
}

TEST(TaskQueue, OldestFirstThenNullWithZeroedRecord) {
    CaptureAdapter trader;
    for (int id = 1; id <= 3; ++id) {
        // Each task carries different values in three places, for example id 2 has params[0] "p2"
        // and LimitPrice 3.0. A mixed-up order or a partly copied record therefore shows in at
        // least one comparison.
        TaskInfo t = MakeTask(ZQX_TASK_QUERY_ACCOUNT, id);
        std::snprintf(t.params[0], sizeof(t.params[0]), "p%d", id);
        t.order.LimitPrice = id * 1.5;
        trader.AddTask(&t);
    }
    TaskInfo out;
    for (int id = 1; id <= 3; ++id) {
        // GetTask fills the caller's record and returns its address, or null when the queue is
        // empty. The assertion is fatal because the field checks below mean nothing without a
        // task.
        ASSERT_EQ(trader.GetTask(out), &out);
        EXPECT_EQ(out.requestID, id);
        EXPECT_EQ(std::string(out.params[0]), "p" + std::to_string(id));
        EXPECT_DOUBLE_EQ(out.order.LimitPrice, id * 1.5);
    }
    // The 0xAB fill proves that the zeros come from this GetTask call. Without it, the test could
    // not tell a cleared record from one that was already partly zero.
    std::memset(&out, 0xAB, sizeof(out));
    EXPECT_EQ(trader.GetTask(out), nullptr);
    EXPECT_TRUE(AllZero(out));
    trader.AddTask(nullptr);  // ignored
    EXPECT_EQ(trader.GetTask(out), nullptr);
}

// A take copies the oldest record out and leaves the others where they stand (no move of the
// whole queue); across the drops of taken records, adds and takes keep their order and their
// records whole, and a taken record leaves nothing of itself (a password) in the queue.
class QueueTrader : public CaptureAdapter {
public:
    const TaskInfo* Stored() { return reinterpret_cast<const TaskInfo*>(tasks.GetPtr()); }
    int32_t StoredCount() const { return tasks.GetNum(); }
};

TEST(TaskQueue, TakesLeaveTheRestInPlaceAndKeepTheOrderAcrossDrops) {
    QueueTrader trader;
    int32_t added = 0;
    int32_t taken = 0;
    auto add = [&](int n) {
        for (int i = 0; i < n; ++i) {
            TaskInfo t = MakeTask(ZQX_TASK_LOGIN, ++added);
            std::snprintf(t.params[0], sizeof(t.params[0]), "secret-%d", added);
            std::snprintf(t.extra, sizeof(t.extra), "extra %d", added);
            trader.AddTask(&t);
        }
    };
    auto take = [&](int n) {
        for (int i = 0; i < n; ++i) {
            TaskInfo out;
            ASSERT_EQ(trader.GetTask(out), &out);
            ++taken;
            ASSERT_EQ(out.requestID, taken);
            ASSERT_EQ(std::string(out.params[0]), "secret-" + std::to_string(taken));
            ASSERT_EQ(std::string(out.extra), "extra " + std::to_string(taken));
        }
    };
    add(10);
    const TaskInfo* second = &trader.Stored()[1];
    take(1);
    EXPECT_EQ(second->requestID, 2);  // where it was before the take
    add(300);
    take(200);
    add(77);
    take(150);
    // Whatever taken records are still stored hold nothing.
    for (int32_t i = 0; i < trader.StoredCount(); ++i) {
        const TaskInfo& t = trader.Stored()[i];
        if (t.requestID == 0) {
            EXPECT_TRUE(AllZero(t));
        } else {
            EXPECT_GT(t.requestID, taken);
        }
    }
    take(added - taken);
    TaskInfo out;
    EXPECT_EQ(trader.GetTask(out), nullptr);
    EXPECT_EQ(trader.StoredCount(), 0);
    add(1);
    take(1);
}

TEST(TaskQueue, WaitTaskSeesOneSignalPerBurst) {
    CaptureAdapter trader;
    // A timeout of 0 polls without blocking, and a new queue starts unsignalled.
    EXPECT_EQ(trader.WaitTask(0), WAIT_TIMEOUT);
    TaskInfo t = MakeTask(ZQX_TASK_QUERY_ORDER, 1);
    trader.AddTask(&t);
    trader.AddTask(&t);  // a second signal before the wait counts as one
    EXPECT_EQ(trader.WaitTask(1000), WAIT_OBJECT_0);
    // Both tasks are still queued here, yet the wait times out because the first wait used up the
    // signal. A consumer must therefore call GetTask until it returns null before it waits again,
    // or queued work can sit unnoticed.
    EXPECT_EQ(trader.WaitTask(20), WAIT_TIMEOUT);
}

class LoopAdapter : public CaptureAdapter {
public:
    // Any nonzero value would do: the base loop returns 0 when stopped, so 7 can reach the caller
    // of TaskThread only through this override.
    unsigned Run_NotTask() override { return 7; }
};

TEST(TaskQueue, TaskThreadRunsTheTradersLoop) {
    LoopAdapter trader;
    // TaskThread is called directly, so the loop runs on the test's own thread and its result
    // comes back as the return value. A null argument gives 0 instead of running a loop.
    EXPECT_EQ(CRavuZaduve::TaskThread(&trader), 7u);
    EXPECT_EQ(CRavuZaduve::TaskThread(nullptr), 0u);
    CaptureAdapter base;
    base.RequestStop();  // the base loop ends at once when asked to before it starts
    EXPECT_EQ(CRavuZaduve::TaskThread(&base), 0u);
}

TEST(TaskQueueThreaded, ConcurrentProducersLoseNothing) {
    CaptureAdapter trader;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    std::vector<std::thread> producers;
    for (int p = 0; p < kThreads; ++p) {
        // p is captured by value because the loop changes it while earlier producers are still
        // running. The adapter is shared by reference and must outlive the threads, which the
        // joins below ensure.
        producers.emplace_back([&trader, p] {
            for (int i = 0; i < kPerThread; ++i) {
                // The id encodes its producer: p = 3 and i = 20 give 1520, and 1520 / 500 gives 3
                // again. Ids run from 0 to 3999 without overlap.
                TaskInfo t = MakeTask(ZQX_TASK_QUERY_TRADE, p * kPerThread + i);
                trader.AddTask(&t);
            }
        });
    }
    std::set<int> seen;
    // Starts at -1 so that id 0, the first task of producer 0, passes the greater-than check.
    std::vector<int> lastPerProducer(kThreads, -1);
    TaskInfo out;
    // The time limit turns a lost task into a failed count at the end instead of a test that
    // hangs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (static_cast<int>(seen.size()) < kThreads * kPerThread &&
           std::chrono::steady_clock::now() < deadline) {
        // Takes tasks until the queue is empty and waits only then, since one signal may stand for
        // many tasks. The 10 ms limit makes the loop look at the queue and the deadline again even
        // if no signal comes.
        if (!trader.GetTask(out)) {
            trader.WaitTask(10);
            continue;
        }
        EXPECT_TRUE(seen.insert(out.requestID).second) << "task taken twice";
        int producer = out.requestID / kPerThread;
        // Tasks of different producers may interleave in any way, so the order is checked within
        // one producer only.
        EXPECT_GT(out.requestID, lastPerProducer[producer]) << "order of one producer kept";
        lastPerProducer[producer] = out.requestID;
    }
    // The joins must come before the vector is destroyed, because destroying a joinable
    // std::thread ends the process. After them no producer can add a task, which makes the final
    // empty check conclusive.
    for (auto& th : producers)
        th.join();
    EXPECT_EQ(static_cast<int>(seen.size()), kThreads * kPerThread);
    EXPECT_EQ(trader.GetTask(out), nullptr);
}

// Lookup and removal go by requestNo, while requestID tells the test which stored record was
// found. Records a and b share number 5 on purpose.
TEST(RequestManage, FindsAndRemovesTheFirstStoredMatch) {
    CRequestManage pending;
    TaskInfo a = MakeTask(ZQX_TASK_QUERY_ORDER, 10, 5);
    TaskInfo b = MakeTask(ZQX_TASK_QUERY_TRADE, 11, 5);  // same number after a counter wrap
    TaskInfo c = MakeTask(ZQX_TASK_QUERY_POSITION, 12, 6);
    pending.AddRequest(a);
    pending.AddRequest(b);
    pending.AddRequest(c);

    TaskInfo out = MakeTask(ZQX_TASK_NONE, -1);
    EXPECT_TRUE(pending.GetRequest(5, out));
    EXPECT_EQ(out.requestID, 10);
    // Removes a single record, not every one with number 5: a goes, b becomes the first match, and
    // b and c remain, so the count is 2.
    pending.RemoveRequest(5);
    EXPECT_TRUE(pending.GetRequest(5, out));
    EXPECT_EQ(out.requestID, 11);
    EXPECT_EQ(pending.GetNum(), 2);

    // The -1 marks the record so that a failed lookup that wrote to it would be noticed.
    out = MakeTask(ZQX_TASK_NONE, -1);
    EXPECT_FALSE(pending.GetRequest(7, out));
    EXPECT_EQ(out.requestID, -1);  // untouched

    // Request number 0 is never looked up or removed, even if a task carries it.
    TaskInfo zero = MakeTask(ZQX_TASK_QUERY_ACCOUNT, 13, 0);
    pending.AddRequest(zero);
    EXPECT_FALSE(pending.GetRequest(0, out));
    pending.RemoveRequest(0);
    // The record with number 0 is stored and counted with b and c, giving 3. RemoveRequest(0)
    // leaves it in place, so here it takes Clear to drop it.
    EXPECT_EQ(pending.GetNum(), 3);
    pending.Clear();
    EXPECT_EQ(pending.GetNum(), 0);
    EXPECT_FALSE(pending.GetRequest(6, out));
}

struct FailureCase {
    // A plain integer rather than the enum, so the table can also hold values such as -5 that are
    // not tasks to report.
    int32_t type;
    const char* callback;  // expected callback event; NULL: none
    int logCode;           // 0: nothing logged
};

class FailureReport : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureReport, RoutesToTheTypesCallbackAndChannel) {
    const FailureCase& c = GetParam();
    CaptureAdapter trader;
    TaskInfo task = MakeTask(static_cast<ZQX_TASKTYPE>(c.type), 42);
    trader.ReportTaskFailure(&task, "net down");

    // The expected list fixes the order, log entry first and callback second, and also rules out
    // extra events. Type 5 gives "Log|3142|A|14|net down|" and then "OnQuerySettleResult|14|net
    // down|NULL|42"; a row with neither gives an empty list.
    std::vector<std::string> expected;
    if (c.logCode) expected.push_back("Log|" + std::to_string(c.logCode) + "|A|14|net down|");
    if (c.callback) expected.push_back(c.callback);
    EXPECT_EQ(trader.Events(), expected);
}

// Rows come in three kinds: callback with log, callback alone (types 1, 4, 16, 17 and 18), and
// neither. The callback texts differ in shape too: types 6, 8 and 27 have no NULL field, and some
// others end in "|1" after the request id.
INSTANTIATE_TEST_SUITE_P(
    EveryTaskType, FailureReport,
    ::testing::Values(FailureCase{1, "OnLoginResult|14|net down|NULL|42", 0},
                      FailureCase{4, "OnQueryNoticeResult|14|net down|NULL|42", 0},
                      FailureCase{5, "OnQuerySettleResult|14|net down|NULL|42", 3142},
                      FailureCase{6, "OnConfirmSettleResult|14|net down|42", 3143},
                      FailureCase{7, "OnQueryContractsResult|14|net down|NULL|42|1", 3144},
                      FailureCase{8, "OnQueryTradeNumberResult|14|net down|42", 3145},
                      FailureCase{10, "OnQueryOrderResult|14|net down|NULL|42|1", 3155},
                      FailureCase{11, "OnQueryTradeResult|14|net down|NULL|42|1", 3153},
                      FailureCase{12, "OnQueryTradeByDateResult|14|net down|NULL|42|1", 3154},
                      FailureCase{13, "OnQueryPositionResult|14|net down|NULL|42|1", 3151},
                      FailureCase{14, "OnQueryPositionDetailResult|14|net down|NULL|42|1", 3165},
                      FailureCase{15, "OnQueryAccountResult|14|net down|NULL|42", 3149},
                      FailureCase{16, "OnQueryTradeParamResult|14|net down|NULL|42", 0},
                      FailureCase{17, "OnQueryMarginRateResult|14|net down|NULL|42", 0},
                      FailureCase{18, "OnQueryCommissionRateResult|14|net down|NULL|42", 0},
                      FailureCase{19, "OnQueryBankResult|14|net down|NULL|42|1", 3157},
                      FailureCase{21, "OnQueryCFMMCResult|14|net down|NULL|42", 3162},
                      FailureCase{22, "OnQueryMaxVolumeResult|14|net down|NULL|42", 3146},
                      FailureCase{23, "OnInsertOrderResult|14|net down|NULL|42", 3147},
                      FailureCase{25, "OnCancelOrderResult|14|net down|NULL|42", 3148},
                      FailureCase{27, "OnChangePasswordResult|14|net down|42", 3156},
                      FailureCase{28, "OnQueryBankBalanceResult|14|net down|NULL|42", 3158},
                      FailureCase{29, "OnQueryBankTransferResult|14|net down|NULL|42|1", 3159},
                      FailureCase{30, "OnBankTransferResult|14|net down|NULL|42", 3161},
                      // No task, unused values, and the adapter's own requests report nothing.
                      FailureCase{0, nullptr, 0}, FailureCase{2, nullptr, 0},
                      FailureCase{9, nullptr, 0}, FailureCase{20, nullptr, 0},
                      FailureCase{24, nullptr, 0}, FailureCase{26, nullptr, 0},
                      FailureCase{1000, nullptr, 0}, FailureCase{1009, nullptr, 0},
                      FailureCase{1014, nullptr, 0}, FailureCase{2000, nullptr, 0},
                      FailureCase{-5, nullptr, 0}));

// The 3000 characters come out as 1023 plus a terminator, 1024 bytes in all. The log entry and the
// callback must carry the same cut text.
TEST(FailureReportMessage, LongMessageIsCutAndStillTerminated) {
    CaptureAdapter trader;
    TaskInfo task = MakeTask(ZQX_TASK_QUERY_ACCOUNT, 1);
    std::string longText(3000, 'm');
    trader.ReportTaskFailure(&task, longText.c_str());
    std::vector<std::string> events = trader.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "Log|3149|A|14|" + std::string(1023, 'm') + "|");
    EXPECT_EQ(events[1], "OnQueryAccountResult|14|" + std::string(1023, 'm') + "|NULL|1");
}

}  // namespace

namespace {

// The queries the base class does not support answer at once, log nothing and send nothing.
TEST(UnsupportedTasks, TellTheirCallbackAndFinish) {
    using Op = TRT (CRavuZaduve::*)(ZQX_SOCKET, TaskInfo*);
    // Two texts with different leading codes, 1 and 11. The first three handlers in the table use
    // this one and the rest use the other, so a handler moved between the groups must change both
    // code and text.
    const std::string feature =
        std::string("1|") + "\xB2\xBB\xD6\xA7\xB3\xD6\xB4\xCB\xB9\xA6\xC4\xDC";
    const std::string command =
        std::string("11|") + "\xB2\xBB\xD6\xA7\xB3\xD6\xB4\xCB\xC3\xFC\xC1\xEE";
    const struct {
        Op op;
        std::string event;
    } cases[] = {
        {&CRavuZaduve::TaskQueryNotice, "OnQueryNoticeResult|" + feature + "|NULL|9"},
        {&CRavuZaduve::TaskQuerySettle, "OnQuerySettleResult|" + feature + "|NULL|9"},
        {&CRavuZaduve::TaskQueryContracts, "OnQueryContractsResult|" + feature + "|NULL|9|1"},
        {&CRavuZaduve::TaskQueryTradeParam, "OnQueryTradeParamResult|" + command + "|NULL|9"},
        {&CRavuZaduve::TaskQueryMarginRate, "OnQueryMarginRateResult|" + command + "|NULL|9"},
        {&CRavuZaduve::TaskQueryCommissionRate,
         "OnQueryCommissionRateResult|" + command + "|NULL|9"},
        {&CRavuZaduve::TaskQueryPositionDetail,
         "OnQueryPositionDetailResult|" + command + "|NULL|9|1"},
        {&CRavuZaduve::TaskQueryBank, "OnQueryBankResult|" + command + "|NULL|9|1"},
        {&CRavuZaduve::TaskQueryBankBalance, "OnQueryBankBalanceResult|" + command + "|NULL|9"},
        {&CRavuZaduve::TaskBankTransfer, "OnBankTransferResult|" + command + "|NULL|9"},
        {&CRavuZaduve::TaskQueryCFMMC, "OnQueryCFMMCResult|" + command + "|NULL|9"},
        {&CRavuZaduve::TaskConfirmSettle, "OnConfirmSettleResult|" + command + "|9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        CaptureAdapter trader;
        // The handler is picked by the member pointer and not by taskType, so ZQX_TASK_NONE is
        // enough. The 9 must come back as the request id in the event.
        TaskInfo task = MakeTask(ZQX_TASK_NONE, 9);
        // The inner parentheses are required, because a call binds tighter than .* does. With an
        // invalid socket, the handler has to finish without any connection.
        EXPECT_EQ((trader.*c.op)(ZQX_INVALID_SOCKET, &task), TRT_DONE);
        EXPECT_EQ(trader.Events(), std::vector<std::string>{c.event});
    }
}

TEST(TraderStop, RequestStopIsSeenFromAnyThread) {
    CaptureAdapter trader;
    EXPECT_EQ(trader.IsStopRequested(), 0);
    // The join completes before the flag is read, so the main thread must see the other thread's
    // request. Called without an argument RequestStop sets the flag, and with 0 it clears it
    // again.
    std::thread owner([&trader] { trader.RequestStop(); });
    owner.join();
    EXPECT_EQ(trader.IsStopRequested(), 1);
    trader.RequestStop(0);
    EXPECT_EQ(trader.IsStopRequested(), 0);
}

}  // namespace
