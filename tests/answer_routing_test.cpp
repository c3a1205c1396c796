// Answer routing without a network: ProcessData with a pending list of our own and an adapter
// that records every answer operation with the work record it was handed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CRavuZaduve.h"
#include "support/capture_adapter.h"

namespace {

using Events = std::vector<std::string>;

// A message as the loop hands it over: NUL-terminated lines and an empty line after them.
std::string Message(const std::vector<std::string>& lines) {
    // Appending the char '\0' keeps the NUL as part of the string, where a "\0" literal would
    // append nothing. The lines "a" and "b" become a, NUL, b, NUL, NUL; no lines at all become a
    // single NUL, which is the empty message.
    std::string m;
    for (const std::string& line : lines)
        m += line + '\0';
    return m + '\0';
}

// Zeroed first, so fields not set here compare and print as 0. The default type is the one that
// shows as 11 in the expected events below.
TaskInfo Pending(int32_t requestNo, int32_t requestID, ZQX_TASKTYPE type = ZQX_TASK_QUERY_TRADE) {
    TaskInfo t;
    std::memset(&t, 0, sizeof(t));
    t.taskType = type;
    t.requestNo = requestNo;
    t.requestID = requestID;
    return t;
}

// Each answer operation records "Name|requestNo|requestID|taskType|line"; QueryDataResult adds
// which record set of the trader it was given, and scribbles on the work record to show that
// the pending list keeps its own copy.
class RoutingTrader : public CaptureAdapter {
public:
// The macro stringizes the operation's own name into the event, so a code routed to the wrong
// override shows up as a wrong first field.
#define ZQX_ROUTE(name)                                    \
    void name(TaskInfo* task, const char* line) override { \
        Note(#name, task, line, "");                       \
    }
    ZQX_ROUTE(ModifyPasswordResult)
    ZQX_ROUTE(BankTransferResult)
    ZQX_ROUTE(QueryAccountResult)
    ZQX_ROUTE(QueryMoneyHistoryResult)
    ZQX_ROUTE(QueryBankTransferDetailResult)
    ZQX_ROUTE(QueryContractResult)
    ZQX_ROUTE(QuerySeatResult)
    ZQX_ROUTE(QueryOrderResult)
    ZQX_ROUTE(QueryTradeResult)
    ZQX_ROUTE(QueryTradeByDateResult)
    ZQX_ROUTE(QueryPositionResult)
    ZQX_ROUTE(QueryMaxResult)
    ZQX_ROUTE(OrderInsertResult)
    ZQX_ROUTE(OrderActionResult)
    ZQX_ROUTE(ConfirmSettlementResult)
    ZQX_ROUTE(QueryBankBalanceResult)
    ZQX_ROUTE(QueryBankResult)
    ZQX_ROUTE(QueryBankTransferResultResult)
    ZQX_ROUTE(QueryCFMMCResult)
    ZQX_ROUTE(QueryNoticeResult)
    ZQX_ROUTE(QuerySettlementResult)
    ZQX_ROUTE(RequestCommonResult)
#undef ZQX_ROUTE
    void QueryDataResult(TaskInfo* task, const char* line, ZQX_TASKTYPE type,
                         CKWData* records) override {
        // The record set is recognised by its address within marginData; -1 stays if the pointer
        // is none of the ten, and would appear as "set -1" in the event.
        int which = -1;
        for (int i = 0; i < 10; ++i)
            if (records == &marginData[i]) which = i;
        Note("QueryDataResult", task, line,
             "|type " + std::to_string(type) + "|set " + std::to_string(which));
        task->requestID = -999;
    }

    // The line is read up to its own NUL, so an event holds one line of the message even though
    // the pointer leads into the whole buffer. The task is dereferenced, so each operation must be
    // handed a record, also when no request matches.
    void Note(const char* name, const TaskInfo* task, const char* line, const std::string& more) {
        Record(std::string(name) + "|" + std::to_string(task->requestNo) + "|" +
               std::to_string(task->requestID) + "|" + std::to_string(task->taskType) + "|" + line +
               more);
    }
    // The tasks queued since the start, oldest first (the queue is emptied).
    std::vector<TaskInfo> TakeQueue() {
        // GetTask takes one task per call and returns false once the queue is empty, which ends
        // the loop.
        std::vector<TaskInfo> out;
        TaskInfo t;
        while (GetTask(t))
            out.push_back(t);
        return out;
    }
};

// GoogleTest builds a new fixture for each test, so the trader, the pending list and the events
// start fresh every time; only loops inside a test have to clear events themselves.
class AnswerRouting : public ::testing::Test {
protected:
    // Returns what ProcessData returns: 1 if the final marker stands at the end of the message,
    // else 0. The message only has to live for the call, because the events copy their text.
    int Process(const std::vector<std::string>& lines) {
        const std::string m = Message(lines);
        // The filler makes a record that is not overwritten visible: with leftovers, the
        // unknown-number test would print 0x5A bytes instead of zeros.
        std::memset(&work, 0x5A, sizeof(work));  // whatever the loop's record held before
        return trader.ProcessData(pending, &work, m.data());
    }
    // Looks the number up without removing it, so a test can ask repeatedly.
    bool IsPending(int32_t requestNo) {
        TaskInfo t;
        return pending.GetRequest(requestNo, t);
    }

    RoutingTrader trader;
    CRequestManage pending;
    TaskInfo work;
};

// The pending list is empty and nearly all lines carry request number 0, so this also shows that
// an answer reaches its operation without a matching task. Only the name before the first bar is
// compared.
TEST_F(AnswerRouting, EachCodeReachesItsOperation) {
    struct Case {
        const char* line;
        const char* operation;
    };
    const Case cases[] = {
        {"A|6012|0|", "QueryAccountResult"},
        {"A|6013|0|", "QueryTradeResult"},
        {"A|6014|0|", "QueryPositionResult"},
        {"A|6019|0|", "QueryOrderResult"},
        {"A|6021|0|", "OrderInsertResult"},
        {"A|6022|0|", "OrderActionResult"},
        {"A|6023|0|", "ModifyPasswordResult"},
        {"A|6044|0|", "QueryMaxResult"},
        {"A|6053|0|", "QueryTradeByDateResult"},
        {"A|6072|0|", "QueryMoneyHistoryResult"},
        {"A|6071|0|", "QueryBankTransferDetailResult"},
        {"A|6018|0|", "QueryContractResult"},
        {"A|6040|0|", "QuerySeatResult"},
        {"A|7000|0|", "QueryDataResult"},
        {"A|7003|0|", "RequestCommonResult"},  // margin answers beyond 7002
        {"A|7100|0|", "RequestCommonResult"},
        {"A|6011|0|Y|", "RequestCommonResult"},  // a login answer that reaches the loop
        {"A|abc|0|", "RequestCommonResult"},     // not numeric: code 0
        {"A||0|", "RequestCommonResult"},
        {"P|6012 |0|", "QueryAccountResult"},  // fields are trimmed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        trader.ClearEvents();
        Process({c.line});
        const Events events = trader.Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].substr(0, events[0].find('|')), c.operation);
    }
}

// P lines find task 5 and leave it pending, the A line finds it once more and then removes it.
// Task 6 shows that the removal goes by number and does not empty the list.
TEST_F(AnswerRouting, PartLinesKeepTheTaskAndTheFinalLineRemovesIt) {
    pending.AddRequest(Pending(5, 51));
    pending.AddRequest(Pending(6, 61));
    EXPECT_EQ(Process({"P|6013|5|first|", "P|6013|5|second|"}), 0);
    EXPECT_TRUE(IsPending(5));
    EXPECT_EQ(Process({"A|6013|5|last|"}), 1);
    EXPECT_EQ(trader.Events(), (Events{"QueryTradeResult|5|51|11|P|6013|5|first|",
                                       "QueryTradeResult|5|51|11|P|6013|5|second|",
                                       "QueryTradeResult|5|51|11|A|6013|5|last|"}));
    EXPECT_FALSE(IsPending(5));
    EXPECT_TRUE(IsPending(6));
}

// The A line for 7 sets the final marker and the P line for 8 inherits it, so both tasks go
// although the second line says P. Resetting the marker per line would leave one task pending and
// return 0.
TEST_F(AnswerRouting, LinesAfterAFinalLineAreFinalToo) {
    pending.AddRequest(Pending(7, 71, ZQX_TASK_QUERY_ACCOUNT));
    pending.AddRequest(Pending(8, 81, ZQX_TASK_QUERY_POSITION));
    EXPECT_EQ(Process({"A|6012|7|", "P|6014|8|"}), 1);
    EXPECT_EQ(trader.Events(), (Events{"QueryAccountResult|7|71|15|A|6012|7|",
                                       "QueryPositionResult|8|81|13|P|6014|8|"}));
    EXPECT_EQ(pending.GetNum(), 0);
}

// Two rules meet here: a control code takes no task off the list, even with a pending number in an
// A line, and it resets the marker, so the return value is 0 and task 10 survives its P line.
TEST_F(AnswerRouting, ControlCodesAreNoAnswerAndClearTheFinalMarker) {
    pending.AddRequest(Pending(9, 91));
    pending.AddRequest(Pending(10, 101));
    // 56001 in a final line: the notice, and task 9 stays; the P line after it is not final.
    EXPECT_EQ(Process({"A|56001|9|", "P|6013|10|"}), 0);
    EXPECT_EQ(trader.Events(),
              (Events{"OnServerNotice|NULL", "QueryTradeResult|10|101|11|P|6013|10|"}));
    EXPECT_TRUE(IsPending(9));
    EXPECT_TRUE(IsPending(10));

    trader.ClearEvents();
    EXPECT_EQ(Process({"A|56002|9|"}), 0);
    EXPECT_TRUE(trader.Events().empty());
    EXPECT_TRUE(IsPending(9));
}

// The queue is read oldest first, so the checks also fix the order in which the four queries will
// run.
TEST_F(AnswerRouting, RequeryCodeQueuesOrdersPositionsAccountAndTrades) {
    Process({"A|56002|0|"});
    const std::vector<TaskInfo> queued = trader.TakeQueue();
    ASSERT_EQ(queued.size(), 4u);
    EXPECT_EQ(queued[0].taskType, ZQX_TASK_QUERY_ORDER);
    EXPECT_EQ(queued[0].params[0][0], '\0');  // the empty filter
    EXPECT_EQ(queued[1].taskType, ZQX_TASK_QUERY_POSITION);
    EXPECT_EQ(queued[2].taskType, ZQX_TASK_QUERY_ACCOUNT);
    EXPECT_EQ(queued[3].taskType, ZQX_TASK_QUERY_TRADE);
}

// Requests for the re-queries merge into a set that still waits untaken, however many lines
// and messages ask; once the set has begun, a new request queues a fresh one, as the book may
// have changed after the order query went out.
TEST_F(AnswerRouting, RequeryRequestsMergeIntoTheSetStillQueued) {
    std::vector<std::string> flood(300, "A|56002|0|");
    Process(flood);
    Process({"A|56002|0|", "P|56002|0|"});
    EXPECT_EQ(trader.TakeQueue().size(), 4u);

    Process({"A|56002|0|"});
    TaskInfo t;
    ASSERT_TRUE(trader.GetTask(t));  // the orders re-query is under way
    EXPECT_EQ(t.taskType, ZQX_TASK_QUERY_ORDER);
    Process({"A|56002|0|", "A|56002|0|"});
    const std::vector<TaskInfo> queued = trader.TakeQueue();
    ASSERT_EQ(queued.size(), 7u);  // the rest of the first set and one fresh set
    const ZQX_TASKTYPE order[] = {
        ZQX_TASK_QUERY_POSITION, ZQX_TASK_QUERY_ACCOUNT, ZQX_TASK_QUERY_TRADE, ZQX_TASK_QUERY_ORDER,
        ZQX_TASK_QUERY_POSITION, ZQX_TASK_QUERY_ACCOUNT, ZQX_TASK_QUERY_TRADE};
    for (size_t i = 0; i < queued.size(); ++i)
        EXPECT_EQ(queued[i].taskType, order[i]) << i;

    // A host's task queued between does not hide the set from the merge.
    TaskInfo host = Pending(0, 5, ZQX_TASK_QUERY_TRADE);
    trader.AddTask(&host);
    Process({"A|56002|0|"});
    Process({"A|56002|0|"});
    EXPECT_EQ(trader.TakeQueue().size(), 5u);
}

// Numbers 13 and 0 match nothing, so the operation gets a zeroed record instead of the previous
// line's task. The return is still 1, as it follows the A marker and not whether a task was found.
TEST_F(AnswerRouting, UnknownNumberGetsAnAllZeroRecordAndRemovesNothing) {
    pending.AddRequest(Pending(12, 121));
    EXPECT_EQ(Process({"A|6013|13|x|", "A|6013|0|y|"}), 1);
    EXPECT_EQ(trader.Events(), (Events{"QueryTradeResult|0|0|0|A|6013|13|x|",
                                       "QueryTradeResult|0|0|0|A|6013|0|y|"}));
    TaskInfo zero;
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(std::memcmp(&work, &zero, sizeof(work)), 0);
    EXPECT_TRUE(IsPending(12));
}

// The set follows the code (7000 gives 0, 7001 gives 1, 7002 gives 2) while the type follows the
// pending task: 7002 with a task of type 1000 reports type 1000, and with no task the type is 0.
TEST_F(AnswerRouting, MarginAnswersCarryTheirRecordSetAndTheTaskType) {
    pending.AddRequest(Pending(20, 201, ZQX_TASKTYPE(1001)));
    pending.AddRequest(Pending(21, 211, ZQX_TASKTYPE(1000)));
    Process({"P|7001|20|", "P|7002|21|", "P|7000|0|"});
    EXPECT_EQ(trader.Events(), (Events{"QueryDataResult|20|201|1001|P|7001|20||type 1001|set 1",
                                       "QueryDataResult|21|211|1000|P|7002|21||type 1000|set 2",
                                       "QueryDataResult|0|0|0|P|7000|0||type 0|set 0"}));
    // The operation changed its work record, not the pending task.
    TaskInfo t;
    ASSERT_TRUE(pending.GetRequest(20, t));
    EXPECT_EQ(t.requestID, 201);
}

// Both forms of nothing are covered: a buffer that starts with the NUL, and a null pointer.
// Neither may reach an operation or touch the pending list.
TEST_F(AnswerRouting, EmptyMessageDoesNothing) {
    pending.AddRequest(Pending(5, 51));
    EXPECT_EQ(Process({}), 0);
    EXPECT_EQ(trader.ProcessData(pending, &work, nullptr), 0);
    EXPECT_TRUE(trader.Events().empty());
    EXPECT_TRUE(IsPending(5));
}

}  // namespace
