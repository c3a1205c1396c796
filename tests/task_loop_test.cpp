// The task thread's loop end to end: a trader's own thread against the test trade server on
// loopback. The clock is frozen and moved by the tests, so the 10 s and 45 s timers pass at
// once; the short real waits only give the loop a few passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CRavuZaduve.h"
#include "foundation/trader_side.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_socket.h"
#include "platform/zqx_testhooks.h"
#include "sim_faults.h"
#include "sim_script.h"
#include "sim_server.h"
#include "support/capture_adapter.h"
#include "trader/common_request.h"

namespace {

using Events = std::vector<std::string>;
using zqxsim::CSimServer;
using zqxsim::SimScript;

constexpr char kAccount[] = "10086";
constexpr char kPassword[] = "Pw-loop-7";
constexpr uint32_t kWaitMs = 3000;  // bound of every wait for something that must happen

void Idle(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Stands in for the request builders: the query tasks send a request line of their own, and
// the answer operations, notices and adapter requests are recorded.
class LoopTrader : public CaptureAdapter {
public:
    explicit LoopTrader(const char* account = kAccount) : CaptureAdapter(nullptr, 0, account) {
        Side()->loginTimeoutMs = 2000;
    }

    // "R|<mac>|<no>|<code>|||<account>|<password>|", sent as the base builders do.
    TRT Send(ZQX_SOCKET sock, TaskInfo* task, int code) {
        task->requestNo = GetRequestNo();
        char line[256];
        const int n = std::snprintf(line, sizeof(line), "R|%s|%d|%d|||%s|%s|", macAddr,
                                    task->requestNo, code, accountInfo.AccountID, password);
        return SendRequest(sock, line, n);
    }
    ZQX_SOCKET Socket() const { return socket; }
    // An adapter's own store, past RequestStop.
    void StoreStop(int32_t value) { stopRequested = value; }
    void SetLoginTimeout(int32_t ms) { Side()->loginTimeoutMs = ms; }
    // As an adapter that writes the field itself would: width bytes, no NUL added.
    void WriteMac(const std::string& raw) {
        std::memset(macAddr, 0, sizeof(macAddr));
        std::memcpy(macAddr, raw.data(), std::min(raw.size(), sizeof(macAddr)));
    }

    // What the query-account task does instead of sending, when set (runs on the loop thread).
    std::function<TRT(ZQX_SOCKET, TaskInfo*)> accountHook;
    // Runs after a notice line or an account answer line was recorded, when set.
    std::function<void(const char*)> lineHook;
    // Test-clock milliseconds that every login takes.
    uint32_t loginTicks = 0;

    TRT TaskLogin(ZQX_SOCKET* sock, int automatic, TaskInfo* task) override {
        const TRT result = CaptureAdapter::TaskLogin(sock, automatic, task);
        ZqxTestAdvanceTicks(loginTicks);
        return result;
    }

    TRT TaskQueryAccount(ZQX_SOCKET sock, TaskInfo* task) override {
        return accountHook ? accountHook(sock, task) : Send(sock, task, 6012);
    }
    TRT TaskQueryTrade(ZQX_SOCKET sock, TaskInfo* task) override { return Send(sock, task, 6013); }
    TRT TaskQueryPosition(ZQX_SOCKET sock, TaskInfo* task) override {
        return Send(sock, task, 6014);
    }

    void QueryAccountResult(TaskInfo* task, const char* line) override {
        Answer("QueryAccountResult", task, line);
        if (lineHook) lineHook(line);
    }
    void QueryTradeResult(TaskInfo* task, const char* line) override {
        Answer("QueryTradeResult", task, line);
    }
    void QueryPositionResult(TaskInfo* task, const char* line) override {
        Answer("QueryPositionResult", task, line);
    }
    void ProcessNotify(const char* line) override {
        Record(std::string("Notify|") + line);
        if (lineHook) lineHook(line);
    }

    TRT TaskNormalRequest(ZQX_SOCKET, TaskInfo* task, int code) override {
        Record("Normal|" + std::to_string(code) + "|" + std::to_string(task->taskType) + "|" +
               task->extra);
        return TRT_DONE;
    }
    TRT TaskNormalRequest(ZQX_SOCKET, TaskInfo*, TListBuffer& rows, int code) override {
        const char* which = &rows == &commonData6103   ? "6103 rows"
                            : &rows == &commonData6106 ? "6106 rows"
                                                       : "other rows";
        Record("Rows|" + std::to_string(code) + "|" + which);
        return TRT_DONE;
    }
    TRT TaskNormalRequest(ZQX_SOCKET, TaskInfo*, CKWData& records, int code) override {
        int which = -1;
        for (int i = 0; i < 10; ++i)
            if (&records == &marginData[i]) which = i;
        Record("Records|" + std::to_string(code) + "|set " + std::to_string(which));
        return TRT_DONE;
    }

    void Answer(const char* name, const TaskInfo* task, const char* line) {
        Record(std::string(name) + "|" + std::to_string(task->requestNo) + "|" +
               std::to_string(task->requestID) + "|" + line);
    }
};

TaskInfo Task(int32_t type, int32_t requestID = 0) {
    TaskInfo t;
    std::memset(&t, 0, sizeof(t));
    t.taskType = static_cast<ZQX_TASKTYPE>(type);
    t.requestID = requestID;
    return t;
}

TaskInfo LoginTask(const char* password, int32_t requestID = 1) {
    TaskInfo t = Task(ZQX_TASK_LOGIN, requestID);
    std::strcpy(t.params[0], password);
    return t;
}

std::string Gbk(const char* prefix, const char* text) {
    return std::string(prefix) + text;
}

// The parts of the log line of a loss after its cause (GBK).
std::string Detail(const char* text) {
    return std::string("\xa3\xa8") + text + "\xa3\xa9";  // （text）
}
std::string ErrorCode(const char* code) {
    return Detail((std::string("\xb4\xed\xce\xf3\xc2\xeb ") + code).c_str());  // 错误码
}
// The log line of a loss whose cause came with an error of the socket, whichever the
// platform's number is (matched as a prefix, see ExpectTail).
std::string AnyErrorCause(const char* cause) {
    const std::string line = Gbk("Log|0|2|", cause) + ErrorCode("*");
    return line.substr(0, line.find('*') + 1);
}
std::string SendFailedCause() {
    return AnyErrorCause(kZqxTextSendFailed);
}

Events operator+(Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class TaskLoopThreaded : public ::testing::Test {
protected:
    virtual uint32_t StartTick() const { return 1000000; }

    void SetUp() override {
        ZqxTestFreezeTicks(StartTick());
        ASSERT_NE(sim.Start(), 0);
        zqxsim::SimAccount account;
        account.password = kPassword;
        sim.SetAccount(kAccount, account);
        sim.SetRequestHandler(script.Handler());
        const std::vector<unsigned char> der = sim.PublicKeyDer();
        ASSERT_EQ(trader.SetLoginServerKey(der.data(), static_cast<int>(der.size())), 1);
        trader.SetBroker("8888");
        trader.AddTradeServer(("tcp://127.0.0.1:" + std::to_string(sim.Port())).c_str());
    }
    void TearDown() override {
        StopLoop();
        trader.Close();
        sim.Stop();
        ZqxTestResetTicks();
    }

    void StartLoop() {
        loopEnded = false;
        loop = std::thread([this] {
            CRavuZaduve::TaskThread(&trader);
            loopEnded = true;
        });
    }
    // Whether the loop ends within ms of real time.
    bool LoopEndsWithin(uint32_t ms) {
        for (uint32_t waited = 0; waited < ms && !loopEnded; waited += 1, Idle(1)) {
        }
        return loopEnded;
    }
    void StopLoop() {
        trader.RequestStop();
        if (loop.joinable()) loop.join();
    }
    void Queue(TaskInfo task) { trader.AddTask(&task); }

    // Waits until event has been recorded count times.
    bool WaitFor(const std::string& event, size_t count = 1) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < end) {
            const Events e = trader.Events();
            if (static_cast<size_t>(std::count(e.begin(), e.end(), event)) >= count) return true;
            Idle(1);
        }
        return false;
    }
    size_t Count(const std::string& event) const {
        const Events e = trader.Events();
        return static_cast<size_t>(std::count(e.begin(), e.end(), event));
    }
    // Starts the loop if needed, logs in and returns the server's connection.
    int LogIn() {
        if (!loop.joinable()) StartLoop();
        const size_t before = Count("OnConnectionStatus|0|1");
        Queue(LoginTask(kPassword));
        EXPECT_TRUE(WaitFor("OnConnectionStatus|0|1", before + 1));
        return sim.LatestConnection();
    }
    int EmptyFrames(int connection) const {
        for (const zqxsim::SimConnection& c : sim.Connections())
            if (c.index == connection) return c.emptyFrames;
        return -1;
    }
    bool WaitForEmptyFrames(int connection, int count) {
        for (uint32_t waited = 0; waited < kWaitMs; waited += 2, Idle(2))
            if (EmptyFrames(connection) >= count) return true;
        return false;
    }
    // The last events are expected, in order; an expected event ending with '*' matches any
    // event that starts with the rest.
    void ExpectTail(const Events& expected) const {
        const Events got = Tail(expected.size());
        bool same = got.size() == expected.size();
        for (size_t i = 0; same && i < got.size(); ++i) {
            const std::string& e = expected[i];
            same = !e.empty() && e.back() == '*'
                       ? got[i].compare(0, e.size() - 1, e, 0, e.size() - 1) == 0
                       : got[i] == e;
        }
        EXPECT_TRUE(same) << ::testing::PrintToString(got) << "\n  expected "
                          << ::testing::PrintToString(expected);
    }
    Events Tail(size_t n) const {
        const Events e = trader.Events();
        return Events(e.end() - static_cast<std::ptrdiff_t>(std::min(n, e.size())), e.end());
    }

    CSimServer sim;
    SimScript script;
    LoopTrader trader;
    std::thread loop;
    std::atomic<bool> loopEnded{false};
};

TEST_F(TaskLoopThreaded, RequestAnsweredInPartsReachesItsOperationUntilTheFinalLine) {
    script.On(6013, {{"P|6013|{no}|first|"}, {"P|6013|{no}|second|"}, {"A|6013|{no}|last|"}});
    const int connection = LogIn();
    Queue(Task(ZQX_TASK_QUERY_TRADE, 77));
    ASSERT_TRUE(script.WaitForRequests(1, kWaitMs));
    const zqxsim::SimRequest request = script.Requests()[0];
    const std::string no = std::to_string(request.requestNo);
    EXPECT_EQ(request.line, std::string("R|") + trader.GetMacAddr() + "|" + no + "|6013|||" +
                                kAccount + "|" + kPassword + "|");
    EXPECT_EQ(request.code, 6013);

    ASSERT_TRUE(WaitFor("QueryTradeResult|" + no + "|77|A|6013|" + no + "|last|"));
    // The task left the pending list with its final line: a late line finds nothing.
    ASSERT_TRUE(sim.SendLines(connection, {"A|6013|" + no + "|late|"}));
    ASSERT_TRUE(WaitFor("QueryTradeResult|0|0|A|6013|" + no + "|late|"));
    EXPECT_EQ(trader.EventsStartingWith("Query"),
              (Events{"QueryTradeResult|" + no + "|77|P|6013|" + no + "|first|",
                      "QueryTradeResult|" + no + "|77|P|6013|" + no + "|second|",
                      "QueryTradeResult|" + no + "|77|A|6013|" + no + "|last|",
                      "QueryTradeResult|0|0|A|6013|" + no + "|late|"}));
}

TEST_F(TaskLoopThreaded, ServerControlCodesReachTheLoop) {
    const int connection = LogIn();
    ASSERT_TRUE(sim.SendLines(connection, {"A|56001|0|"}));
    EXPECT_TRUE(WaitFor("OnServerNotice|NULL"));
}

TEST_F(TaskLoopThreaded, FramesAreTakenWholeHoweverTheyArrive) {
    const int connection = LogIn();
    // Two frames in one send, the second a notice of three lines.
    ASSERT_TRUE(sim.SendMessages(connection, {{"N|one|"}, {"I|two|", "N|three|", "N|four|"}}));
    // The empty frame, a kind this side ignores, and a notice whose empty line ends it.
    ASSERT_TRUE(sim.SendKeepAlive(connection));
    ASSERT_TRUE(sim.SendLines(connection, {"X|ignored|"}));
    ASSERT_TRUE(sim.SendLines(connection, {"N|five|", "", "N|after the end|"}));
    // One frame over several receives.
    sim.SetSplitSends(4, 15);
    ASSERT_TRUE(sim.SendLines(connection, {"N|six, sent four bytes at a time|"}));
    ASSERT_TRUE(WaitFor("Notify|N|six, sent four bytes at a time|"));
    EXPECT_EQ(trader.EventsStartingWith("Notify"),
              (Events{"Notify|N|one|", "Notify|I|two|", "Notify|N|three|", "Notify|N|four|",
                      "Notify|N|five|", "Notify|N|six, sent four bytes at a time|"}));
    EXPECT_EQ(Count("OnConnectionStatus|0|-1"), 0u);
}

// Sends of several threads to one connection go out frame by frame, never mixed.
TEST_F(TaskLoopThreaded, ConcurrentServerSendsArriveAsWholeFrames) {
    const int connection = LogIn();
    // In pieces, so that sends without the lock would mix.
    sim.SetSplitSends(64, 0);
    constexpr int kEach = 300;
    // Text that does not compress much, so each frame is several pieces.
    std::string noise;
    std::mt19937 rng(11);
    for (int i = 0; i < 600; ++i)
        noise += static_cast<char>('a' + rng() % 26);
    std::atomic<int> ready{0};
    auto sender = [&](const std::string& name) {
        ++ready;
        while (ready < 2) {
        }
        for (int i = 0; i < kEach; ++i)
            EXPECT_TRUE(sim.Outlet().Send(connection,
                                          {"N|" + name + "|" + std::to_string(i) + "|" + noise}));
    };
    std::thread a(sender, "a");
    std::thread b(sender, "b");
    a.join();
    b.join();
    const std::string tail = "|" + noise;
    ASSERT_TRUE(WaitFor("Notify|N|a|" + std::to_string(kEach - 1) + tail));
    ASSERT_TRUE(WaitFor("Notify|N|b|" + std::to_string(kEach - 1) + tail));
    Events fromA, fromB;
    for (const std::string& e : trader.EventsStartingWith("Notify"))
        (e.compare(0, 11, "Notify|N|a|") == 0 ? fromA : fromB).push_back(e);
    ASSERT_EQ(fromA.size(), static_cast<size_t>(kEach));
    ASSERT_EQ(fromB.size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(fromA[i], "Notify|N|a|" + std::to_string(i) + tail);
        EXPECT_EQ(fromB[i], "Notify|N|b|" + std::to_string(i) + tail);
    }
    EXPECT_EQ(Count("OnConnectionStatus|0|-1"), 0u);
}

// The 10 s and 45 s timers from an ordinary start, from tick 0 (a loss at tick 0 is a time like
// any other, not "never tried") and across the wrap of the 32-bit tick count.
class TaskLoopTimersThreaded : public TaskLoopThreaded,
                               public ::testing::WithParamInterface<uint32_t> {
protected:
    uint32_t StartTick() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(StartTicks, TaskLoopTimersThreaded,
                         ::testing::Values(1000000u, 0u, 0xFFFFFFFFu - 3000u));

TEST_P(TaskLoopTimersThreaded, LogsInAgainTenSecondsAfterALossAndEveryTenSecondsAfter) {
    int connection = LogIn();
    // A request left unanswered when the connection goes.
    Queue(Task(ZQX_TASK_QUERY_POSITION, 5));
    ASSERT_TRUE(script.WaitForRequests(1, kWaitMs));
    const std::string oldNo = std::to_string(script.Requests()[0].requestNo);

    ASSERT_TRUE(sim.DropConnection(connection));
    ASSERT_TRUE(WaitFor("OnConnectionStatus|0|-1"));
    ZqxTestAdvanceTicks(9999);
    Idle(60);
    EXPECT_EQ(sim.ConnectionCount(), 1);
    ZqxTestAdvanceTicks(1);
    ASSERT_TRUE(WaitFor("OnConnectionStatus|0|1", 2));
    EXPECT_EQ(sim.ConnectionCount(), 2);
    EXPECT_EQ(trader.EventsStartingWith("OnLoginResult").size(), 1u);  // only the host's login
    EXPECT_EQ(Count("Log|3072|0|1"), 2u);

    // The loss told the request that its outcome is not known: its late answer finds no task.
    connection = sim.LatestConnection();
    ASSERT_TRUE(sim.SendLines(connection, {"A|6014|" + oldNo + "|late|"}));
    EXPECT_TRUE(WaitFor("QueryPositionResult|0|0|A|6014|" + oldNo + "|late|"));

    // Failing attempts: one every 10 s, none of them heard by the adapter.
    sim.SetFault(zqxsim::SimFault::kCloseOnAccept);
    ASSERT_TRUE(sim.DropConnection(connection));
    ASSERT_TRUE(WaitFor("OnConnectionStatus|0|-1", 2));
    const Events callbacks = trader.EventsStartingWith("On");
    ZqxTestAdvanceTicks(10000);
    ASSERT_TRUE(sim.WaitForConnections(3, kWaitMs));
    Idle(60);
    ZqxTestAdvanceTicks(9999);
    Idle(60);
    EXPECT_EQ(sim.ConnectionCount(), 3);
    ZqxTestAdvanceTicks(1);
    EXPECT_TRUE(sim.WaitForConnections(4, kWaitMs));
    Idle(30);
    EXPECT_EQ(trader.EventsStartingWith("On"), callbacks);
}

TEST_F(TaskLoopThreaded, LogsInByItselfOnlyWithAPasswordFromASuccessfulLogin) {
    StartLoop();
    for (int i = 0; i < 3; ++i) {
        ZqxTestAdvanceTicks(10000);
        Idle(30);
    }
    EXPECT_EQ(sim.ConnectionCount(), 0);

    // A second login while connected replaces the connection; the old one is closed.
    const int first = LogIn();
    const int second = LogIn();
    EXPECT_NE(first, second);
    EXPECT_TRUE(sim.WaitForClosed(first, kWaitMs));
    EXPECT_EQ(Count("OnConnectionStatus|0|-1"), 0u);

    // A refused login task clears the password and ends the connection from before.
    Queue(LoginTask("wrong", 9));
    ASSERT_TRUE(WaitFor("OnConnectionStatus|0|-1"));
    EXPECT_EQ(trader.EventsStartingWith("OnLoginResult").back().substr(0, 16), "OnLoginResult|8|");
    EXPECT_TRUE(sim.WaitForClosed(second, kWaitMs));
    const int connections = sim.ConnectionCount();
    for (int i = 0; i < 3; ++i) {
        ZqxTestAdvanceTicks(10000);
        Idle(30);
    }
    EXPECT_EQ(sim.ConnectionCount(), connections);
}

TEST_P(TaskLoopTimersThreaded, KeepAliveEveryFortyFiveSecondsEvenWithRequestsBetween) {
    const int connection = LogIn();
    ZqxTestAdvanceTicks(20000);
    Queue(Task(ZQX_TASK_QUERY_ACCOUNT));
    ASSERT_TRUE(script.WaitForRequests(1, kWaitMs));
    ZqxTestAdvanceTicks(24999);
    Idle(60);
    EXPECT_EQ(EmptyFrames(connection), 0);
    ZqxTestAdvanceTicks(1);
    EXPECT_TRUE(WaitForEmptyFrames(connection, 1));
    ZqxTestAdvanceTicks(44999);
    Idle(60);
    EXPECT_EQ(EmptyFrames(connection), 1);
    ZqxTestAdvanceTicks(1);
    EXPECT_TRUE(WaitForEmptyFrames(connection, 2));
}

// The keep-alive counts from the end of the login: a login that took time must not look
// overdue against the tick read at the start of the pass.
TEST_F(TaskLoopThreaded, NoKeepAliveRightAfterALoginThatTookTime) {
    trader.loginTicks = 5;
    const int first = LogIn();
    Idle(60);
    EXPECT_EQ(EmptyFrames(first), 0);

    ASSERT_TRUE(sim.DropConnection(first));
    ASSERT_TRUE(WaitFor("OnConnectionStatus|0|-1"));
    ZqxTestAdvanceTicks(10000);
    ASSERT_TRUE(WaitFor("OnConnectionStatus|0|1", 2));  // the automatic login
    const int second = sim.LatestConnection();
    ASSERT_NE(second, first);
    Idle(60);
    EXPECT_EQ(EmptyFrames(second), 0);
}

// A send that fails inside an operation of the adapter closes the socket (SendDes), even when
// the operation then answers done or waiting, or runs for a notice or an answer: the
// connection is lost at once, with no report, and the handle is not closed a second time. The
// handle's number is taken again right after the failed send, so a second close would hit it.
TEST_F(TaskLoopThreaded, AFailedSendInAnyOperationLosesTheConnectionOnce) {
    enum class Where { kTaskDone, kTaskWait, kNotice, kAnswer };
    const struct {
        const char* name;
        Where where;
    } cases[] = {{"task operation, then done", Where::kTaskDone},
                 {"task operation, then waiting", Where::kTaskWait},
                 {"notice", Where::kNotice},
                 {"answer operation", Where::kAnswer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZQX_SOCKET closed = ZQX_INVALID_SOCKET;
        ZQX_SOCKET reused = ZQX_INVALID_SOCKET;
        auto failSend = [&](ZQX_SOCKET sock) {
            if (closed != ZQX_INVALID_SOCKET) return;  // the handle is gone after the first
            TaskInfo task = Task(0);
            closed = sock;
            ZqxShutdownSend(sock);
            EXPECT_EQ(trader.Send(sock, &task, 6012), TRT_ERROR);
            reused = ZqxTcpSocket();
        };
        // Set before the login, whose task hand-over orders them before the loop reads them.
        trader.accountHook = [&](ZQX_SOCKET sock, TaskInfo*) {
            failSend(sock);
            return c.where == Where::kTaskWait ? TRT_WAIT : TRT_DONE;
        };
        trader.lineHook = [&](const char*) { failSend(trader.Socket()); };
        const int connection = LogIn();
        const size_t losses = Count("OnConnectionStatus|0|-1");
        const size_t accountResults = trader.EventsStartingWith("OnQueryAccountResult").size();
        switch (c.where) {
            case Where::kTaskDone:
            case Where::kTaskWait:
                Queue(Task(ZQX_TASK_QUERY_ACCOUNT, 31));
                break;
            case Where::kNotice:
                ASSERT_TRUE(sim.SendLines(connection, {"N|fails a send|"}));
                break;
            case Where::kAnswer:
                ASSERT_TRUE(sim.SendLines(connection, {"A|6012|0|ok|"}));
                break;
        }
        ASSERT_TRUE(WaitFor("OnConnectionStatus|0|-1", losses + 1));
        Idle(30);  // a few more passes, where a second close or a failed wait would show
        // The send's own error is logged with the cause. A task that said it waits is a
        // request in flight: its outcome is not known.
        Events expected = {SendFailedCause()};
        if (c.where == Where::kTaskWait) {
            expected.push_back(Gbk("Log|3149|A|14|", kZqxTextOutcomeUnknown) + "|");
            expected.push_back(Gbk("OnQueryAccountResult|14|", kZqxTextOutcomeUnknown) +
                               "|NULL|31");
        }
        expected.push_back("Log|3072|0|0");
        expected.push_back("OnConnectionStatus|0|-1");
        ExpectTail(expected);
        EXPECT_EQ(Count("OnConnectionStatus|0|-1"), losses + 1);
        EXPECT_EQ(trader.EventsStartingWith("OnQueryAccountResult").size() - accountResults,
                  c.where == Where::kTaskWait ? 1u : 0u);
        EXPECT_TRUE(sim.WaitForClosed(connection, kWaitMs));
#if defined(_WIN32)
        // Windows does not hand the same handle out again at once: there the loop's one close
        // shows as the old handle being closed already.
        if (reused != closed) {
            EXPECT_NE(ZqxCloseSocket(closed), 0);
            closed = reused;
        }
#endif
        EXPECT_EQ(reused, closed);
        EXPECT_EQ(ZqxCloseSocket(reused), 0) << "the loop closed the handle a second time";
        trader.accountHook = nullptr;
        trader.lineHook = nullptr;
    }
}

// Every way the transport fails. The account query's operation sends its request and then
// brings the failure about, on the loop thread. When its own send fails, the task in progress
// hears that failure with code 14; otherwise the request is in flight when the connection goes,
// and hears code 14 with its outcome not known. Either way the loss logs its cause once (with
// the socket's error where there is one) before the "0|0" line.
TEST_F(TaskLoopThreaded, TransportFailureLogsItsCauseAndTellsTheRequestsThenTheConnectionIsLost) {
    struct Case {
        const char* name;
        std::function<TRT(CSimServer&, int, ZQX_SOCKET, LoopTrader&, TaskInfo*)> action;
        std::string cause;  // the log line of the loss; a final '*' matches any rest
        bool inFlight;      // the request went out before the failure
    };
    auto arrived = [](ZQX_SOCKET sock) { EXPECT_EQ(ZqxWaitReadable(sock, kWaitMs), 1); };
    auto sent = [](ZQX_SOCKET sock, LoopTrader& t, TaskInfo* task) {
        EXPECT_EQ(t.Send(sock, task, 6012), TRT_WAIT);
    };
    const std::string peerClosed = Gbk("Log|0|2|", kZqxTextRecvFailed) + Detail(kZqxTextPeerClosed);
    const Case cases[] = {
        {"request not sent",
         [](CSimServer&, int, ZQX_SOCKET sock, LoopTrader& t, TaskInfo* task) {
             ZqxShutdownSend(sock);
             return t.Send(sock, task, 6012);
         },
         SendFailedCause(), false},
        {"operation fails with the socket open",
         [](CSimServer&, int, ZQX_SOCKET, LoopTrader&, TaskInfo*) { return TRT_ERROR; },
         Gbk("Log|0|2|", kZqxTextSendFailed), false},
        {"keep-alive not sent",
         [&](CSimServer&, int, ZQX_SOCKET sock, LoopTrader& t, TaskInfo* task) {
             sent(sock, t, task);
             ZqxShutdownSend(sock);
             ZqxTestAdvanceTicks(45000);
             return TRT_WAIT;
         },
         SendFailedCause(), true},
        {"wait fails: the handle was closed under the loop",
         [&](CSimServer&, int, ZQX_SOCKET sock, LoopTrader& t, TaskInfo* task) {
             sent(sock, t, task);
             ZqxCloseSocket(sock);
             return TRT_WAIT;
         },
         AnyErrorCause(kZqxTextNetworkDown), true},
        {"peer closed",
         [&](CSimServer& s, int c, ZQX_SOCKET sock, LoopTrader& t, TaskInfo* task) {
             sent(sock, t, task);
             s.DropConnection(c);
             arrived(sock);
             return TRT_WAIT;
         },
         peerClosed, true},
        {"peer reset",
         [&](CSimServer& s, int c, ZQX_SOCKET sock, LoopTrader& t, TaskInfo* task) {
             sent(sock, t, task);
             s.ResetConnection(c);
             arrived(sock);
             return TRT_WAIT;
         },
#if defined(_WIN32)
         // Wine hands a reset on loopback over as the peer's orderly close: the failed receive
         // is logged either way.
         Gbk("Log|0|2|", kZqxTextRecvFailed) + "*",
#else
         Gbk("Log|0|2|", kZqxTextRecvFailed) +
             ErrorCode(std::to_string(ZQX_CONNECTION_RESET).c_str()),
#endif
         true},
        {"length 4097",
         [&](CSimServer& s, int c, ZQX_SOCKET sock, LoopTrader& t, TaskInfo* task) {
             sent(sock, t, task);
             s.SendRaw(c, std::string("\x01\x10\x00", 3));
             arrived(sock);
             return TRT_WAIT;
         },
         Gbk("Log|0|2|", kZqxTextIllegalPacket), true},
        {"length 4089, a frame larger than the receive buffer",
         [&](CSimServer& s, int c, ZQX_SOCKET sock, LoopTrader& t, TaskInfo* task) {
             sent(sock, t, task);
             s.SendRaw(c, std::string("\xf9\x0f\x00", 3) + std::string(64, 'x'));
             arrived(sock);
             return TRT_WAIT;
         },
         Gbk("Log|0|2|", kZqxTextIllegalPacket), true},
        {"body does not inflate",
         [&](CSimServer& s, int c, ZQX_SOCKET sock, LoopTrader& t, TaskInfo* task) {
             sent(sock, t, task);
             s.SendRaw(c, std::string("\x08\x00\x01", 3) + "garbage!");
             arrived(sock);
             return TRT_WAIT;
         },
         Gbk("Log|0|2|", kZqxTextBadData), true},
        {"error message",
         [&](CSimServer& s, int c, ZQX_SOCKET sock, LoopTrader& t, TaskInfo* task) {
             sent(sock, t, task);
             s.SendLines(c, {"E|refused|"});
             arrived(sock);
             return TRT_WAIT;
         },
         Gbk("Log|0|2|", kZqxTextBadData) + Detail("E|refused|"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int connection = LogIn();
        trader.accountHook = [&](ZQX_SOCKET sock, TaskInfo* task) {
            return c.action(sim, connection, sock, trader, task);
        };
        const size_t losses = Count("OnConnectionStatus|0|-1");
        Queue(Task(ZQX_TASK_QUERY_ACCOUNT, 31));
        ASSERT_TRUE(WaitFor("OnConnectionStatus|0|-1", losses + 1));
        const char* told = c.inFlight ? kZqxTextOutcomeUnknown : kZqxTextSendFailed;
        Events expected = {Gbk("Log|3149|A|14|", told) + "|",
                           Gbk("OnQueryAccountResult|14|", told) + "|NULL|31"};
        expected.insert(expected.begin() + (c.inFlight ? 0 : 2), c.cause);
        expected.push_back("Log|3072|0|0");
        expected.push_back("OnConnectionStatus|0|-1");
        ExpectTail(expected);
        EXPECT_TRUE(sim.WaitForClosed(connection, kWaitMs));
        trader.accountHook = nullptr;
    }
}

// A task that is done is no longer in progress: a loss long after a successful login, or after
// a task that finished, reaches no task's callback.
TEST_F(TaskLoopThreaded, LossAfterTheTasksAreDoneReachesOnlyTheConnectionStatus) {
    const int connection = LogIn();
    Queue(Task(ZQX_TASK_QUERY_NOTICE, 12));  // told at once: not supported
    ASSERT_TRUE(WaitFor(Gbk("OnQueryNoticeResult|1|", kZqxTextNotSupported) + "|NULL|12"));
    ZqxTestAdvanceTicks(3600000);
    ASSERT_TRUE(sim.DropConnection(connection));
    ASSERT_TRUE(WaitFor("OnConnectionStatus|0|-1"));
    ExpectTail({Gbk("Log|0|2|", kZqxTextRecvFailed) + Detail(kZqxTextPeerClosed), "Log|3072|0|0",
                "OnConnectionStatus|0|-1"});
    EXPECT_EQ(trader.EventsStartingWith("OnLoginResult").size(), 1u);
    EXPECT_EQ(trader.EventsStartingWith("OnQueryNoticeResult").size(), 1u);
}

// Requests waiting for their answers when the connection goes are each told once, in the order
// they were sent, that their outcome is not known: an order insert may have reached the server.
// So are those of a connection that a new login replaces.
TEST_F(TaskLoopThreaded, RequestsInFlightAtALossAreEachToldOnceThatTheirOutcomeIsNotKnown) {
    int connection = LogIn();
    TaskInfo insert = Task(ZQX_TASK_INSERT_ORDER, 6);
    std::strcpy(insert.params[0], "SHFE");
    std::strcpy(insert.params[1], "rb2505");
    insert.values[4] = 1;
    Queue(Task(ZQX_TASK_QUERY_POSITION, 5));
    Queue(insert);
    ASSERT_TRUE(script.WaitForRequests(2, kWaitMs));
    const std::string positionNo = std::to_string(script.Requests()[0].requestNo);
    ASSERT_TRUE(sim.DropConnection(connection));
    ASSERT_TRUE(WaitFor("OnConnectionStatus|0|-1"));
    const std::string unknown = kZqxTextOutcomeUnknown;
    const Events told = {"OnQueryPositionResult|14|" + unknown + "|NULL|5|1",
                         "OnInsertOrderResult|14|" + unknown + "|NULL|6"};
    EXPECT_EQ(trader.EventsStartingWith("OnQuery") + trader.EventsStartingWith("OnInsert"), told);
    ExpectTail({"Log|3151|A|14|" + unknown + "|", told[0], "Log|3147|A|14|" + unknown + "|",
                told[1], "Log|3072|0|0", "OnConnectionStatus|0|-1"});

    // Told once: the automatic login finds nothing left, and a late answer no task.
    ZqxTestAdvanceTicks(10000);
    ASSERT_TRUE(WaitFor("OnConnectionStatus|0|1", 2));
    connection = sim.LatestConnection();
    ASSERT_TRUE(sim.SendLines(connection, {"A|6014|" + positionNo + "|late|"}));
    ASSERT_TRUE(WaitFor("QueryPositionResult|0|0|A|6014|" + positionNo + "|late|"));
    EXPECT_EQ(
        trader.EventsStartingWith("OnQuery").size() + trader.EventsStartingWith("OnInsert").size(),
        2u);

    // A login task that replaces the connection: the requests of the old one are told too.
    Queue(Task(ZQX_TASK_QUERY_TRADE, 7));
    ASSERT_TRUE(script.WaitForRequests(3, kWaitMs));
    LogIn();
    EXPECT_TRUE(WaitFor("OnQueryTradeResult|14|" + unknown + "|NULL|7|1"));
    EXPECT_EQ(Count("OnConnectionStatus|0|-1"), 1u);
}

// The account ID goes into every line, the adapter's own included: a trader whose account ID
// would break them refuses each task before its operation runs, and logs in nowhere. So does a
// trader whose constructor could not get the record it keeps beside the object.
TEST(TaskLoopAccountThreaded, AnUnusableTraderRefusesEveryTaskBeforeItsOperation) {
    struct Case {
        const char* name;
        const char* account;
        bool withoutSide;
        std::string refusal;
    };
    const Case cases[] = {
        {"account ID with a bar", "100|86", false,
         "|1|\xd7\xca\xbd\xf0\xd5\xcb\xba\xc5"},  // 资金账号
        {"no side record", kAccount, true, std::string("|1|") + kZqxTextTraderNoMemory},
    };
    const std::shared_ptr<zqxsim::CSimKey> key = zqxsim::CSimKey::Generate();
    ASSERT_TRUE(key);
    const std::vector<unsigned char>& der = key->PublicDer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopTrader trader(c.account);
        if (c.withoutSide) zqx::DropTraderSide(&trader);
        trader.AddTradeServer("tcp://127.0.0.1:1");
        EXPECT_EQ(trader.SetLoginServerKey(der.data(), static_cast<int>(der.size())),
                  c.withoutSide ? 0 : 1);
        std::thread loop([&] { CRavuZaduve::TaskThread(&trader); });
        TaskInfo login = LoginTask(kPassword, 3);
        trader.AddTask(&login);
        TaskInfo account = Task(ZQX_TASK_QUERY_ACCOUNT, 4);  // the adapter's own operation
        trader.AddTask(&account);
        TaskInfo common = Task(ZQX_TASK_COMMON_REQUEST, 5);
        common.command = 6103;
        trader.AddTask(&common);
        TaskInfo insert = Task(ZQX_TASK_INSERT_ORDER, 6);
        trader.AddTask(&insert);
        const std::string& refusal = c.refusal;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (trader.EventsStartingWith("OnInsertOrderResult").empty() &&
               std::chrono::steady_clock::now() < deadline)
            Idle(1);
        trader.RequestStop();
        loop.join();
        const Events told = trader.EventsStartingWith("On");
        ASSERT_EQ(told.size(), 3u);
        EXPECT_EQ(told[0].compare(0, 13 + refusal.size(), "OnLoginResult" + refusal), 0) << told[0];
        EXPECT_EQ(told[1].compare(0, 20 + refusal.size(), "OnQueryAccountResult" + refusal), 0)
            << told[1];
        EXPECT_EQ(told[2].compare(0, 19 + refusal.size(), "OnInsertOrderResult" + refusal), 0)
            << told[2];
        // Neither the adapter's request operations nor a summary saw the task.
        EXPECT_TRUE(trader.EventsStartingWith("Rows").empty());
        EXPECT_TRUE(trader.EventsStartingWith("Log|3147").empty());
    }
}

TEST_F(TaskLoopThreaded, TasksWithoutAConnectionFailAtOnce) {
    StartLoop();
    Queue(Task(ZQX_TASK_QUERY_ACCOUNT, 8));
    EXPECT_TRUE(WaitFor(Gbk("OnQueryAccountResult|14|", kZqxTextSendFailed) + "|NULL|8"));
    Idle(30);
    EXPECT_EQ(trader.EventsStartingWith("OnConnectionStatus").size(), 0u);
}

TEST_F(TaskLoopThreaded, StopWhileIdleEndsQuicklyAndLeavesTheSocketToClose) {
    const int connection = LogIn();
    Idle(30);
    const auto start = std::chrono::steady_clock::now();
    StopLoop();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(200));
    EXPECT_EQ(trader.Events().back(), Gbk("Log|0|", kZqxTextQuitTrading));
    EXPECT_FALSE(sim.WaitForClosed(connection, 50));
    trader.Close();
    EXPECT_TRUE(sim.WaitForClosed(connection, kWaitMs));
}

TEST_F(TaskLoopThreaded, StopSetBeforeTheStartEndsAtOnce) {
    trader.RequestStop();
    StartLoop();
    loop.join();
    EXPECT_EQ(trader.Events(), Events{Gbk("Log|0|", kZqxTextQuitTrading)});
}

// The clock stands still in these tests: nothing but the task event can wake the loop.
TEST_F(TaskLoopThreaded, AQueuedTaskGoesOutWhileTheClockStandsStill) {
    LogIn();
    Idle(30);  // asleep until the keep-alive, 45 s of clock time away
    const size_t before = sim.ReceivedLines().size();
    Queue(Task(ZQX_TASK_QUERY_TRADE, 5));
    EXPECT_TRUE(sim.WaitForLines(before + 1, kWaitMs));
}

// One task per pass, in order, and the frames that came meanwhile are handled before the next
// task: each operation has the server send a notice and waits until it is there to read.
TEST_F(TaskLoopThreaded, QueuedTasksGoOutOnePerPassWithTheFramesBetweenHandled) {
    const int connection = LogIn();
    trader.accountHook = [&](ZQX_SOCKET sock, TaskInfo* task) {
        const std::string id = std::to_string(task->requestID);
        trader.Record("op|" + id);
        EXPECT_TRUE(sim.SendLines(connection, {"N|after " + id + "|"}));
        EXPECT_EQ(ZqxWaitReadable(sock, kWaitMs), 1);
        return TRT_DONE;
    };
    for (int32_t id = 1; id <= 3; ++id)
        Queue(Task(ZQX_TASK_QUERY_ACCOUNT, id));
    ASSERT_TRUE(WaitFor("Notify|N|after 3|"));
    EXPECT_EQ(Tail(6), (Events{"op|1", "Notify|N|after 1|", "op|2", "Notify|N|after 2|", "op|3",
                               "Notify|N|after 3|"}));
    trader.accountHook = nullptr;
}

// The account ID and the MAC text open every line, and the host may rewrite them through the
// pointers it is given: each task checks them as they stand, refuses with code 1 when they
// would break the line or run past their field, and nothing of them reaches the server.
TEST_F(TaskLoopThreaded, HeadFieldsWrittenAfterTheLoginAreCheckedAtEveryUseAndNeverSent) {
    LogIn();
    const std::string mac = trader.GetMacAddr();
    const std::string goodID = kAccount;
    struct Case {
        std::string id;
        std::string macText;  // empty: the MAC stays
        const char* message;
    };
    const std::vector<Case> cases = {
        {"100|86", "", kZqxTextBadAccountID},
        {"10086\r\nR|0|1|6021", "", kZqxTextBadAccountID},
        {std::string(32, '8'), "", kZqxTextAccountIDTooLong},  // no NUL in the field
        {goodID, "AB\nCD", kZqxTextBadMacAddr},
        {goodID, "AB|CD", kZqxTextBadMacAddr},
        {goodID, std::string(16, 'E'), kZqxTextBadMacAddr},  // no NUL in the field
    };
    int32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + (" " + c.id));
        const size_t linesBefore = sim.ReceivedLines().size();
        CAccountInfo* account = trader.GetAccountInfo();
        std::memset(account->AccountID, 0, sizeof(account->AccountID));
        std::memcpy(account->AccountID, c.id.data(),
                    std::min(c.id.size(), sizeof(account->AccountID)));
        if (!c.macText.empty()) trader.WriteMac(c.macText);
        TaskInfo insert = Task(ZQX_TASK_INSERT_ORDER, ++id);
        std::strcpy(insert.params[0], "SHFE");
        Queue(insert);
        TaskInfo change = Task(ZQX_TASK_CHANGE_PASSWORD, ++id);
        std::strcpy(change.params[0], kPassword);
        std::strcpy(change.params[1], "New-pw-1");
        change.values[0] = 1;
        Queue(change);
        Queue(Task(ZQX_TASK_QUERY_ACCOUNT, ++id));  // the adapter's own operation
        ASSERT_TRUE(
            WaitFor(Gbk("OnQueryAccountResult|1|", c.message) + "|NULL|" + std::to_string(id)));
        EXPECT_EQ(
            Count(Gbk("OnInsertOrderResult|1|", c.message) + "|NULL|" + std::to_string(id - 2)),
            1u);
        EXPECT_EQ(Count(Gbk("OnChangePasswordResult|1|", c.message) + "|" + std::to_string(id - 1)),
                  1u);
        EXPECT_EQ(sim.ReceivedLines().size(), linesBefore);
        std::memset(account->AccountID, 0, sizeof(account->AccountID));
        std::strcpy(account->AccountID, kAccount);
        trader.WriteMac(mac);
    }
    // The setter refuses what would break a line, and the MAC in use stays.
    trader.ClearEvents();
    trader.SetMacAddr("AB|CD\n");
    EXPECT_EQ(trader.Events(), Events{Gbk("Logs|0|2|[2|]|[", kZqxTextBadMacAddr) + "]"});
    EXPECT_EQ(trader.GetMacAddr(), mac);
    // Mended, the same connection carries requests again.
    Queue(Task(ZQX_TASK_QUERY_TRADE, ++id));
    ASSERT_TRUE(script.WaitForRequests(1, kWaitMs));
    EXPECT_EQ(script.Requests().back().line,
              "R|" + mac + "|" + std::to_string(script.Requests().back().requestNo) + "|6013|||" +
                  kAccount + "|" + kPassword + "|");
    for (const std::string& line : sim.ReceivedLines()) {
        EXPECT_EQ(line.find("100|86"), std::string::npos);
        EXPECT_EQ(line.find("AB|CD"), std::string::npos);
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }

    // The automatic login after a loss checks them too, and contacts no server.
    const int connections = sim.ConnectionCount();
    std::strcpy(trader.GetAccountInfo()->AccountID, "100|86");
    ASSERT_TRUE(sim.DropConnection(sim.LatestConnection()));
    ASSERT_TRUE(WaitFor("OnConnectionStatus|0|-1"));
    ZqxTestAdvanceTicks(10000);
    ASSERT_TRUE(WaitFor(Gbk("Logs|0|2|[2|]|[", kZqxTextBadAccountID) + "]"));
    EXPECT_EQ(sim.ConnectionCount(), connections);
    // And so does a host's login task.
    Queue(LoginTask(kPassword, 61));
    EXPECT_TRUE(WaitFor(Gbk("OnLoginResult|1|", kZqxTextBadAccountID) + "|NULL|61"));
    EXPECT_EQ(sim.ConnectionCount(), connections);
}

// The request faults zqx-sim takes on its command line, by their names, against the loop: each
// request of the named code meets its fault, the others are answered as scripted.
TEST_F(TaskLoopThreaded, RequestFaultsByNameMeetTheRequestsOfTheirCode) {
    const struct {
        const char* spec;
        std::string cause;  // the log line of the loss; empty: the connection stays
    } cases[] = {
        {"6012=drop", Gbk("Log|0|2|", kZqxTextRecvFailed) + Detail(kZqxTextPeerClosed)},
        {"any=reset", Gbk("Log|0|2|", kZqxTextRecvFailed) + "*"},
        {"6012=garbage", Gbk("Log|0|2|", kZqxTextBadData)},
        {"6012=illegal", Gbk("Log|0|2|", kZqxTextIllegalPacket)},
        {"6012=silence", ""},
    };
    script.On(6013, {{"A|6013|{no}|fine|"}});
    int32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        zqxsim::SimRequestFault fault;
        std::string why;
        ASSERT_TRUE(zqxsim::ParseSimRequestFault(c.spec, &fault, &why)) << why;
        sim.SetRequestHandler(zqxsim::WithRequestFaults(sim, {fault}, script.Handler()));
        LogIn();
        const size_t lost = Count("OnConnectionStatus|0|-1");
        if (fault.code != 0) {
            Queue(Task(ZQX_TASK_QUERY_TRADE, ++id));  // another code: answered
            const std::string answered = "|" + std::to_string(id) + "|A|6013|";
            bool found = false;
            for (uint32_t waited = 0; !found && waited < kWaitMs; waited += 1, Idle(1))
                for (const std::string& e : trader.EventsStartingWith("QueryTradeResult|"))
                    found = found || (e.find(answered) != std::string::npos &&
                                      e.find("|fine|") != std::string::npos);
            ASSERT_TRUE(found);
        }
        Queue(Task(ZQX_TASK_QUERY_ACCOUNT, ++id));
        if (c.cause.empty()) {
            ASSERT_TRUE(sim.WaitForLines(1, kWaitMs));
            Idle(30);
            EXPECT_EQ(Count("OnConnectionStatus|0|-1"), lost);
            continue;
        }
        ASSERT_TRUE(WaitFor("OnConnectionStatus|0|-1", lost + 1));
        ExpectTail({c.cause, "Log|3149|*", "OnQueryAccountResult|14|*", "Log|3072|0|0",
                    "OnConnectionStatus|0|-1"});
    }
}

// A server that asks for the re-queries in every line of a flood of frames queues one set of
// them at a time: an insert queued behind the flood goes out after a handful of requests.
TEST_F(TaskLoopThreaded, AnInsertQueuedBehindAFloodOfRequeryFramesGoesOutPromptly) {
    const int connection = LogIn();
    std::vector<std::vector<std::string>> flood(20, std::vector<std::string>(300, "A|56002|0|"));
    ASSERT_TRUE(sim.SendMessages(connection, flood));
    ASSERT_TRUE(script.WaitForRequests(1, kWaitMs));  // the flood is being handled
    TaskInfo insert = Task(ZQX_TASK_INSERT_ORDER, 99);
    std::strcpy(insert.params[0], "SHFE");
    std::strcpy(insert.params[1], "cu2501");
    Queue(insert);
    size_t before = 0;
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!sent && std::chrono::steady_clock::now() < deadline) {
        const std::vector<zqxsim::SimRequest> requests = script.Requests();
        for (before = 0; before < requests.size(); ++before)
            if (requests[before].code == 6021) break;
        sent = before < requests.size();
        if (!sent) Idle(1);
    }
    ASSERT_TRUE(sent);
    // At most the set under way and one fresh set came before it.
    EXPECT_LE(before, 8u);
}

// A stop ends the loop at once wherever it sleeps, asked for with RequestStop or stored into
// stopRequested by an adapter; the clock stands still, so no deadline could end the sleep.
enum class Asleep { kConnected, kOfflineNoPassword, kOfflineBeforeRelogin, kLoginAnswer };
struct StopCase {
    const char* name;
    Asleep where;
    bool direct;  // stored into stopRequested rather than through RequestStop
};

class TaskLoopStopThreaded : public TaskLoopThreaded,
                             public ::testing::WithParamInterface<StopCase> {};

INSTANTIATE_TEST_SUITE_P(
    Sleeps, TaskLoopStopThreaded,
    ::testing::Values(StopCase{"Connected", Asleep::kConnected, false},
                      StopCase{"ConnectedDirect", Asleep::kConnected, true},
                      StopCase{"OfflineDirect", Asleep::kOfflineNoPassword, true},
                      StopCase{"BeforeRelogin", Asleep::kOfflineBeforeRelogin, false},
                      StopCase{"BeforeReloginDirect", Asleep::kOfflineBeforeRelogin, true},
                      StopCase{"LoginAnswer", Asleep::kLoginAnswer, false},
                      StopCase{"LoginAnswerDirect", Asleep::kLoginAnswer, true}),
    [](const ::testing::TestParamInfo<StopCase>& param) { return param.param.name; });

TEST_P(TaskLoopStopThreaded, AStopWakesTheLoopWhereverItSleeps) {
    const StopCase& c = GetParam();
    switch (c.where) {
        case Asleep::kConnected:
            LogIn();
            break;
        case Asleep::kOfflineNoPassword:
            StartLoop();
            break;
        case Asleep::kOfflineBeforeRelogin:
            ASSERT_TRUE(sim.DropConnection(LogIn()));
            ASSERT_TRUE(WaitFor("OnConnectionStatus|0|-1"));
            break;
        case Asleep::kLoginAnswer:
            // Neither the server's answer nor the receive time-out comes in this test's time.
            trader.SetLoginTimeout(600000);
            sim.SetSlowAnswerDelay(600000);
            sim.SetFault(zqxsim::SimFault::kSlowLoginAnswer);
            StartLoop();
            Queue(LoginTask(kPassword));
            ASSERT_TRUE(sim.WaitForLines(1, kWaitMs));  // the login request is in
            break;
    }
    Idle(30);
    const size_t callbacks = trader.EventsStartingWith("On").size();
    if (c.direct) {
        trader.StoreStop(1);
    } else {
        trader.RequestStop();
    }
    const bool ended = LoopEndsWithin(1000);
    if (!ended) ZqxTestAdvanceTicks(600000);  // frees a login that missed the stop
    EXPECT_TRUE(ended);
    loop.join();
    EXPECT_EQ(trader.Events().back(), Gbk("Log|0|", kZqxTextQuitTrading));
    // A login whose request went out hears its outcome at once, as a missing answer tells it;
    // elsewhere a stop says nothing to the host.
    const Events told = trader.EventsStartingWith("On");
    if (c.where == Asleep::kLoginAnswer) {
        EXPECT_EQ(told.size(), callbacks + 1);
        EXPECT_EQ(told.back(), Gbk("OnLoginResult|14|", kZqxTextLoginRecvTimeout) + "|NULL|1");
    } else {
        EXPECT_EQ(told.size(), callbacks);
    }
}

// Which operation each task type reaches, and what the common request hands on. A marker task
// queued after each case shows that the loop is past it.
TEST_F(TaskLoopThreaded, TaskTypesSelectTheirOperations) {
    struct Case {
        int32_t type;
        int32_t command;
        const char* extra;
        Events expected;
    };
    const Case cases[] = {
        {2000, 6107, "a|b|", {}},
        {2000, 6103, "a|b|", {"Rows|6103|6103 rows"}},
        {2000, 6106, "", {"Rows|6106|6106 rows"}},
        {2000, 6102, " f1 |SHSE|x|", {"Normal|6102|2000|f1|SHSE|||"}},
        {1000, 0, "", {"Records|7000|set 0"}},
        {1001, 0, "", {"Records|7001|set 1"}},
        {1008, 0, "", {"Records|7009|set 8"}},
        {1009, 0, "", {"Records|7010|set 9"}},
        {1012, 0, "", {"Normal|7102|1012|"}},
        {1014, 0, "", {"Normal|7104|1014|"}},
        {4, 0, "", {Gbk("OnQueryNoticeResult|1|", kZqxTextNotSupported) + "|NULL|0"}},
        {2, 0, "", {}},
        {20, 0, "", {}},
        {1015, 0, "", {}},
        {0, 0, "", {}},
    };
    StartLoop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        trader.ClearEvents();
        TaskInfo task = Task(c.type);
        task.command = c.command;
        std::strcpy(task.extra, c.extra);
        Queue(task);
        Queue(Task(1010));
        ASSERT_TRUE(WaitFor("Normal|7100|1010|"));
        Events expected = c.expected;
        expected.push_back("Normal|7100|1010|");
        EXPECT_EQ(trader.Events(), expected);
    }
}

// Records which task operation a task reached, with the task's requestID.
class OperationRecorder : public CaptureAdapter {
public:
#define ZQX_RECORDED(Operation)                                                \
    TRT Operation(ZQX_SOCKET, TaskInfo* task) override {                       \
        Record(std::string(#Operation "|") + std::to_string(task->requestID)); \
        return TRT_DONE;                                                       \
    }
    ZQX_RECORDED(TaskQueryNotice)
    ZQX_RECORDED(TaskQuerySettle)
    ZQX_RECORDED(TaskConfirmSettle)
    ZQX_RECORDED(TaskQueryContracts)
    ZQX_RECORDED(TaskQueryTradeNumber)
    ZQX_RECORDED(TaskQueryTradeParam)
    ZQX_RECORDED(TaskQueryMarginRate)
    ZQX_RECORDED(TaskQueryCommissionRate)
    ZQX_RECORDED(TaskQueryMaxVolume)
    ZQX_RECORDED(TaskInsertOrder)
    ZQX_RECORDED(TaskCancelOrder)
    ZQX_RECORDED(TaskQueryAccount)
    ZQX_RECORDED(TaskQueryPosition)
    ZQX_RECORDED(TaskQueryPositionDetail)
    ZQX_RECORDED(TaskQueryTrade)
    ZQX_RECORDED(TaskQueryTradeByDate)
    ZQX_RECORDED(TaskQueryOrder)
    ZQX_RECORDED(TaskChangePassword)
    ZQX_RECORDED(TaskQueryBank)
    ZQX_RECORDED(TaskQueryBankBalance)
    ZQX_RECORDED(TaskQueryBankTransfer)
    ZQX_RECORDED(TaskBankTransfer)
    ZQX_RECORDED(TaskQueryCFMMC)
#undef ZQX_RECORDED
    TRT TaskNormalRequest(ZQX_SOCKET, TaskInfo*, int code) override {
        Record("TaskNormalRequest|" + std::to_string(code));
        return TRT_DONE;
    }
};

// Every task type of 4 to 30 that has an operation reaches that one, with the task itself. No
// connection is needed: a task is handed to its operation all the same.
TEST(TaskDispatchThreaded, EachTaskTypeReachesItsOwnOperation) {
    const struct {
        int32_t type;
        const char* operation;
    } cases[] = {
        {4, "TaskQueryNotice"},       {5, "TaskQuerySettle"},
        {6, "TaskConfirmSettle"},     {7, "TaskQueryContracts"},
        {8, "TaskQueryTradeNumber"},  {10, "TaskQueryOrder"},
        {11, "TaskQueryTrade"},       {12, "TaskQueryTradeByDate"},
        {13, "TaskQueryPosition"},    {14, "TaskQueryPositionDetail"},
        {15, "TaskQueryAccount"},     {16, "TaskQueryTradeParam"},
        {17, "TaskQueryMarginRate"},  {18, "TaskQueryCommissionRate"},
        {19, "TaskQueryBank"},        {21, "TaskQueryCFMMC"},
        {22, "TaskQueryMaxVolume"},   {23, "TaskInsertOrder"},
        {25, "TaskCancelOrder"},      {27, "TaskChangePassword"},
        {28, "TaskQueryBankBalance"}, {29, "TaskQueryBankTransfer"},
        {30, "TaskBankTransfer"},
    };
    OperationRecorder trader;
    Events expected;
    for (const auto& c : cases) {
        TaskInfo task = Task(c.type, c.type);
        trader.AddTask(&task);
        expected.push_back(std::string(c.operation) + "|" + std::to_string(c.type));
    }
    TaskInfo marker = Task(ZQX_TASK_NORMAL_REQUEST);
    trader.AddTask(&marker);
    expected.push_back("TaskNormalRequest|7100");

    std::thread loop([&] { CRavuZaduve::TaskThread(&trader); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (trader.EventsStartingWith("Task").size() < expected.size() &&
           std::chrono::steady_clock::now() < end)
        Idle(2);
    trader.RequestStop();
    loop.join();
    EXPECT_EQ(trader.EventsStartingWith("Task"), expected);
}

// ---- Completing the common request's text, without a trader.

class FakeShareholders : public zqx::CShareholderLookup {
public:
    void Find(const char* exchange, char shareholder[zqx::kCommonFieldSize],
              char extraCode[zqx::kCommonFieldSize]) override {
        asked.push_back(exchange);
        if (std::strcmp(exchange, "SZSE") == 0) {
            std::strcpy(shareholder, "0012345678");
            std::strcpy(extraCode, "X9");
        }
    }
    std::vector<std::string> asked;
};

TEST(CommonRequest, TextsAreCompletedWithTheNamedExchangesAccount) {
    struct Case {
        int32_t command;
        const char* extra;
        const char* exchange;  // the field that is looked up
        const char* completed;
    };
    const Case cases[] = {
        {6101, "f1|SZSE|f3|", "SZSE", "f1|SZSE|X9||"},
        {6102, "f1|SZSE|", "SZSE", "f1|SZSE|0012345678|X9|"},
        {6102, "f1|SHSE|", "SHSE", "f1|SHSE|||"},
        {6104, "f1|SZSE|f3|f4|f5|", "SZSE", "X9|SZSE|f3|f4|0012345678|"},
        {6100, "SZSE|f2|f3|f4|f5|f6|f7|f8|", "SZSE", "SZSE|f2|f3|0012345678|X9|f6|f7|"},
        {6105, "SZSE|f2|f3|||f6|", "SZSE", "SZSE|f2|f3|0012345678|X9|f6||"},
        {6105, "", "", "|||||||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.extra);
        FakeShareholders lookup;
        char extra[zqx::kCommonTextSize] = {};
        std::strcpy(extra, c.extra);
        EXPECT_EQ(zqx::CompleteCommonRequest(c.command, extra, lookup), zqx::ZQX_COMMON_CODE);
        EXPECT_STREQ(extra, c.completed);
        EXPECT_EQ(lookup.asked, std::vector<std::string>{c.exchange});
    }
}

TEST(CommonRequest, FieldsAreCutTo31CharactersAndOtherCommandsLeaveTheText) {
    FakeShareholders lookup;
    char extra[zqx::kCommonTextSize] = {};
    const std::string longField(40, 'a');
    std::snprintf(extra, sizeof(extra), "%s|SZSE|", longField.c_str());
    zqx::CompleteCommonRequest(6102, extra, lookup);
    EXPECT_EQ(std::string(extra), std::string(31, 'a') + "|SZSE|0012345678|X9|");

    for (int32_t command : {6103, 6106, 6107, 0}) {
        std::strcpy(extra, "keep|me|");
        EXPECT_NE(zqx::CompleteCommonRequest(command, extra, lookup), zqx::ZQX_COMMON_CODE);
        EXPECT_STREQ(extra, "keep|me|");
    }
}

}  // namespace
