// The account ID goes into every request line as it is: a trader whose account ID would break
// those lines (a bar, a line break, any control character, or more than its field keeps)
// refuses its login and every request locally, and nothing reaches a server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/zqx_socket.h"
#include "support/request_wire.h"

namespace {

using TaskOp = TRT (CRavuZaduve::*)(ZQX_SOCKET, TaskInfo*);

const std::string kBadAccountGbk =
    "\xd7\xca\xbd\xf0\xd5\xcb\xba\xc5\xba\xac\xd3\xd0\xb7\xc7\xb7\xa8\xd7\xd6\xb7\xfb";
// 资金账号含有非法字符
const std::string kAccountTooLongGbk =
    "\xd7\xca\xbd\xf0\xd5\xcb\xba\xc5\xb9\xfd\xb3\xa4\xa3\xac\xd7\xee\xb6\xe0"
    "31\xb8\xf6\xd7\xd6\xb7\xfb";  // 资金账号过长，最多31个字符

struct Request {
    TaskOp op;
    ZQX_TASKTYPE type;
    const char* callback;
    const char* tail;  // what the callback records after the message
};

const Request kRequests[] = {
    {&CRavuZaduve::TaskQueryAccount, ZQX_TASK_QUERY_ACCOUNT, "OnQueryAccountResult", "|NULL|9"},
    {&CRavuZaduve::TaskQueryPosition, ZQX_TASK_QUERY_POSITION, "OnQueryPositionResult",
     "|NULL|9|1"},
    {&CRavuZaduve::TaskQueryTrade, ZQX_TASK_QUERY_TRADE, "OnQueryTradeResult", "|NULL|9|1"},
    {&CRavuZaduve::TaskQueryOrder, ZQX_TASK_QUERY_ORDER, "OnQueryOrderResult", "|NULL|9|1"},
    {&CRavuZaduve::TaskQueryTradeByDate, ZQX_TASK_QUERY_TRADE_BY_DATE, "OnQueryTradeByDateResult",
     "|NULL|9|1"},
    {&CRavuZaduve::TaskQueryTradeNumber, ZQX_TASK_QUERY_TRADE_NUMBER, "OnQueryTradeNumberResult",
     "|9"},
    {&CRavuZaduve::TaskQueryBankTransfer, ZQX_TASK_QUERY_BANK_TRANSFER, "OnQueryBankTransferResult",
     "|NULL|9|1"},
    {&CRavuZaduve::TaskQueryMaxVolume, ZQX_TASK_QUERY_MAX_VOLUME, "OnQueryMaxVolumeResult",
     "|NULL|9"},
    {&CRavuZaduve::TaskInsertOrder, ZQX_TASK_INSERT_ORDER, "OnInsertOrderResult", "|NULL|9"},
    {&CRavuZaduve::TaskCancelOrder, ZQX_TASK_CANCEL_ORDER, "OnCancelOrderResult", "|NULL|9"},
    {&CRavuZaduve::TaskChangePassword, ZQX_TASK_CHANGE_PASSWORD, "OnChangePasswordResult", "|9"},
};

// The trader of one account ID with a connected socket pair.
struct Wire {
    explicit Wire(const std::string& accountID) : trader(nullptr, accountID.c_str()) {
        ZQX_SOCKET pair[2];
        EXPECT_EQ(ZqxSocketPair(pair), 0);
        ours = pair[0];
        peer = pair[1];
        trader.SetPassword("pw123");
        trader.ClearEvents();
    }
    ~Wire() {
        ZqxCloseSocket(ours);
        ZqxCloseSocket(peer);
    }
    bool SomethingSent() const { return ZqxWaitReadable(peer, 0) == 1; }

    RequestTrader trader;
    ZQX_SOCKET ours = ZQX_INVALID_SOCKET;
    ZQX_SOCKET peer = ZQX_INVALID_SOCKET;
};

struct AccountCase {
    std::string id;
    const std::string* message;  // NULL: the account ID goes out
};

const std::vector<AccountCase>& AccountCases() {
    static const std::vector<AccountCase> cases = {
        {"100|86", &kBadAccountGbk},
        {"10086\r", &kBadAccountGbk},
        {"\n10086", &kBadAccountGbk},
        {std::string("100\x01"
                     "86"),
         &kBadAccountGbk},
        {"100\t86", &kBadAccountGbk},
        {std::string("100\x7f"
                     "86"),
         &kBadAccountGbk},
        {std::string(32, '8'), &kAccountTooLongGbk},  // the field keeps 31
        {std::string(40, '8'), &kAccountTooLongGbk},
        {std::string(31, '8'), nullptr},
        {"\xd5\xc5\xc8\xfd"
         "01",
         nullptr},  // GBK bytes are no control characters
    };
    return cases;
}

TEST(AccountID, EveryRequestIsRefusedLocallyWhenTheAccountIDWouldBreakTheLine) {
    for (const AccountCase& a : AccountCases()) {
        for (const Request& r : kRequests) {
            SCOPED_TRACE(a.id + " " + r.callback);
            Wire wire(a.id);
            wire.trader.SetRequestNo(20);
            TaskInfo task = MakeTask(r.type, 9);
            SetText(task.params[0], "pw123");  // the current password of the change
            const TRT result = (wire.trader.*r.op)(wire.ours, &task);
            if (!a.message) {
                EXPECT_EQ(result, TRT_WAIT);
                EXPECT_TRUE(wire.SomethingSent());
                continue;
            }
            EXPECT_EQ(result, TRT_DONE);
            EXPECT_FALSE(wire.SomethingSent());
            EXPECT_EQ(wire.trader.GetRequestNo(), 21);  // no number was taken
            // The refusal alone: no summary on the traffic channel.
            EXPECT_EQ(wire.trader.Events(), std::vector<std::string>{std::string(r.callback) +
                                                                     "|1|" + *a.message + r.tail});
        }
    }
}

// A refused query leaves the book as it was: the clearing comes with the sending.
TEST(AccountID, RefusedQueryClearsNothing) {
    Wire wire("100|86");
    CZqxOrder order;
    std::memset(&order, 0, sizeof(order));
    SetText(order.OrderID, "o1");
    SetText(order.ExchangeID, "SHFE");
    order.OrderStatus = '1';
    order.VolumeTotal = 1;
    ASSERT_TRUE(wire.trader.AddOrder(&order));
    TaskInfo task = MakeTask(ZQX_TASK_QUERY_ORDER, 9);
    EXPECT_EQ(wire.trader.TaskQueryOrder(wire.ours, &task), TRT_DONE);
    EXPECT_EQ(wire.trader.GetOrderList(nullptr, 0), 1u);
}

TEST(AccountID, LoginIsRefusedBeforeAnyServerIsContacted) {
    uint16_t port = 0;
    const ZQX_SOCKET listener = ZqxListenLoopback(&port, 4);
    ASSERT_NE(listener, ZQX_INVALID_SOCKET);
    for (const AccountCase& a : AccountCases()) {
        if (!a.message) continue;
        for (int automatic : {0, 1}) {
            SCOPED_TRACE(a.id + (automatic ? " automatic" : " host"));
            RequestTrader trader(nullptr, a.id.c_str());
            trader.AddTradeServer(("127.0.0.1:" + std::to_string(port)).c_str());
            trader.ClearEvents();
            TaskInfo task = MakeTask(ZQX_TASK_LOGIN, 75);
            SetText(task.params[0], "pw123");
            ZQX_SOCKET sock = ZQX_INVALID_SOCKET;
            EXPECT_EQ(trader.TaskLogin(&sock, automatic, &task), TRT_ERROR);
            EXPECT_EQ(sock, ZQX_INVALID_SOCKET);
            std::vector<std::string> expected = {"Logs|0|2|[2|]|[" + *a.message + "]"};
            if (!automatic) expected.push_back("OnLoginResult|1|" + *a.message + "|NULL|75");
            EXPECT_EQ(trader.Events(), expected);
            const ZQX_SOCKET accepted = ZqxAccept(listener, 20);
            EXPECT_EQ(accepted, ZQX_INVALID_SOCKET);
            if (accepted != ZQX_INVALID_SOCKET) ZqxCloseSocket(accepted);
        }
    }
    ZqxCloseSocket(listener);
}

}  // namespace
