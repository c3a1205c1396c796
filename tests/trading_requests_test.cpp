// The order-related requests 6044, 6021, 6022 and 6023 as they arrive at the server, their log
// summaries, and the local refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/zqx_socket.h"
#include "support/request_wire.h"

namespace {

// GBK bytes of the texts the host sees.
const std::string kWrongCurrentPasswordGbk =
    "\xca\xe4\xc8\xeb\xb5\xc4\xa1\xb0\xb5\xb1\xc7\xb0\xc3\xdc\xc2\xeb\xa1\xb1\xb2\xbb\xd5\xfd"
    "\xc8\xb7";  // 输入的“当前密码”不正确
// Common tail of the illegal-character refusals: the order tests look for it anywhere in the
// message, the login test appends it to the field's own text and compares the whole.
const std::string kIllegalCharsGbk =
    "\xba\xac\xd3\xd0\xb7\xc7\xb7\xa8\xd7\xd6\xb7\xfb";  // 含有非法字符

// Copies the bytes in host order, so offset need not be aligned for an int32_t. The caller must
// keep offset + 4 within task.extra.
void PutInt(TaskInfo& task, size_t offset, int32_t value) {
    std::memcpy(task.extra + offset, &value, sizeof(value));
}

// A 6044 task with a distinct value in nearly every place, so a swapped field shows up in the
// expected line. The shareholder text params[4] is not filled in, which leaves that field to the
// account lookup.
TaskInfo MaxVolumeTask() {
    TaskInfo task = MakeTask(ZQX_TASK_QUERY_MAX_VOLUME, 71);
    SetText(task.params[0], "CFFEX");
    SetText(task.params[1], "IF2406");
    task.values[0] = '0';
    task.values[1] = '2';
    task.values[2] = '3';
    task.values[5] = 'x';
    task.price = 1.0005;
    // Comes out as field 17 of the 6044 line, between the shareholder and the account's extra
    // text.
    PutInt(task, 80, 77);
    return task;
}

// A 6021 task in which the price is a text, params[2], and goes out exactly as written, unlike the
// numeric price of 6044. The shareholder text params[4] is again left to the lookup.
TaskInfo InsertTask() {
    TaskInfo task = MakeTask(ZQX_TASK_INSERT_ORDER, 72);
    SetText(task.params[0], "SHSE");
    SetText(task.params[1], "600000");
    SetText(task.params[2], "10.25");
    SetText(task.params[3], "note");
    task.values[0] = '1';
    task.values[1] = '0';
    task.values[2] = '1';
    task.values[4] = 300;
    // Appears only at the end of the log summary; the request line has no field for it.
    task.values[5] = 'k';
    task.extra[111] = 'E';
    PutInt(task, 120, -5);
    PutInt(task, 124, 2024);
    return task;
}

// A 6022 task whose only variable is the traded volume, because that decides the status reported
// after sending: 3 gives '7', 0 gives '6'. The text "why" reaches the log summary but not the
// request line.
TaskInfo CancelTask(int32_t traded) {
    TaskInfo task = MakeTask(ZQX_TASK_CANCEL_ORDER, 73);
    SetText(task.params[0], "why");
    CZqxOrder& o = task.order;
    SetText(o.OrderID, "ORD1");
    o.CancelKeyNo = 12;
    SetText(o.CancelKey3, "K3");
    SetText(o.ExchangeID, "SZSE");
    SetText(o.CancelKey1, "K1");
    SetText(o.CancelKey2, "K2");
    // Differs from both statuses the cancel can report, so a handler that wrote the new status
    // into the task's own order would be noticed.
    o.OrderStatus = '1';
    o.VolumeTotal = 5;
    o.VolumeTraded = traded;
    return task;
}

// Kind 0 has its current password compared with the one the trader holds; the tests send kinds 1
// and 2 to show that other kinds skip that comparison.
TaskInfo PasswordTask(int kind, const char* current, const char* next) {
    TaskInfo task = MakeTask(ZQX_TASK_CHANGE_PASSWORD, 74);
    task.values[0] = kind;
    SetText(task.params[0], current);
    SetText(task.params[1], next);
    return task;
}

using TaskOp = TRT (CRavuZaduve::*)(ZQX_SOCKET, TaskInfo*);

class TradingRequests : public RequestWire {
protected:
    // Calls the handler through its member pointer on the fixture's own socket, so one table of
    // operations can drive all four requests. A test that needs another socket has to make the
    // call itself.
    TRT Run(TaskOp op, TaskInfo& task) { return (trader.*op)(ours, &task); }
};

// ---- 6044

TEST_F(TradingRequests, MaxVolumeLineAndSummary) {
    // An account of another exchange in the slot before the wanted one: the lookup has to match by
    // exchange and cannot simply take slot 0.
    trader.SetExchangeAccount(0, "SHSE", "A000", "");
    trader.SetExchangeAccount(1, "CFFEX", "SH123", "EXT9");
    // The counter holds the last number used, so the next request goes out as 42 and the handler
    // writes 42 back into the task.
    trader.SetRequestNo(41);
    TaskInfo task = MaxVolumeTask();
    ASSERT_EQ(Run(&CRavuZaduve::TaskQueryMaxVolume, task), TRT_WAIT);
    EXPECT_EQ(task.requestNo, 42);
    // 1.0005 is held just below the half step and still goes out as 1.001; offset '2' is 0.
    EXPECT_EQ(OneLine(), "R|MAC01|42|6044|||10086|pw123|IF2406|CFFEX|1.001|0|0|1|x|SH123|77|EXT9|");
    // The summary keeps the task's own offset '2' and hedge '3', where the request line carries
    // the mapped 0 and 1. The password, the 77 and EXT9 are left out of it.
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"Log|3146|R|10086|IF2406|CFFEX|1.001|0|2|3|x|SH123|"}));
}

TEST_F(TradingRequests, MaxVolumeOffsetAndHedgeFlags) {
    struct Case {
        char offset, hedge;
        const char* close;
        const char* hedged;
    };
    // Only offset '1' gives 1 in field 13 and only hedge '3' gives 1 in field 14; the other values
    // tried give 0. Both flags change between cases, so one cannot be mistaken for the other.
    for (const Case& c :
         {Case{'1', '1', "1", "0"}, Case{'2', '3', "0", "1"}, Case{'0', '2', "0", "0"}}) {
        SCOPED_TRACE(std::string(1, c.offset) + c.hedge);
        TaskInfo task = MaxVolumeTask();
        task.values[1] = c.offset;
        task.values[2] = c.hedge;
        ASSERT_EQ(Run(&CRavuZaduve::TaskQueryMaxVolume, task), TRT_WAIT);
        const std::string line = OneLine();
        EXPECT_EQ(FieldOf(line, 13), c.close);
        EXPECT_EQ(FieldOf(line, 14), c.hedged);
    }
}

// Unset characters go out as empty fields, never as a NUL that would end the line early.
TEST_F(TradingRequests, MaxVolumeZeroCharactersGiveEmptyFields) {
    trader.SetExchangeAccount(1, "CFFEX", "SH123", "EXT9");
    trader.SetRequestNo(0);
    TaskInfo task = MaxVolumeTask();
    task.values[0] = 0;
    // The hedge flag is mapped, not copied, so a zero still goes out as 0 in field 14. Only the
    // summary, which shows the raw character, has an empty field for it.
    task.values[2] = 0;
    task.values[5] = 0;
    ASSERT_EQ(Run(&CRavuZaduve::TaskQueryMaxVolume, task), TRT_WAIT);
    EXPECT_EQ(OneLine(), "R|MAC01|1|6044|||10086|pw123|IF2406|CFFEX|1.001||0|0||SH123|77|EXT9|");
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"Log|3146|R|10086|IF2406|CFFEX|1.001||2|||SH123|"}));
}

// ---- 6021

TEST_F(TradingRequests, InsertLineAndSummary) {
    // Slot 3 with the lower slots not set here: the lookup must go on past them to find the
    // exchange.
    trader.SetExchangeAccount(3, "SHSE", "A123456789", "XC");
    trader.SetRequestNo(9);
    TaskInfo task = InsertTask();
    ASSERT_EQ(Run(&CRavuZaduve::TaskInsertOrder, task), TRT_WAIT);
    EXPECT_EQ(task.requestNo, 10);
    // Field 18, between the further text and 'E', is empty in this request. The numbers -5 and
    // 2024 are the two integers stored at offsets 120 and 124 of extra.
    EXPECT_EQ(OneLine(),
              "R|MAC01|10|6021|||10086|pw123|SHSE|600000|1|0|1|300|10.25|A123456789|note||E|-5|"
              "2024|XC|");
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "Log|3147|R|10086|SHSE|600000|10.25|300|1|0|1|A123456789|note|k|"}));
}

TEST_F(TradingRequests, InsertShareholderFields) {
    trader.SetExchangeAccount(0, "SHSE", "A123", "XC");
    struct Case {
        const char* name;
        const char* exchange;
        // Goes into params[4]; an empty one asks for the lookup.
        const char* override_;
        const char* field16;
        const char* field22;
    };
    // Field 22 is filled only from a looked-up account. With an override no account is consulted,
    // so it stays empty even though SHSE has one with XC. When the lookup finds nothing, the order
    // is still sent, with both fields empty.
    const Case cases[] = {
        {"lookup", "SHSE", "", "A123", "XC"},
        {"override wins over the lookup", "SHSE", "B777", "B777", ""},
        {"override cut to 15", "SHSE", "0123456789ABCDEFGH", "0123456789ABCDE", ""},
        {"no account", "SZSE", "", "", ""},
        {"lookup is case-sensitive", "shse", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskInfo task = InsertTask();
        SetText(task.params[0], c.exchange);
        SetText(task.params[4], c.override_);
        ASSERT_EQ(Run(&CRavuZaduve::TaskInsertOrder, task), TRT_WAIT);
        const std::string line = OneLine();
        EXPECT_EQ(FieldOf(line, 16), c.field16);
        EXPECT_EQ(FieldOf(line, 22), c.field22);
        EXPECT_EQ(FieldOf(line, 23), "<none>");
    }
}

TEST_F(TradingRequests, InsertZeroCharactersGiveEmptyFields) {
    TaskInfo task = InsertTask();
    // In 6021 the hedge character is copied as it is, so zero gives an empty field 13, whereas
    // 6044 would send 0 for it.
    task.values[2] = 0;
    task.extra[111] = 0;
    ASSERT_EQ(Run(&CRavuZaduve::TaskInsertOrder, task), TRT_WAIT);
    const std::string line = OneLine();
    EXPECT_EQ(FieldOf(line, 13), "");
    EXPECT_EQ(FieldOf(line, 19), "");
    // The field after the empty one is still in its place, so the bar was written although the
    // character was not.
    EXPECT_EQ(FieldOf(line, 20), "-5");
}

// A text is the field up to its first NUL, and never more than its width.
TEST_F(TradingRequests, TextsEndAtTheirNulOrTheirWidth) {
    TaskInfo task = InsertTask();
    // Twelve bytes: six digits, the NUL, then "|junk". memcpy is needed because a string copy
    // would stop at the NUL and leave the rest out of the field.
    std::memcpy(task.params[1], "600000\0|junk", 12);
    std::memset(task.params[2], '7', sizeof(task.params[2]));  // no NUL in the field
    // This field follows the price in memory, so a read that ran past the price's 64 characters
    // would add "after" to the sevens.
    SetText(task.params[3], "after");
    ASSERT_EQ(Run(&CRavuZaduve::TaskInsertOrder, task), TRT_WAIT);
    const std::string line = OneLine();
    EXPECT_EQ(FieldOf(line, 10), "600000");
    EXPECT_EQ(FieldOf(line, 15), std::string(64, '7'));
    EXPECT_EQ(FieldOf(line, 17), "after");
}

// ---- 6022

TEST_F(TradingRequests, CancelReportsTheRequestedStatusOnACopy) {
    struct Case {
        int32_t traded;
        char status;
    };
    for (const Case& c : {Case{3, '7'}, Case{0, '6'}}) {
        SCOPED_TRACE(c.traded);
        // Events are compared as a whole list below, so those of the previous round must be gone.
        // The counter is reset too, which makes both rounds expect number 101.
        trader.ClearEvents();
        trader.SetRequestNo(100);
        TaskInfo task = CancelTask(c.traded);
        const CZqxOrder before = task.order;
        ASSERT_EQ(Run(&CRavuZaduve::TaskCancelOrder, task), TRT_WAIT);
        EXPECT_EQ(task.requestNo, 101);
        EXPECT_EQ(OneLine(), "R|MAC01|101|6022|||10086|pw123|ORD1|12|K3|SZSE|K1|K2|");
        // The summary comes first, then the status.
        EXPECT_EQ(Events(),
                  (std::vector<std::string>{"Log|3148|R|10086|ORD1|why",
                                            "OnOrderStatus|ORD1|" + std::string(1, c.status)}));
        // The caller's order must come back byte for byte, with OrderStatus still '1', although
        // the callback was told '7' or '6'.
        EXPECT_EQ(std::memcmp(&before, &task.order, sizeof(before)), 0);
    }
}

// ---- 6023

TEST_F(TradingRequests, PasswordChangeChecksOnlyTheTradingPassword) {
    trader.SetRequestNo(5);
    TaskInfo wrong = PasswordTask(0, "pw124", "new1");
    EXPECT_EQ(Run(&CRavuZaduve::TaskChangePassword, wrong), TRT_DONE);
    // A wrong password is reported with code 3, while texts with illegal characters are reported
    // with code 1.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnChangePasswordResult|3|" +
                                                  kWrongCurrentPasswordGbk + "|74"}));
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(wrong.requestNo, 0);

    // A prefix of the password is not the password.
    TaskInfo prefix = PasswordTask(0, "pw12", "new1");
    EXPECT_EQ(Run(&CRavuZaduve::TaskChangePassword, prefix), TRT_DONE);

    trader.ClearEvents();
    // "fund" is not the trader's password, yet the request is sent, and the given text stands in
    // field 8, where the other requests carry the trader's password. It gets number 6 after a
    // counter of 5, so the two refusals used none.
    TaskInfo otherKind = PasswordTask(1, "fund", "new2");
    ASSERT_EQ(Run(&CRavuZaduve::TaskChangePassword, otherKind), TRT_WAIT);
    EXPECT_EQ(OneLine(), "R|MAC01|6|6023|||10086|fund|fund|new2|1|");
    EXPECT_EQ(Events(), (std::vector<std::string>{"Log|3156|R|10086|1|"}));

    TaskInfo right = PasswordTask(0, "pw123", "new3");
    ASSERT_EQ(Run(&CRavuZaduve::TaskChangePassword, right), TRT_WAIT);
    EXPECT_EQ(OneLine(), "R|MAC01|7|6023|||10086|pw123|pw123|new3|0|");
    // Sending the change does not replace the password the trader holds; requests that follow
    // still carry the old one.
    EXPECT_STREQ(trader.GetPassword(), "pw123");
}

// A new trading password the login would refuse (32 characters or more, the whole field
// without an end) is refused before anything goes out; other kinds go to the server.
TEST_F(TradingRequests, NewTradingPasswordTheLoginWouldRefuseIsRefusedLocally) {
    const std::string tooLong =
        "\xd0\xc2\xc3\xdc\xc2\xeb\xb9\xfd\xb3\xa4\xa3\xac\xd7\xee"
        "\xb6\xe0"
        "31\xb8\xf6\xd7\xd6\xb7\xfb";  // 新密码过长，最多31个字符
    const struct {
        int32_t kind;
        std::string next;
        bool sent;
    } cases[] = {
        {0, std::string(31, 'n'), true},  {0, std::string(32, 'n'), false},
        {0, std::string(40, 'n'), false}, {0, std::string(64, 'n'), false},
        {1, std::string(40, 'n'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.next.size()));
        trader.ClearEvents();
        TaskInfo task = PasswordTask(c.kind, c.kind == 0 ? "pw123" : "fund", "");
        std::memcpy(task.params[1], c.next.data(), c.next.size());  // 64: no NUL in the field
        if (c.sent) {
            ASSERT_EQ(Run(&CRavuZaduve::TaskChangePassword, task), TRT_WAIT);
            EXPECT_EQ(FieldOf(OneLine(), 10), c.next);
            continue;
        }
        EXPECT_EQ(Run(&CRavuZaduve::TaskChangePassword, task), TRT_DONE);
        EXPECT_EQ(Events(),
                  (std::vector<std::string>{"OnChangePasswordResult|1|" + tooLong + "|74"}));
        EXPECT_TRUE(Received().empty());
        EXPECT_EQ(task.requestNo, 0);
    }
    EXPECT_STREQ(trader.GetPassword(), "pw123");
}

// ---- Common to the four

struct OpCase {
    const char* name;
    TaskOp op;
    // Builds a fresh task per call, since handlers write the request number into the task and some
    // tests damage its texts.
    std::function<TaskInfo()> make;
    const char* failureCallback;  // the callback of a refusal
};

// The order of the entries matters: the refusal cases pick their operation by index, 0 for 6044 up
// to 3 for 6023. A new entry belongs at the end, and the numbering test then needs a longer
// expected list.
const std::vector<OpCase>& AllOps() {
    static const std::vector<OpCase> ops = {
        {"6044", &CRavuZaduve::TaskQueryMaxVolume, MaxVolumeTask, "OnQueryMaxVolumeResult"},
        {"6021", &CRavuZaduve::TaskInsertOrder, InsertTask, "OnInsertOrderResult"},
        {"6022", &CRavuZaduve::TaskCancelOrder, [] { return CancelTask(1); },
         "OnCancelOrderResult"},
        {"6023", &CRavuZaduve::TaskChangePassword,
         [] { return PasswordTask(0, "pw123", "n3wSecret"); }, "OnChangePasswordResult"},
    };
    return ops;
}

TEST_F(TradingRequests, SummariesNeverCarryAPassword) {
    for (const OpCase& c : AllOps()) {
        SCOPED_TRACE(c.name);
        trader.ClearEvents();
        TaskInfo task = c.make();
        ASSERT_EQ(Run(c.op, task), TRT_WAIT);
        // The password must be on the wire, otherwise its absence from the log would prove
        // nothing.
        EXPECT_NE(OneLine().find("pw123"), std::string::npos);
        // Filtered by prefix because a sent cancel also records an OnOrderStatus, which would
        // upset the count of one.
        const std::vector<std::string> logs = Events("Log|");
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].find("pw123"), std::string::npos) << logs[0];
        EXPECT_EQ(logs[0].find("n3wSecret"), std::string::npos) << logs[0];
    }
}

TEST_F(TradingRequests, ConsecutiveTasksTakeConsecutiveNumbers) {
    trader.SetRequestNo(-1);  // 0 is skipped
    std::vector<int32_t> numbers;
    for (const OpCase& c : AllOps()) {
        TaskInfo task = c.make();
        ASSERT_EQ(Run(c.op, task), TRT_WAIT);
        numbers.push_back(task.requestNo);
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4}));
    // Read only after all four sends, so the lines also show that the requests arrive in the order
    // of their numbers.
    const std::vector<std::string> lines = Received();
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(FieldOf(lines[i], 3), std::to_string(numbers[i]));
}

TEST_F(TradingRequests, FailedSendIsAnErrorAndTellsNothing) {
    for (const OpCase& c : AllOps()) {
        SCOPED_TRACE(c.name);
        trader.ClearEvents();
        TaskInfo task = c.make();
        // Run would use the working socket, so the handler is called directly. A failed send
        // returns TRT_ERROR, unlike a local refusal, which returns TRT_DONE and does tell its
        // callback.
        EXPECT_EQ((trader.*c.op)(ZQX_INVALID_SOCKET, &task), TRT_ERROR);
        EXPECT_TRUE(Events("On").empty());  // no OnOrderStatus for an unsent cancel
    }
}

// ---- Texts that would break the request line are refused before anything goes out

TEST_F(TradingRequests, TextsThatWouldBreakTheLineAreRefused) {
    struct Case {
        const char* field;
        size_t op;  // index in AllOps()
        // Puts the bad character into one text or flag of an otherwise valid task, so the refusal
        // can come only from that field.
        std::function<void(TaskInfo&, char)> spoil;
        const char* message;  // GBK start of the message
    };
    // Some positions are inside the text, others replace its closing NUL: index 6 of "600000"
    // makes the bad character the seventh. The current-password case uses kind 2, because for kind
    // 0 a spoiled password would also fail the comparison with the trader's.
    const Case cases[] = {
        {"6044 exchange", 0, [](TaskInfo& t, char c) { t.params[0][2] = c; },
         "\xbd\xbb\xd2\xd7\xcb\xf9\xb4\xfa\xc2\xeb"},
        {"6044 instrument", 0, [](TaskInfo& t, char c) { t.params[1][0] = c; },
         "\xba\xcf\xd4\xbc\xb4\xfa\xc2\xeb"},
        {"6044 shareholder", 0,
         [](TaskInfo& t, char c) {
             // The builder leaves this field empty. Without a first character, the bad one at
             // index 1 would lie after the NUL and would not count as text.
             SetText(t.params[4], "A1");
             t.params[4][1] = c;
         },
         "\xb9\xc9\xb6\xab\xb4\xfa\xc2\xeb"},
        {"6044 direction", 0, [](TaskInfo& t, char c) { t.values[0] = c; },
         "\xc2\xf2\xc2\xf4\xb7\xbd\xcf\xf2"},
        {"6044 further character", 0, [](TaskInfo& t, char c) { t.values[5] = c; },
         "\xce\xaf\xcd\xd0\xb8\xbd\xbc\xd3\xb1\xea\xd6\xbe"},
        {"6021 exchange", 1, [](TaskInfo& t, char c) { t.params[0][1] = c; },
         "\xbd\xbb\xd2\xd7\xcb\xf9\xb4\xfa\xc2\xeb"},
        {"6021 instrument", 1, [](TaskInfo& t, char c) { t.params[1][6] = c; },
         "\xba\xcf\xd4\xbc\xb4\xfa\xc2\xeb"},
        {"6021 price", 1, [](TaskInfo& t, char c) { t.params[2][1] = c; },
         "\xce\xaf\xcd\xd0\xbc\xdb\xb8\xf1"},
        {"6021 further text", 1, [](TaskInfo& t, char c) { t.params[3][0] = c; },
         "\xce\xaf\xcd\xd0\xb8\xbd\xbc\xd3"},
        {"6021 direction", 1, [](TaskInfo& t, char c) { t.values[0] = c; },
         "\xc2\xf2\xc2\xf4\xb7\xbd\xcf\xf2"},
        {"6021 offset", 1, [](TaskInfo& t, char c) { t.values[1] = c; },
         "\xbf\xaa\xc6\xbd\xb1\xea\xd6\xbe"},
        {"6021 hedge", 1, [](TaskInfo& t, char c) { t.values[2] = c; },
         "\xcd\xb6\xbb\xfa\xcc\xd7\xb1\xa3\xb1\xea\xd6\xbe"},
        {"6021 shareholder", 1,
         [](TaskInfo& t, char c) {
             SetText(t.params[4], "B7");
             t.params[4][0] = c;
         },
         "\xb9\xc9\xb6\xab\xb4\xfa\xc2\xeb"},
        {"6021 extra char", 1, [](TaskInfo& t, char c) { t.extra[111] = c; },
         "\xce\xaf\xcd\xd0\xb8\xbd\xbc\xd3"},
        {"6022 order id", 2, [](TaskInfo& t, char c) { t.order.OrderID[4] = c; },
         "\xce\xaf\xcd\xd0\xb1\xe0\xba\xc5"},
        {"6022 cancel key 1", 2, [](TaskInfo& t, char c) { t.order.CancelKey1[1] = c; },
         "\xb3\xb7\xb5\xa5\xb1\xea\xca\xb6"},
        {"6022 cancel key 2", 2, [](TaskInfo& t, char c) { t.order.CancelKey2[0] = c; },
         "\xb3\xb7\xb5\xa5"},
        {"6022 cancel key 3", 2, [](TaskInfo& t, char c) { t.order.CancelKey3[2] = c; },
         "\xb3\xb7\xb5\xa5\xb1\xea\xca\xb6"},
        {"6022 exchange filling its field", 2,
         [](TaskInfo& t, char c) {
             // With no NUL the text runs to the width of the field, so the check has to go by that
             // width to reach the character at index 11.
             std::memset(t.order.ExchangeID, 'E', sizeof(t.order.ExchangeID));
             t.order.ExchangeID[11] = c;
         },
         "\xbd\xbb\xd2\xd7\xcb\xf9"},
        {"6023 new password", 3, [](TaskInfo& t, char c) { t.params[1][3] = c; },
         "\xd0\xc2\xc3\xdc\xc2\xeb"},
        {"6023 current password of another kind", 3,
         [](TaskInfo& t, char c) { t.values[0] = 2, t.params[0][0] = c; },
         "\xb5\xb1\xc7\xb0\xc3\xdc\xc2\xeb"},
    };
    for (const Case& c : cases) {
        for (char bad : {'|', '\r', '\n'}) {
            // The character is shown by its code, 124, 13 or 10, as a raw line break would garble
            // the trace.
            SCOPED_TRACE(std::string(c.field) + " with " + std::to_string(bad));
            trader.ClearEvents();
            trader.SetRequestNo(20);
            const OpCase& op = AllOps()[c.op];
            TaskInfo task = op.make();
            c.spoil(task, bad);
            EXPECT_EQ(Run(op.op, task), TRT_DONE);
            EXPECT_TRUE(Received().empty());
            EXPECT_EQ(task.requestNo, 0);
            const std::vector<std::string> events = Events();
            ASSERT_EQ(events.size(), 1u);  // no summary, no status
            const std::string expected = std::string(op.failureCallback) + "|1|" + c.message;
            // Compares only the beginning, that is the callback, code 1 and the field's name; the
            // illegal-characters text is then looked for separately.
            EXPECT_EQ(events[0].compare(0, expected.size(), expected), 0) << events[0];
            EXPECT_NE(events[0].find(kIllegalCharsGbk), std::string::npos);
            // Three characters are a bar and a two-digit id, which holds for the ids 71 to 74 used
            // here. An id of another length would need another count.
            EXPECT_EQ(events[0].substr(events[0].size() - 3), "|" + std::to_string(task.requestID));
            // GetRequestNo itself takes the next number: 21 after a counter of 20. Had the refused
            // handler used one, this would give 22.
            EXPECT_EQ(trader.GetRequestNo(), 21);  // no number was taken
        }
    }
}

// A bar beyond what goes out (after the NUL, or beyond the 15 shareholder characters) is no
// part of the text.
TEST_F(TradingRequests, BarsOutsideTheTextAreNotRefused) {
    TaskInfo task = InsertTask();
    std::memcpy(task.params[1], "600000\0|", 8);
    // Sixteen characters with the bar at index 15, just past the 15 that are sent, so the check
    // must look at the cut text.
    SetText(task.params[4], "0123456789ABCDE|");
    ASSERT_EQ(Run(&CRavuZaduve::TaskInsertOrder, task), TRT_WAIT);
    const std::string line = OneLine();
    EXPECT_EQ(FieldOf(line, 10), "600000");
    EXPECT_EQ(FieldOf(line, 16), "0123456789ABCDE");
}

// ---- The login's own texts, checked before any server is contacted

class LoginChecks : public TradingRequests {
protected:
    void SetUp() override {
        TradingRequests::SetUp();
        // Must come before AddTradeServer, because it fills in the port that the server address is
        // built from.
        listener = ZqxListenLoopback(&port, 4);
        ASSERT_NE(listener, ZQX_INVALID_SOCKET);
        trader.AddTradeServer(("tcp://127.0.0.1:" + std::to_string(port)).c_str());
        trader.SetLoginTimeout(300);  // should a connection be made after all
    }
    void TearDown() override {
        ZqxCloseSocket(listener);
        TradingRequests::TearDown();
    }
    // Logs in with the task; gives the one OnLoginResult told.
    std::string Login(TaskInfo& task) {
        // Leaves only this login's events, so the count of one below holds when a test logs in
        // repeatedly.
        trader.ClearEvents();
        ZQX_SOCKET sock = ZQX_INVALID_SOCKET;
        // The login fails in all these tests, even with an acceptable password, so the socket must
        // stay invalid. These are EXPECTs because ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_EQ(trader.TaskLogin(&sock, 0, &task), TRT_ERROR);
        EXPECT_EQ(sock, ZQX_INVALID_SOCKET);
        const std::vector<std::string> told = Events("OnLoginResult|");
        EXPECT_EQ(told.size(), 1u);
        // A failed EXPECT does not stop the function, so an empty list has to be handled before
        // taking its first element.
        return told.empty() ? std::string() : told[0];
    }
    // Whether the login connected: the connection would be waiting in the backlog.
    bool SomebodyConnected() {
        // The system completes a connection before it is accepted, so one made during the finished
        // login can still be found here. Each call takes and closes at most one.
        const ZQX_SOCKET accepted = ZqxAccept(listener, 20);
        if (accepted == ZQX_INVALID_SOCKET) return false;
        ZqxCloseSocket(accepted);
        return true;
    }
    static TaskInfo LoginTask() {
        TaskInfo task = MakeTask(ZQX_TASK_LOGIN, 75);
        SetText(task.params[0], "pw123");
        // Two-character texts, so that index 1, where the refusal test puts its bad character, is
        // the last character of each.
        for (int i = 1; i <= 4; ++i)
            SetText(task.params[i], ("p" + std::to_string(i)).c_str());
        return task;
    }

    ZQX_SOCKET listener = ZQX_INVALID_SOCKET;
    uint16_t port = 0;
};

TEST_F(LoginChecks, TextsThatWouldBreakTheLoginLineAreRefused) {
    const std::string loginParam = "\xb5\xc7\xc2\xbc\xb2\xce\xca\xfd";  // 登录参数
    struct Case {
        int param;  // the task's params[param] is spoiled
        std::string message;
    };
    const Case cases[] = {
        {0, "\xc3\xdc\xc2\xeb" + kIllegalCharsGbk},  // 密码
        {1, loginParam + "1" + kIllegalCharsGbk},   {2, loginParam + "2" + kIllegalCharsGbk},
        {3, loginParam + "3" + kIllegalCharsGbk},   {4, loginParam + "4" + kIllegalCharsGbk},
    };
    for (const Case& c : cases) {
        for (char bad : {'|', '\r', '\n'}) {
            SCOPED_TRACE("params[" + std::to_string(c.param) + "] with " + std::to_string(bad));
            TaskInfo task = LoginTask();
            task.params[c.param][1] = bad;
            EXPECT_EQ(Login(task), "OnLoginResult|1|" + c.message + "|NULL|75");
            EXPECT_EQ(task.requestNo, 0);
            EXPECT_FALSE(SomebodyConnected());
        }
    }
}

// The trader keeps the accepted password in 31 characters for every later request: a longer
// one would log in and then send a cut one.
TEST_F(LoginChecks, PasswordLongerThanTheTraderKeepsIsRefused) {
    // The literal is split before "31" because hex digits directly after \xe0 would be read as
    // part of that escape.
    const std::string tooLong =
        "\xc3\xdc\xc2\xeb\xb9\xfd\xb3\xa4\xa3\xac\xd7\xee\xb6\xe0"
        "31\xb8\xf6\xd7\xd6\xb7\xfb";        // 密码过长，最多31个字符
    // 32 is the first length over the limit and 63 the longest that leaves room for a NUL.
    for (size_t length : {32u, 63u, 64u}) {  // 64: the field holds no NUL
        SCOPED_TRACE(length);
        TaskInfo task = LoginTask();
        std::memset(task.params[0], 'k', length);
        EXPECT_EQ(Login(task), "OnLoginResult|1|" + tooLong + "|NULL|75");
        EXPECT_FALSE(SomebodyConnected());
    }

    // 31 characters pass the local checks: the login goes on to the server (and stops at the
    // missing server key here).
    TaskInfo task = LoginTask();
    std::memset(task.params[0], 'k', 31);
    // The login still fails, so what counts is that the reason is another one and, below, that a
    // connection was made.
    EXPECT_EQ(Login(task).find(tooLong), std::string::npos);
    EXPECT_TRUE(SomebodyConnected());
}

// ---- The shareholder lookup

TEST_F(TradingRequests, QueryGDZHTakesTheFirstExactMatchCutToTheSizes) {
    // Two accounts for the same exchange: the lower slot must win.
    trader.SetExchangeAccount(2, "SZSE", "first", "X1");
    trader.SetExchangeAccount(5, "SZSE", "second", "X2");
    char holder[4];
    char extra[8];
    // The filler shows up any byte the lookup leaves untouched.
    std::memset(holder, 'z', sizeof(holder));
    std::memset(extra, 'z', sizeof(extra));
    EXPECT_TRUE(trader.QueryGDZH("SZSE", holder, sizeof(holder), extra, sizeof(extra)));
    // Compared over the full buffer, NULs included: "first" in 4 bytes becomes "fir" and a NUL,
    // and "X1" in 8 bytes is followed by six NULs.
    EXPECT_EQ(std::string(holder, sizeof(holder)), std::string("fir\0", 4));
    EXPECT_EQ(std::string(extra, sizeof(extra)), std::string("X1\0\0\0\0\0\0", 8));

    // A shortened key, one with a trailing space and one in the wrong case. On a miss the holder
    // buffer is zeroed, so a caller that goes on reads an empty text and not leftovers.
    for (const char* key : {"SZS", "SZSE ", "szse"}) {
        SCOPED_TRACE(key);
        std::memset(holder, 'z', sizeof(holder));
        EXPECT_FALSE(trader.QueryGDZH(key, holder, sizeof(holder), extra, sizeof(extra)));
        EXPECT_EQ(std::string(holder, sizeof(holder)), std::string(4, '\0'));
    }
}

}  // namespace
