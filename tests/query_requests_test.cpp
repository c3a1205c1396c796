// The sending queries as they arrive at the server, what they clear first, the re-queries the
// library queues by itself, and the reads of the result stores.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EBufferPool.h"
#include "ZqxHostPool.h"
#include "support/request_wire.h"

namespace {

using TaskOp = TRT (CRavuZaduve::*)(ZQX_SOCKET, TaskInfo*);

class QueryRequests : public RequestWire {};

// Each row runs one sending query through the same steps and compares the whole line the server
// receives and the whole list of events. The request number is checked apart from the rest of the
// line, so a row holds just what differs between queries.
TEST_F(QueryRequests, LinesAndLogsOfTheSendingQueries) {
    struct Case {
        TaskOp op;
        ZQX_TASKTYPE type;
        int32_t first, last;
        const char* line;  // after the request number
        const char* log;
    };
    const Case cases[] = {
        {&CRavuZaduve::TaskQueryAccount, ZQX_TASK_QUERY_ACCOUNT, 0, 0, "6012|||10086|pw123|",
         "Log|3149|R|10086||"},
        {&CRavuZaduve::TaskQueryPosition, ZQX_TASK_QUERY_POSITION, 0, 0, "6014|||10086|pw123|",
         "Log|3151|R|10086|"},
        {&CRavuZaduve::TaskQueryTrade, ZQX_TASK_QUERY_TRADE, 0, 0, "6013|||10086|pw123|",
         "Log|3153|R|10086|||"},
        // Ends with the bar after the password: the filter is not sent.
        {&CRavuZaduve::TaskQueryOrder, ZQX_TASK_QUERY_ORDER, 0, 0, "6019|||10086|pw123|",
         "Log|3155|R|10086|"},
        {&CRavuZaduve::TaskQueryTradeByDate, ZQX_TASK_QUERY_TRADE_BY_DATE, 0, 0,
         "6053|||10086|pw123|0|0|", "Log|3154|R|10086|0|0|"},
        {&CRavuZaduve::TaskQueryTradeByDate, ZQX_TASK_QUERY_TRADE_BY_DATE, 20240101, -3,
         "6053|||10086|pw123|20240101|-3|", "Log|3154|R|10086|20240101|-3|"},
        {&CRavuZaduve::TaskQueryTradeNumber, ZQX_TASK_QUERY_TRADE_NUMBER, 0, 0,
         "6040|||10086|pw123|", "Log|3145|R|10086|"},
        {&CRavuZaduve::TaskQueryBankTransfer, ZQX_TASK_QUERY_BANK_TRANSFER, 0, 0,
         "4005|||10086|pw123|", "Log|3160|R|10086|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Events of the earlier row must go first, because the check below expects the list to
        // hold this row's log line and nothing else.
        trader.ClearEvents();
        // The number is raised before it is used: with 41 set here, the line and the task both
        // carry 42.
        trader.SetRequestNo(41);
        TaskInfo task = MakeTask(c.type, 5);
        // Only the two 6053 rows show these values in their line, as 0 and 0 or as 20240101 and
        // -3. The negative one goes out as it is, with no range check before the send.
        task.values[0] = c.first;
        task.values[1] = c.last;
        // The filter is set for every row and has a bar inside. A query that passed it on would
        // add two fields to its line and fail the exact comparison.
        SetText(task.params[0], "filter|text");
        ASSERT_EQ((trader.*c.op)(ours, &task), TRT_WAIT);
        EXPECT_EQ(task.requestNo, 42);
        EXPECT_EQ(OneLine(), std::string("R|MAC01|42|") + c.line);
        EXPECT_EQ(Events(), std::vector<std::string>{c.log});
    }
}

// Counting the bars of the expected line, 10086 is field 7 and the text between the last two bars
// is field 8. The bar after an empty password still goes out, so later fields would keep their
// places. The request number is 2 because the counter stands at 1 before the first request.
TEST_F(QueryRequests, EmptyPasswordLeavesField8Empty) {
    trader.SetPassword("");
    TaskInfo task = MakeTask(ZQX_TASK_QUERY_ACCOUNT);
    ASSERT_EQ(trader.TaskQueryAccount(ours, &task), TRT_WAIT);
    EXPECT_EQ(OneLine(), "R|MAC01|2|6012|||10086||");
}

// The request number is taken before the send, so the task holds a nonzero number even when
// nothing could be sent. The task type stays the account query for all seven methods, as the
// method called decides what is sent.
TEST_F(QueryRequests, FailedSendIsAnError) {
    for (TaskOp op : {&CRavuZaduve::TaskQueryAccount, &CRavuZaduve::TaskQueryPosition,
                      &CRavuZaduve::TaskQueryTrade, &CRavuZaduve::TaskQueryOrder,
                      &CRavuZaduve::TaskQueryTradeByDate, &CRavuZaduve::TaskQueryTradeNumber,
                      &CRavuZaduve::TaskQueryBankTransfer}) {
        TaskInfo task = MakeTask(ZQX_TASK_QUERY_ACCOUNT);
        EXPECT_EQ((trader.*op)(ZQX_INVALID_SOCKET, &task), TRT_ERROR);
        EXPECT_NE(task.requestNo, 0);
    }
    // This is checked after the loop, so it covers the failures of all the methods together.
    EXPECT_TRUE(Events("On").empty());
}

// Adds a second trader, built on a pool that the fixture owns, to the wire set-up of the base
// class. The pool has to outlive that trader, which fixes the order of the steps in TearDown.
class QueryClears : public RequestWire {
protected:
    void SetUp() override {
        pool = ZqxCreatePool();
        ASSERT_NE(pool, nullptr);
        RequestWire::SetUp();
    }
    void TearDown() override {
        RequestWire::TearDown();
        // Members are destroyed only after TearDown has returned, which would be after the pool is
        // gone. The explicit reset lets the trader go while its pool still exists.
        booked.reset();
        ZqxDestroyPool(pool);
    }
    EBufferPool* pool = nullptr;
    std::unique_ptr<RequestTrader> booked;
};

// Orders, trades and positions are emptied before their queries, even when the send fails,
// so the answers rebuild them from nothing.
TEST_F(QueryClears, BookListsAreEmptiedBeforeTheirQueries) {
    booked = std::make_unique<RequestTrader>(pool);
    // Puts exactly one order, one trade and one position into the books, so each count checked
    // later is 0 or 1. The records are zeroed before their keys are set, so no stack garbage gets
    // in. A failed ASSERT in here leaves only the lambda and the test goes on.
    auto fill = [&] {
        CZqxOrder o;
        std::memset(&o, 0, sizeof(o));
        SetText(o.OrderID, "1");
        ASSERT_TRUE(booked->AddOrder(&o));
        CZqxTrade t;
        std::memset(&t, 0, sizeof(t));
        SetText(t.ExchangeID, "SHFE");
        SetText(t.TradeID, "1");
        ASSERT_EQ(booked->AddTrade(&t), 1);
        CZqxPositionEx p;
        std::memset(&p, 0, sizeof(p));
        SetText(p.ExchangeID, "SHFE");
        SetText(p.InstrumentID, "cu2405");
        p.Direction = '0';
        p.HedgeFlag = '1';
        ASSERT_NE(booked->AddPosition(&p), nullptr);
    };
    struct Case {
        TaskOp op;
        unsigned orders, trades, positions;  // left afterwards
    };
    // The first three rows each expect a zero in a different column: a query empties its own list
    // and leaves the other two. The account row is the counterpart, where nothing may be emptied.
    const Case cases[] = {
        {&CRavuZaduve::TaskQueryOrder, 0, 1, 1},
        {&CRavuZaduve::TaskQueryTrade, 1, 0, 1},
        {&CRavuZaduve::TaskQueryPosition, 1, 1, 0},
        {&CRavuZaduve::TaskQueryAccount, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // Two of the three records survive most rows. Clearing the lists first lets every row
        // start from one record of each kind.
        booked->ClearOrder();
        booked->ClearTrade();
        booked->ClearPosition();
        fill();
        TaskInfo task = MakeTask(ZQX_TASK_QUERY_ORDER);
        // The invalid socket makes the send fail, yet the counts below have changed, so the
        // emptying comes before the send and is not undone by the error.
        EXPECT_EQ(((*booked).*c.op)(ZQX_INVALID_SOCKET, &task), TRT_ERROR);
        // With a null buffer and no room, the list getters serve as plain counters.
        EXPECT_EQ(booked->GetOrderList(nullptr, 0), c.orders);
        EXPECT_EQ(booked->GetTradeList(nullptr, 0), c.trades);
        EXPECT_EQ(booked->GetPositionList(nullptr, 0), c.positions);
    }
}

// The query blanks the shareholder and extra codes but leaves the exchange names in place, so both
// entries can still be found by exchange. Slots 0 and 9 are used to show that the blanking reaches
// beyond the first entry.
TEST_F(QueryRequests, TradeNumberQueryKeepsTheExchangeKeys) {
    trader.SetExchangeAccount(0, "SHSE", "A1", "X1");
    trader.SetExchangeAccount(9, "SZSE", "B2", "X2");
    TaskInfo task = MakeTask(ZQX_TASK_QUERY_TRADE_NUMBER);
    ASSERT_EQ(trader.TaskQueryTradeNumber(ours, &task), TRT_WAIT);
    for (const char* exchange : {"SHSE", "SZSE"}) {
        SCOPED_TRACE(exchange);
        CZqxExchangeAccount found;
        ASSERT_EQ(trader.GetExchangeAccount(exchange, &found), 1);
        EXPECT_STREQ(found.ShareholderID, "");
        EXPECT_STREQ(found.ExtraCode, "");
    }
    // The string comparison above stops at the first NUL. Here the field is compared over its full
    // width, so leftover characters of "B2" behind a leading NUL would be noticed.
    const CZqxExchangeAccount& slot = trader.ExchangeAccount(9);
    EXPECT_EQ(std::string(slot.ShareholderID, sizeof(slot.ShareholderID)),
              std::string(sizeof(slot.ShareholderID), '\0'));
}

// ---- Re-queries of the library's own

TEST(QueryRequeries, EachQueuesOneTaskOfItsType) {
    // No socket is involved: the four calls only queue tasks, which GetTask then hands out in the
    // order of the calls. The expected types are therefore listed in call order.
    RequestTrader trader;
    trader.Request_6019("");
    trader.Request_6014();
    trader.Request_6012();
    trader.Request_6013();
    const ZQX_TASKTYPE expected[] = {ZQX_TASK_QUERY_ORDER, ZQX_TASK_QUERY_POSITION,
                                     ZQX_TASK_QUERY_ACCOUNT, ZQX_TASK_QUERY_TRADE};
    TaskInfo zero;
    std::memset(&zero, 0, sizeof(zero));
    for (ZQX_TASKTYPE type : expected) {
        TaskInfo task;
        ASSERT_NE(trader.GetTask(task), nullptr);
        EXPECT_EQ(task.taskType, type);
        EXPECT_EQ(task.account.Platform, trader.GetPlatform());
        EXPECT_STREQ(task.account.AccountID, "10086");
        // Everything after the head is zero.
        EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(&task) + sizeof(CAccountInfo) + 4,
                              reinterpret_cast<char*>(&zero) + sizeof(CAccountInfo) + 4,
                              sizeof(TaskInfo) - sizeof(CAccountInfo) - 4),
                  0);
    }
    // Four calls gave four tasks, so the fifth read finds the queue empty and returns null.
    TaskInfo none;
    EXPECT_EQ(trader.GetTask(none), nullptr);
}

TEST(QueryRequeries, OrderFilterRunsOverAllParamsUpTo383Characters) {
    RequestTrader trader;
    std::string filter;
    // The letters repeat every 26 places, so a piece that was lost or shifted at the border
    // between two params would show up in the comparison.
    for (int i = 0; i < 400; ++i)
        filter += static_cast<char>('a' + i % 26);
    trader.Request_6019(filter.c_str());
    trader.Request_6019(nullptr);
    // The same variable takes both tasks. The second read must overwrite the long filter of the
    // first with zeros, which is what the last check relies on.
    TaskInfo task;
    ASSERT_NE(trader.GetTask(task), nullptr);
    const char* params = reinterpret_cast<const char*>(task.params);
    EXPECT_EQ(std::string(params, 383), filter.substr(0, 383));
    // Of the 400 letters, those at index 0 to 382 are kept. Index 383 would have held a 't' and
    // holds the closing NUL instead.
    EXPECT_EQ(params[383], '\0');
    ASSERT_NE(trader.GetTask(task), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(task.params), sizeof(task.params)),
              std::string(sizeof(task.params), '\0'));
}

// ---- Result stores

TEST(QueryResults, MarginReadsCopyTheirOwnStore) {
    // Plain functions rather than member pointers: gcc's sanitizer builds misread the latter.
    using Read = unsigned (*)(CRavuZaduve&, CKWData*);
    // The position in this table is the index of the store the read has to copy, so entry 4 must
    // deliver MarginData(4). Lambdas without captures convert to the plain function pointers used
    // here.
    static const Read reads[] = {
        [](CRavuZaduve& t, CKWData* d) { return t.MARGIN_GetPawnStock(d); },
        [](CRavuZaduve& t, CKWData* d) { return t.MARGIN_GetSubjectStock(d); },
        [](CRavuZaduve& t, CKWData* d) { return t.MARGIN_GetFinanceCredit(d); },
        [](CRavuZaduve& t, CKWData* d) { return t.MARGIN_GetTicketCredit(d); },
        [](CRavuZaduve& t, CKWData* d) { return t.MARGIN_GetFinanceAndTicketAmount(d); },
        [](CRavuZaduve& t, CKWData* d) { return t.MARGIN_GetFinanceList(d); },
        [](CRavuZaduve& t, CKWData* d) { return t.MARGIN_GetTicketList(d); },
        [](CRavuZaduve& t, CKWData* d) { return t.MARGIN_GetDebtList(d); },
        [](CRavuZaduve& t, CKWData* d) { return t.MARGIN_GetCreditStock(d); },
        [](CRavuZaduve& t, CKWData* d) { return t.MARGIN_GetAssetLiability(d); },
    };
    RequestTrader trader;
    // Each store gets its own record count as well as its own name, so a read tied to the wrong
    // store fails on either check.
    for (int i = 0; i < 10; ++i) {
        // Store i holds i + 1 records whose first field names the store.
        for (int r = 0; r <= i; ++r) {
            const std::string row = "store" + std::to_string(i) + "|" + std::to_string(r) + "|";
            ASSERT_GE(trader.MarginData(i).Append(row.c_str(), static_cast<int>(row.size())), 0);
        }
    }
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // The target starts with a record of its own, to show that a read replaces the old content
        // and does not append to it.
        CKWData out;
        const std::string stale = "stale|";
        out.Append(stale.c_str(), static_cast<int>(stale.size()));
        // The read gives what the copy's Set gives: the cursor on its first record.
        EXPECT_EQ(reads[i](trader, &out), 0u);
        ASSERT_EQ(out.GetRecNum(), i + 1);
        out.GotoFirst();
        char field[32];
        out.GetFieldValueString(0, field, sizeof(field));
        EXPECT_EQ(std::string(field), "store" + std::to_string(i));
    }
    // An empty store empties the copy and gives no record (-1).
    trader.MarginData(4).Init();
    CKWData out;
    out.Append("stale|", 6);
    // The reads return unsigned, so the -1 arrives as the largest unsigned value and has to be
    // cast for the comparison.
    EXPECT_EQ(reads[4](trader, &out), static_cast<unsigned>(-1));
    EXPECT_EQ(out.GetRecNum(), 0);
}

// Fills the two common stores with rows whose bytes tell where they came from: 12 rows of 204
// bytes for 6103 and 3 rows of 88 bytes for 6106. The largest byte stored is 0xBF, so the 0xEE
// used as filler in the tests can't be mistaken for copied data.
class CommonRows : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 12; ++i) {
            unsigned char row[204];
            for (int b = 0; b < 204; ++b)
                row[b] = static_cast<unsigned char>(i * 16 + b % 16);
            ASSERT_GE(trader.Common6103().AddItem(row, 1), 0);
        }
        for (int i = 0; i < 3; ++i) {
            unsigned char row[88];
            std::memset(row, 0x60 + i, sizeof(row));
            ASSERT_GE(trader.Common6106().AddItem(row, 1), 0);
        }
    }
    // Repeats the formula of SetUp: the high half of the byte is the row and the low half is the
    // offset modulo 16. Row 3, byte 20 gives 48 + 4 = 0x34.
    unsigned char StoredByte(int row, int b) const {
        return static_cast<unsigned char>(row * 16 + b % 16);
    }
    RequestTrader trader;
};

TEST_F(CommonRows, RowsAreCutToTheRoomAndTheCountIsWhatIsStored) {
    ASSERT_EQ(trader.Common6103().GetItemSize(), 204);
    // Room for five rows of 100 bytes, plus 50 spare bytes that must keep the filler.
    std::vector<unsigned char> out(5 * 100 + 50, 0xEE);
    // The result is the number of rows stored, 12, and not the 5 that fitted. A caller can tell
    // from it that rows were left out.
    EXPECT_EQ(trader.GetData_Common(6103, out.data(), 100, 5), 12u);
    for (int r = 0; r < 5; ++r)
        for (int b = 0; b < 100; ++b)
            ASSERT_EQ(out[r * 100 + b], StoredByte(r, b)) << r << "/" << b;
    for (size_t b = 500; b < out.size(); ++b)
        ASSERT_EQ(out[b], 0xEE);
}

TEST_F(CommonRows, WiderRowsKeepTheirTail) {
    // The caller's row size sets the distance between rows in the target. Row 1 starts at byte
    // 300, and the 96 bytes between the end of a stored row and the next one stay untouched.
    std::vector<unsigned char> out(2 * 300, 0xEE);
    EXPECT_EQ(trader.GetData_Common(6103, out.data(), 300, 2), 12u);
    for (int r = 0; r < 2; ++r) {
        for (int b = 0; b < 204; ++b)
            ASSERT_EQ(out[r * 300 + b], StoredByte(r, b));
        for (int b = 204; b < 300; ++b)
            ASSERT_EQ(out[r * 300 + b], 0xEE);
    }
}

TEST_F(CommonRows, SameSizeRowsAndTheOtherStore) {
    std::vector<unsigned char> out(20 * 204, 0xEE);
    EXPECT_EQ(trader.GetData_Common(6103, out.data(), 204, 20), 12u);
    // With equal row sizes the target matches the store as one block of 12 x 204 = 2448 bytes. The
    // byte right behind it still holds the filler, although there was room for 20 rows.
    EXPECT_EQ(std::memcmp(out.data(), trader.Common6103().GetPtr(), 12 * 204), 0);
    EXPECT_EQ(out[12 * 204], 0xEE);

    std::vector<unsigned char> small(4 * 88, 0xEE);
    EXPECT_EQ(trader.GetData_Common(6106, small.data(), 88, 4), 3u);
    // The last byte of the third row is 2 x 88 + 87 = 263. Byte 264 would begin a fourth row,
    // which the store does not have.
    EXPECT_EQ(small[2 * 88 + 87], 0x62);
    EXPECT_EQ(small[3 * 88], 0xEE);
}

TEST_F(CommonRows, OtherCodesAndNoRoomCopyNothing) {
    std::vector<unsigned char> out(204, 0xEE);
    struct Case {
        int code;
        void* destination;
        int rowSize, maxRows;
        unsigned result;
    };
    // An unknown code gives 0. A known code gives the stored count of 12 even when there is no
    // room, no row size or no target, so such a call can be used to ask for the count before
    // allocating.
    const Case cases[] = {
        {6104, out.data(), 204, 1, 0u},  {0, out.data(), 204, 1, 0u},
        {6103, out.data(), 204, 0, 12u}, {6103, out.data(), 204, -1, 12u},
        {6103, out.data(), 0, 1, 12u},   {6103, out.data(), -8, 1, 12u},
        {6103, nullptr, 204, 1, 12u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.rowSize) + "/" +
                     std::to_string(c.maxRows));
        EXPECT_EQ(trader.GetData_Common(c.code, c.destination, c.rowSize, c.maxRows), c.result);
        EXPECT_EQ(out, std::vector<unsigned char>(204, 0xEE));
    }
}

}  // namespace
