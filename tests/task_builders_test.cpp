// The task builders of ZqxTaskBuilders.h: each names the fields its task reads, so the task is
// the one the host guide's table describes field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ZqxHostPool.h"
#include "ZqxTaskBuilders.h"
#include "support/set_text.h"
#include "support/silent_adapter.h"

namespace {

class TaskBuilders : public ::testing::Test {
protected:
    // The pool is created with the fixture's members, before this runs; a failed assertion here
    // keeps the test body from running.
    void SetUp() override { ASSERT_NE(pool, nullptr); }
    void TearDown() override { ZqxDestroyPool(pool); }

    // The task as a host fills it by hand: zero, the account, the type, the id.
    TaskInfo ByHand(ZQX_TASKTYPE type, int32_t id) {
        // The expected task is built without any builder, so a mistake in the builders cannot hide
        // in both sides of a comparison. Tests then set only the fields their task reads;
        // everything else must stay zero.
        TaskInfo task;
        std::memset(&task, 0, sizeof(task));
        task.account = *trader.GetAccountInfo();
        task.taskType = type;
        task.requestID = id;
        return task;
    }
    // Field by field: a copied record need not carry its padding bytes.
    static void ExpectSame(const TaskInfo& built, const TaskInfo& expected) {
        EXPECT_EQ(std::memcmp(&built.account, &expected.account, sizeof(built.account)), 0);
        EXPECT_EQ(built.taskType, expected.taskType);
        EXPECT_EQ(built.reserved, expected.reserved);
        EXPECT_EQ(built.requestID, expected.requestID);
        EXPECT_EQ(built.requestNo, expected.requestNo);
        // The whole array is compared, not just the texts up to their NUL, so stray bytes behind a
        // text or in an unused entry fail too.
        EXPECT_EQ(std::memcmp(built.params, expected.params, sizeof(built.params)), 0);
        EXPECT_EQ(std::memcmp(built.values, expected.values, sizeof(built.values)), 0);
        // Compared by its bits, so even 0.0 against -0.0 counts as a difference.
        EXPECT_EQ(std::memcmp(&built.price, &expected.price, sizeof(built.price)), 0);
        EXPECT_EQ(std::memcmp(&built.order, &expected.order, sizeof(built.order)), 0);
        EXPECT_EQ(built.command, expected.command);
        EXPECT_EQ(std::memcmp(built.extra, expected.extra, sizeof(built.extra)), 0);
    }

    // Must stay declared before the trader: members are initialised in declaration order, and the
    // trader's constructor takes this pointer.
    EBufferPool* pool = ZqxCreatePool();
    SilentAdapter trader{ZQX_PLATFORM_HSF, "8800123", 0, pool, nullptr};
};

TEST_F(TaskBuilders, EachFillsExactlyTheFieldsItsTaskReads) {
    {
        TaskInfo expected = ByHand(ZQX_TASK_LOGIN, 1);
        std::strcpy(expected.params[0], "secret");
        ExpectSame(ZqxLoginTask(trader, 1, "secret"), expected);
    }
    {
        // The slots are not contiguous: params[3] and values[3] stay zero. The third text goes to
        // params[2] as it is, and the task's numeric price field stays zero.
        TaskInfo expected = ByHand(ZQX_TASK_INSERT_ORDER, 2);
        std::strcpy(expected.params[0], "SHFE");
        std::strcpy(expected.params[1], "cu2405");
        std::strcpy(expected.params[2], "68010");
        std::strcpy(expected.params[4], "A123");
        // The sides and flags travel as character codes, so ZQX_SELL arrives as '1' (49), not as
        // the number 1; the 7 in values[4] is a plain number.
        expected.values[0] = '1';
        expected.values[1] = '2';
        expected.values[2] = '3';
        expected.values[4] = 7;
        const ZqxOrderFields order = {"SHFE",          "cu2405",  "68010", ZQX_SELL,
                                      ZQX_CLOSE_TODAY, ZQX_HEDGE, 7,       "A123"};
        ExpectSame(ZqxInsertOrderTask(trader, 2, order), expected);
    }
    {
        TaskInfo expected = ByHand(ZQX_TASK_QUERY_MAX_VOLUME, 3);
        std::strcpy(expected.params[0], "CFFEX");
        std::strcpy(expected.params[1], "IF2406");
        // Unlike the order insert, this task carries its price as a double in the price field, and
        // no text goes into params[2].
        expected.price = 3512.4;
        expected.values[0] = '0';
        expected.values[1] = '0';
        expected.values[2] = '1';
        ExpectSame(ZqxMaxVolumeTask(trader, 3, "CFFEX", "IF2406", 3512.4, ZQX_BUY, ZQX_OPEN,
                                    ZQX_SPECULATION),
                   expected);
    }
    {
        TaskInfo expected = ByHand(ZQX_TASK_QUERY_TRADE_BY_DATE, 4);
        expected.values[0] = 20240101;
        expected.values[1] = 20240131;
        ExpectSame(ZqxQueryTradeByDateTask(trader, 4, 20240101, 20240131), expected);
    }
    {
        TaskInfo expected = ByHand(ZQX_TASK_CHANGE_PASSWORD, 5);
        expected.values[0] = 0;
        std::strcpy(expected.params[0], "old");
        std::strcpy(expected.params[1], "new");
        ExpectSame(ZqxChangePasswordTask(trader, 5, 0, "old", "new"), expected);
    }
    // A filter longer than one params entry runs on into the next, as the order query reads it.
    {
        const std::string filter(100, 'f');
        TaskInfo expected = ByHand(ZQX_TASK_QUERY_ORDER, 6);
        // Copies 100 bytes across the entry boundary without a NUL; the zeroed task supplies the
        // end of the text.
        std::memcpy(expected.params, filter.data(), filter.size());
        ExpectSame(ZqxQueryOrderTask(trader, 6, filter.c_str()), expected);
        // Without a filter argument params must stay entirely zero.
        ExpectSame(ZqxQueryOrderTask(trader, 6), ByHand(ZQX_TASK_QUERY_ORDER, 6));
    }
    // These builders take nothing beyond the trader and the id. All share id 9, so a builder that
    // picks a wrong type shows up as a type mismatch.
    const struct {
        TaskInfo built;
        ZQX_TASKTYPE type;
    } plain[] = {
        {ZqxQueryAccountTask(trader, 9), ZQX_TASK_QUERY_ACCOUNT},
        {ZqxQueryPositionTask(trader, 9), ZQX_TASK_QUERY_POSITION},
        {ZqxQueryTradeTask(trader, 9), ZQX_TASK_QUERY_TRADE},
        {ZqxQueryTradeNumberTask(trader, 9), ZQX_TASK_QUERY_TRADE_NUMBER},
        {ZqxQueryBankTransferTask(trader, 9), ZQX_TASK_QUERY_BANK_TRANSFER},
    };
    for (const auto& p : plain)
        ExpectSame(p.built, ByHand(p.type, 9));
}

// Texts longer than their field are cut, never written past it.
TEST_F(TaskBuilders, LongTextsAreCutToTheirField) {
    const std::string longText(200, 'x');
    const TaskInfo login = ZqxLoginTask(trader, 1, longText.c_str());
    // An entry of n bytes keeps n - 1 characters and the closing NUL. The next entry must still be
    // empty: a password may not run on as the order query's filter does.
    EXPECT_EQ(std::string(login.params[0]), longText.substr(0, sizeof(login.params[0]) - 1));
    EXPECT_EQ(login.params[1][0], '\0');
}

TEST_F(TaskBuilders, CancelTakesTheBooksOrderOrNothing) {
    CZqxOrder order;
    std::memset(&order, 0, sizeof(order));
    Set(order.OrderID, "77");
    Set(order.ExchangeID, "SHFE");
    // The cancel builder finds its order by OrderID in the trader's book, so the order has to be
    // there first.
    ASSERT_TRUE(trader.AddOrder(&order));
    TaskInfo task;
    // A non-zero pattern makes any write visible: with a zeroed task, a failed call that cleared
    // its output would go unnoticed.
    std::memset(&task, 0x5A, sizeof(task));
    const TaskInfo untouched = task;
    EXPECT_FALSE(ZqxCancelOrderTask(trader, 8, "78", &task));
    ExpectSame(task, untouched);
    // The task still holds the 0x5A pattern, so this also checks that success overwrites every
    // compared field, including those that must end up zero.
    ASSERT_TRUE(ZqxCancelOrderTask(trader, 8, "77", &task));
    TaskInfo expected = ByHand(ZQX_TASK_CANCEL_ORDER, 8);
    // The expected order is read back from the book rather than taken from the local record,
    // because the builder has to hand on the order as the book holds it.
    ASSERT_TRUE(trader.GetOrderByOrderID("77", &expected.order));
    ExpectSame(task, expected);
}

}  // namespace
