// The login end to end: a trader's TaskLogin against the test trade server on loopback, with
// every callback and log message recorded in order.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "foundation/trader_side.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_socket.h"
#include "platform/zqx_testhooks.h"
#include "sim_server.h"
#include "support/capture_adapter.h"
#include "support/real_proxies.h"

namespace {

using zqxsim::CSimServer;
using zqxsim::SimFault;
using Events = std::vector<std::string>;

constexpr char kAccount[] = "10086";
constexpr char kPassword[] = "Pw-9f3kQ";
constexpr int kRequestID = 42;
// "资金账号不存在" in GBK: the server's refusal reason in these tests.
constexpr char kRefusalGbk[] = "\xd7\xca\xbd\xf0\xd5\xcb\xba\xc5\xb2\xbb\xb4\xe6\xd4\xda";
// "张三" in GBK.
constexpr char kHolderGbk[] = "\xd5\xc5\xc8\xfd";

// Records the login records the capture adapter only names, and shortens the login's socket
// time-out so the receive time-out is not waited in full.
class LoginTrader : public CaptureAdapter {
public:
    LoginTrader() : CaptureAdapter(nullptr, 0, kAccount) { Side()->loginTimeoutMs = 300; }

    void OnLoginResult(CZqxError* error, CZqxLoginInfo* info, int id) override {
        if (info) infos.push_back(*info);
        CaptureAdapter::OnLoginResult(error, info, id);
    }
    void OnExchangeTime(CZqxExchangeTime* time) override {
        times.push_back(*time);
        CaptureAdapter::OnExchangeTime(time);
    }
    const char* LoginValue() const { return loginValue; }
    void SetLoginValue(const char* text) { std::strcpy(loginValue, text); }
    void SetTradeDates(int32_t day, int32_t previous) {
        tradeDate = day;
        lastTradeDate = previous;
    }
    void SetLoginTimeout(int32_t ms) { Side()->loginTimeoutMs = ms; }
    // As a host that writes the list through its own pointer would.
    void SetServerText(int i, const char* text) {
        std::memset(tradeServers[i], 0, sizeof(tradeServers[i]));
        std::memcpy(tradeServers[i], text, std::min(std::strlen(text), sizeof(tradeServers[i])));
    }

    std::vector<CZqxLoginInfo> infos;
    std::vector<CZqxExchangeTime> times;
};

std::string Error(int code, const char* message) {
    return std::string("OnLoginResult|") + std::to_string(code) + "|" + message + "|NULL|" +
           std::to_string(kRequestID);
}
std::string FailureLog(const char* message) {
    return std::string("Logs|0|2|[2|]|[") + message + "]";
}
std::string RefusalLog(const char* reason) {
    return std::string("Logs|3141|2|[A|0|-1|]|[") + reason + "]";
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
        fields.push_back(line.substr(start, bar - start));
    return fields;
}

TaskInfo HostTask() {
    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    task.taskType = ZQX_TASK_LOGIN;
    task.requestID = kRequestID;
    std::strcpy(task.params[0], kPassword);
    std::strcpy(task.params[1], "p1");
    std::strcpy(task.params[2], "p2");
    std::strcpy(task.params[3], "p3");
    std::strcpy(task.params[4], "p4");
    task.values[0] = 100;
    task.values[1] = 101;
    return task;
}

// What the task thread sends when it logs in by itself: the type and the stored password.
TaskInfo AutomaticTask() {
    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    task.taskType = ZQX_TASK_LOGIN;
    std::strcpy(task.params[0], kPassword);
    return task;
}

std::string Address(uint16_t port, bool prefix = true) {
    return std::string(prefix ? "tcp://" : "") + "127.0.0.1:" + std::to_string(port);
}

// A port on which nothing listens (as long as nobody takes it in the meantime).
uint16_t ClosedPort() {
    uint16_t port = 0;
    const ZQX_SOCKET s = ZqxListenLoopback(&port, 1);
    ZqxCloseSocket(s);
    return port;
}

// The DER RSAPublicKey of a fresh key of that size.
std::vector<unsigned char> PublicKeyDer(int bits) {
    std::vector<unsigned char> der;
    EVP_PKEY* pkey = EVP_RSA_gen(bits);
    if (!pkey) return der;
    der.resize(static_cast<size_t>(i2d_PublicKey(pkey, nullptr)));
    unsigned char* p = der.data();
    i2d_PublicKey(pkey, &p);
    EVP_PKEY_free(pkey);
    return der;
}

class LoginThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        key = zqxsim::CSimKey::Generate();
        ASSERT_TRUE(key);
        sim = NewServer();
        ASSERT_NE(sim->Port(), 0);
        zqxsim::SimAccount account;
        account.password = kPassword;
        zqxsim::SimLoginAnswer& a = account.answer;
        a.Field(5) = kHolderGbk;
        a.Field(6) = "six";
        a.Field(7) = "20250314";
        a.Field(8) = "20250313";
        a.Field(9) = "text9";
        a.Field(10) = "-10";
        a.Field(11) = "2147483647";
        a.Field(12) = "text12";
        a.Field(13) = "13";
        a.Field(14) = "14";
        a.Field(15) = "value15";
        a.Field(16) = "text16";
        a.Field(17) = "17";
        a.Field(18) = "18";
        a.Field(19) = "text19";
        sim->SetAccount(kAccount, account);
        sim->SetRefusal(7, kRefusalGbk);
        const std::vector<unsigned char> der = key->PublicDer();
        ASSERT_EQ(trader.SetLoginServerKey(der.data(), static_cast<int>(der.size())), 1);
        trader.SetBroker("8888");
    }
    void TearDown() override {
        if (sock != ZQX_INVALID_SOCKET) ZqxCloseSocket(sock);
        ZqxTestResetTicks();
        ZqxTestSetLocalTime(nullptr);
    }

    std::unique_ptr<CSimServer> NewServer() {
        std::unique_ptr<CSimServer> s(new CSimServer(key));
        EXPECT_NE(s->Start(), 0);
        return s;
    }

    TRT Login(int automatic = 0) {
        task = automatic ? AutomaticTask() : HostTask();
        return trader.TaskLogin(&sock, automatic, &task);
    }
    // The callbacks, or every log message.
    Events Callbacks() const { return trader.EventsStartingWith("On"); }
    Events Logs() const { return trader.EventsStartingWith("Log"); }
    // A failed host login: no socket, one failure log, the details of the servers that could
    // not be reached (if any) and one report, in that order, at the end. Returns the details.
    Events ExpectFailure(TRT r, const std::string& log, const std::string& report) {
        EXPECT_EQ(r, TRT_ERROR);
        EXPECT_EQ(sock, ZQX_INVALID_SOCKET);
        const Events events = trader.Events();
        EXPECT_GE(events.size(), 2u);
        if (events.size() < 2) return {};
        EXPECT_EQ(events.back(), report);
        EXPECT_EQ(Callbacks(), Events{report});
        size_t at = events.size() - 1;
        Events details;
        while (at > 0 && IsDetail(events[at - 1]))
            details.insert(details.begin(), events[--at]);
        EXPECT_GE(at, 1u);
        if (at >= 1) {
            EXPECT_EQ(events[at - 1], log);
        }
        return details;
    }
    // A detail line: a code-0 failure in ASCII (the address and the system's reason).
    static bool IsDetail(const std::string& event) {
        static const std::string kPrefix = "Logs|0|2|[2|]|[";
        if (event.compare(0, kPrefix.size(), kPrefix) != 0) return false;
        for (unsigned char c : event)
            if (c >= 0x80) return false;
        return true;
    }

    std::shared_ptr<zqxsim::CSimKey> key;
    std::unique_ptr<CSimServer> sim;
    LoginTrader trader;
    TaskInfo task;
    ZQX_SOCKET sock = ZQX_INVALID_SOCKET;
};

TEST_F(LoginThreaded, AcceptedHostLoginReportsBoardsThenSuccessWithTheAnswerFields) {
    const ZQX_SYSTEMTIME fixed = {2025, 3, 5, 14, 9, 5, 7, 0};
    ZqxTestSetLocalTime(&fixed);
    trader.AddTradeServer(Address(sim->Port()).c_str());

    ASSERT_EQ(Login(), TRT_DONE);
    EXPECT_NE(sock, ZQX_INVALID_SOCKET);
    EXPECT_EQ(Callbacks(),
              (Events{"OnExchangeTime|SHSE-A", "OnExchangeTime|SHSE-B", "OnExchangeTime|SZSE-A",
                      "OnExchangeTime|SZSE-B",
                      std::string("OnLoginResult|0|") + kZqxTextSuccess + "|data|42"}));

    ASSERT_EQ(trader.infos.size(), 1u);
    const CZqxLoginInfo& info = trader.infos[0];
    EXPECT_STREQ(info.AccountName, kHolderGbk);
    EXPECT_STREQ(info.AnswerText9, "text9");
    EXPECT_EQ(info.AnswerValue10, -10);
    EXPECT_EQ(info.AnswerValue11, 2147483647);
    EXPECT_STREQ(info.AnswerText12, "text12");
    EXPECT_STREQ(info.AnswerText16, "text16");
    EXPECT_EQ(info.AnswerValue17, 17);
    EXPECT_STREQ(info.AnswerText19, "text19");
    EXPECT_EQ(trader.GetTradeDate(), 20250314);
    EXPECT_EQ(trader.GetLastTradeDate(), 20250313);
    EXPECT_STREQ(trader.GetAccountName(), kHolderGbk);
    EXPECT_STREQ(trader.LoginValue(), "value15");
    ASSERT_EQ(trader.times.size(), 4u);
    for (const CZqxExchangeTime& t : trader.times) {
        EXPECT_EQ(t.TradeDate, 20250314);
        EXPECT_EQ(t.Time, 90507);
        EXPECT_NE(t.TickCount, 0u);
        EXPECT_EQ(t.TickCount, trader.times[0].TickCount);
    }

    // What went over the wire: the broker in the opening block, the request's fields in place.
    ASSERT_EQ(sim->ConnectionCount(), 1);
    const zqxsim::SimConnection record = sim->Connections()[0];
    EXPECT_EQ(record.opening.broker, "8888");
    EXPECT_EQ(record.opening.passphrase.size(), 15u);
    ASSERT_EQ(record.lines.size(), 1u);
    const std::vector<std::string> f = Split(record.lines[0]);
    ASSERT_EQ(f.size(), 15u);
    EXPECT_EQ(f[0], "R");
    EXPECT_EQ(f[1], trader.GetMacAddr());
    EXPECT_EQ(f[2], std::to_string(task.requestNo));
    EXPECT_NE(task.requestNo, 0);
    EXPECT_EQ(std::vector<std::string>(f.begin() + 3, f.begin() + 9),
              (std::vector<std::string>{"6011", "p2", "", kAccount, kPassword, "p3"}));
    EXPECT_EQ(f[10], "127.0.0.1");
    EXPECT_EQ(std::vector<std::string>(f.begin() + 11, f.end()),
              (std::vector<std::string>{"101", "p1", "100", "p4"}));
    // The connection stays with the trader.
    EXPECT_FALSE(sim->Connections()[0].closed);
}

TEST_F(LoginThreaded, LogLinesNeverCarryThePassword) {
    trader.AddTradeServer(Address(sim->Port()).c_str());
    ASSERT_EQ(Login(), TRT_DONE);
    ZqxCloseSocket(sock);
    sock = ZQX_INVALID_SOCKET;
    const std::string mac = trader.GetMacAddr();
    sim->RemoveAccount(kAccount);
    EXPECT_EQ(Login(), TRT_ERROR);

    // The request line of each login, with the address the trader had before that login.
    Events requests;
    const Events logs = Logs();
    for (const std::string& e : logs)
        if (e.compare(0, 13, "Log|3141|R|0|") == 0) requests.push_back(e);
    EXPECT_EQ(requests,
              (Events{"Log|3141|R|0|10086|||p2|", "Log|3141|R|0|10086||" + mac + "|p2|"}));
    EXPECT_GE(logs.size(), 4u);
    for (const std::string& e : logs)
        EXPECT_EQ(e.find(kPassword), std::string::npos) << e;
}

TEST_F(LoginThreaded, RefusedLoginIsReportedAtOnceWithoutTryingAnotherServer) {
    std::unique_ptr<CSimServer> second = NewServer();
    second->SetRefusal(7, kRefusalGbk);
    trader.AddTradeServer(Address(sim->Port()).c_str());
    trader.AddTradeServer(Address(second->Port()).c_str());
    sim->RemoveAccount(kAccount);
    for (int round = 0; round < 4; ++round) {
        trader.ClearEvents();
        ExpectFailure(Login(), RefusalLog(kRefusalGbk), Error(8, kRefusalGbk));
    }
    // Whichever server came first, it was the only one each time.
    EXPECT_EQ(sim->ConnectionCount() + second->ConnectionCount(), 4);
}

// The key is checked when it is set: bytes that are not exactly one DER RSAPublicKey are
// refused and the key before stays, so the login goes on with it. A trader never given a key
// fails at the key, without a byte sent.
TEST_F(LoginThreaded, KeyBytesThatAreNoKeyAreRefusedAndTheKeyBeforeStays) {
    std::vector<unsigned char> good = key->PublicDer();
    std::vector<unsigned char> trailing = good;
    trailing.push_back(0);
    std::vector<unsigned char> cut(good.begin(), good.end() - 1);
    const std::vector<std::vector<unsigned char>> bad = {
        std::vector<unsigned char>(140, 0x5A), cut, trailing, {0x30, 0x00}};
    trader.AddTradeServer(Address(sim->Port()).c_str());
    for (const std::vector<unsigned char>& b : bad)
        EXPECT_EQ(trader.SetLoginServerKey(b.data(), static_cast<int>(b.size())), 0);
    // 512 bits is a key all the same: the login then tells that it does not fit the block.
    const std::vector<unsigned char> small = PublicKeyDer(512);
    EXPECT_EQ(trader.SetLoginServerKey(small.data(), static_cast<int>(small.size())), 1);
    ASSERT_EQ(trader.SetLoginServerKey(good.data(), static_cast<int>(good.size())), 1);
    for (const std::vector<unsigned char>& b : bad)
        EXPECT_EQ(trader.SetLoginServerKey(b.data(), static_cast<int>(b.size())), 0);
    ASSERT_EQ(Login(), TRT_DONE);
    ZqxCloseSocket(sock);
    sock = ZQX_INVALID_SOCKET;

    LoginTrader keyless;
    keyless.AddTradeServer(Address(sim->Port()).c_str());
    keyless.ClearEvents();
    TaskInfo t = HostTask();
    EXPECT_EQ(keyless.TaskLogin(&sock, 0, &t), TRT_ERROR);
    // The failure, then what was missing.
    EXPECT_EQ(keyless.Events(),
              (Events{FailureLog(kZqxTextRsaInitFailed),
                      "Logs|0|2|[2|]|[login servers' key (0 bytes): none was given "
                      "(SetLoginServerKey)]",
                      Error(1, kZqxTextRsaInitFailed)}));
}

// Each failure with the same server listed twice: the failures that move on to the next
// server reach the server twice, the others once.
TEST_F(LoginThreaded, EveryProducibleFailureHasItsCodeAndMessage) {
    const std::vector<unsigned char> good = key->PublicDer();
    const std::vector<unsigned char> small = PublicKeyDer(512);
    const struct {
        const char* name;
        SimFault fault;
        const std::vector<unsigned char>* key;
        int code;
        const char* message;
        int connections;
    } cases[] = {
        {"key of 512 bits", SimFault::kNone, &small, 1, kZqxTextRsaFailed, 1},
        {"close on accept", SimFault::kCloseOnAccept, &good, 14, kZqxTextConnectRecvFailed, 2},
        {"close after opening", SimFault::kCloseAfterOpening, &good, 14, kZqxTextConnectRecvFailed,
         2},
        {"no acknowledgement", SimFault::kSilentAck, &good, 14, kZqxTextConnectRecvFailed, 2},
        {"wrong acknowledgement", SimFault::kWrongAck, &good, 14, kZqxTextDataUnrecognised, 2},
        {"acknowledgement one byte long", SimFault::kLongAck, &good, 14, kZqxTextDataUnrecognised,
         2},
        {"acknowledgement not inflating", SimFault::kUndecodableAck, &good, 14,
         kZqxTextDecompressFailed, 2},
        {"close after acknowledgement", SimFault::kCloseAfterAck, &good, 14,
         kZqxTextLoginRecvTimeout, 2},
        {"close after login request", SimFault::kCloseAfterLogin, &good, 14,
         kZqxTextLoginRecvTimeout, 2},
        {"slow answer", SimFault::kSlowLoginAnswer, &good, 14, kZqxTextLoginRecvTimeout, 2},
        {"answer not inflating", SimFault::kUndecodableLoginAnswer, &good, 8,
         kZqxTextDecompressFailed, 1},
    };
    sim->SetSlowAnswerDelay(1500);
    trader.AddTradeServer(Address(sim->Port()).c_str());
    trader.AddTradeServer(Address(sim->Port(), false).c_str());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        trader.ClearEvents();
        sim->ClearRecord();
        ASSERT_EQ(trader.SetLoginServerKey(k.key->data(), static_cast<int>(k.key->size())), 1);
        sim->SetFault(k.fault);
        const std::string log = k.code == 8 ? RefusalLog(k.message) : FailureLog(k.message);
        const Events details = ExpectFailure(Login(), log, Error(k.code, k.message));
        if (k.code == 1) {
            // A key that cannot serve is named with its size and OpenSSL's reason.
            const std::string what =
                "Logs|0|2|[2|]|[login servers' key (" + std::to_string(k.key->size()) + " bytes): ";
            ASSERT_EQ(details.size(), 1u);
            EXPECT_EQ(details[0].compare(0, what.size(), what), 0) << details[0];
        }
        // A connection the client dropped at once may still wait in the server's backlog.
        EXPECT_TRUE(sim->WaitForConnections(k.connections, 3000));
        EXPECT_EQ(sim->ConnectionCount(), k.connections);
    }
}

// A reset at any step of the login is a network failure like a close: code 14, and the next
// server is tried. Where the reset races the client's next send (it comes right after the
// server's accept or acknowledgement), the send or the receive after it meets it.
TEST_F(LoginThreaded, ResetAtEveryStepIsANetworkFailureAndTheNextServerIsTried) {
    const struct {
        const char* name;
        SimFault fault;
        std::vector<const char*> messages;
    } cases[] = {
        {"reset on accept",
         SimFault::kResetOnAccept,
         {kZqxTextConnectRecvFailed, kZqxTextConnectSendFailed}},
        {"reset after opening", SimFault::kResetAfterOpening, {kZqxTextConnectRecvFailed}},
        {"reset after acknowledgement",
         SimFault::kResetAfterAck,
         {kZqxTextLoginRecvTimeout, kZqxTextLoginSendTimeout}},
        {"reset after login request", SimFault::kResetAfterLogin, {kZqxTextLoginRecvTimeout}},
    };
    trader.AddTradeServer(Address(sim->Port()).c_str());
    trader.AddTradeServer(Address(sim->Port(), false).c_str());
    for (const auto& k : cases) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::string(k.name) + " round " + std::to_string(round));
            trader.ClearEvents();
            sim->ClearRecord();
            sim->SetFault(k.fault);
            const TRT result = Login();
            const Events callbacks = Callbacks();
            ASSERT_EQ(callbacks.size(), 1u);
            const auto told =
                std::find_if(k.messages.begin(), k.messages.end(),
                             [&](const char* m) { return callbacks[0] == Error(14, m); });
            ASSERT_NE(told, k.messages.end()) << callbacks[0];
            ExpectFailure(result, FailureLog(*told), Error(14, *told));
            EXPECT_TRUE(sim->WaitForConnections(2, 3000));
            EXPECT_EQ(sim->ConnectionCount(), 2);
        }
    }
}

TEST_F(LoginThreaded, ConnectionRefusedIsTheConnectMessage) {
    const int port = ClosedPort();
    trader.AddTradeServer(Address(port).c_str());
    const Events details = ExpectFailure(Login(), FailureLog(kZqxTextServerConnectFailed),
                                         Error(14, kZqxTextServerConnectFailed));
    // Then the address and the system's reason.
    ASSERT_EQ(details.size(), 1u);
    const std::string where =
        "Logs|0|2|[2|]|[trade server 127.0.0.1:" + std::to_string(port) + ": connect: ";
    EXPECT_EQ(details[0].compare(0, where.size(), where), 0) << details[0];
    EXPECT_GT(details[0].size(), where.size() + 1) << "no reason given";
}

// Without a usable server the report is code 3: "no server" when none was given, and what is
// wrong with the first bad one otherwise: a port that is not a number from 1 to 65535 (each
// also logged when it was added), or a text that the host wrote into the list itself and that
// holds a control character.
TEST_F(LoginThreaded, NoUsableServerIsCode3NamingTheFirstBadOneAndConnectsNowhere) {
    auto portMessage = [](const char* text) {
        char m[256];
        std::snprintf(m, sizeof(m), kZqxTextBadServerPort, text);
        return std::string(m);
    };
    struct Case {
        std::vector<std::string> texts;
        std::string message;
        size_t setLogs;  // lines logged by AddTradeServer
    };
    const std::vector<Case> cases = {
        {{}, kZqxTextNoTradeServer, 0},
        {{":1234"}, kZqxTextNoTradeServer, 0},  // no host
        {{":1234", "tcp://127.0.0.1"}, portMessage("tcp://127.0.0.1"), 1},
        {{"127.0.0.1:99999"}, portMessage("127.0.0.1:99999"), 1},
        {{"127.0.0.1:0", "127.0.0.1:abc"}, portMessage("127.0.0.1:0"), 2},
        {{"127.0.0.1:80abc"}, portMessage("127.0.0.1:80abc"), 1},
        {{"127.0.0.1:-5"}, portMessage("127.0.0.1:-5"), 1},
        {{"127.0.0.1:"}, portMessage("127.0.0.1:"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        LoginTrader fresh;
        for (const std::string& t : c.texts)
            fresh.AddTradeServer(t.c_str());
        Events expected;
        const Events logged = fresh.Events();
        ASSERT_EQ(logged.size(), c.setLogs);
        if (c.setLogs > 0) {
            EXPECT_EQ(logged[0], FailureLog(c.message.c_str()));
        }
        fresh.ClearEvents();
        TaskInfo t = task;
        t.requestID = kRequestID;
        EXPECT_EQ(fresh.TaskLogin(&sock, 0, &t), TRT_ERROR);
        EXPECT_EQ(fresh.Events(),
                  (Events{FailureLog(c.message.c_str()), Error(3, c.message.c_str())}));
    }
    // Written into the list by the host itself, past the setter's check.
    trader.SetServerText(0, ("127.0.0.1:" + std::to_string(sim->Port()) + "\r\nX: 1").c_str());
    ExpectFailure(Login(), FailureLog(kZqxTextBadTradeServer), Error(3, kZqxTextBadTradeServer));
    EXPECT_EQ(sim->ConnectionCount(), 0);
}

// A proxy record whose user name would put a line of its own into the CONNECT request: logged
// when it is set, and the login sends nothing, neither to the proxy nor past it.
TEST_F(LoginThreaded, ProxyRecordWithALineBreakLogsInNowhere) {
    uint16_t port = 0;
    const ZQX_SOCKET listener = ZqxListenLoopback(&port, 4);
    ASSERT_NE(listener, ZQX_INVALID_SOCKET);
    CZqxProxy proxy;
    std::memset(&proxy, 0, sizeof(proxy));
    proxy.ProxyType = ZQX_PROXY_HTTP;
    std::strcpy(proxy.ProxyHost, "127.0.0.1");
    proxy.ProxyPort = port;
    std::strcpy(proxy.ProxyUser, "alice\r\nX-Forwarded: 1");
    trader.ClearEvents();
    trader.SetProxy(&proxy);
    EXPECT_EQ(trader.Events(), Events{FailureLog(kZqxTextBadProxySettings)});
    trader.AddTradeServer(Address(sim->Port()).c_str());
    trader.ClearEvents();
    ExpectFailure(Login(), FailureLog(kZqxTextBadProxySettings),
                  Error(14, kZqxTextBadProxySettings));
    const ZQX_SOCKET accepted = ZqxAccept(listener, 20);
    EXPECT_EQ(accepted, ZQX_INVALID_SOCKET);
    if (accepted != ZQX_INVALID_SOCKET) ZqxCloseSocket(accepted);
    EXPECT_EQ(sim->ConnectionCount(), 0);
    ZqxCloseSocket(listener);
    trader.SetProxy(nullptr);
}

TEST_F(LoginThreaded, CompressedAcknowledgementAndSplitFramesAreAccepted) {
    trader.AddTradeServer(Address(sim->Port(), false).c_str());
    sim->SetFault(SimFault::kCompressedAck);
    ASSERT_EQ(Login(), TRT_DONE);
    ZqxCloseSocket(sock);
    sock = ZQX_INVALID_SOCKET;

    sim->SetFault(SimFault::kNone);
    sim->SetSplitSends(1, 1);
    trader.ClearEvents();
    ASSERT_EQ(Login(), TRT_DONE);
    EXPECT_EQ(Callbacks().back(), std::string("OnLoginResult|0|") + kZqxTextSuccess + "|data|42");
}

// Three servers that all fail, each in its own way: every one is tried exactly once, in list
// order from the random start round to it, and the last one's message is reported.
TEST_F(LoginThreaded, ThreeServersAreEachTriedOnceFromARandomStart) {
    std::unique_ptr<CSimServer> closing = NewServer();
    std::unique_ptr<CSimServer> wrongAck = NewServer();
    closing->SetFault(SimFault::kCloseOnAccept);
    wrongAck->SetFault(SimFault::kWrongAck);
    const uint16_t refused = ClosedPort();
    trader.AddTradeServer(Address(refused).c_str());
    trader.AddTradeServer(Address(closing->Port()).c_str());
    trader.AddTradeServer(Address(wrongAck->Port()).c_str());
    // The last server tried is the one before the start.
    const char* lastMessage[3] = {kZqxTextServerConnectFailed, kZqxTextConnectRecvFailed,
                                  kZqxTextDataUnrecognised};

    std::set<int> lastSeen;
    for (uint32_t round = 1; round <= 40 && lastSeen.size() < 3; ++round) {
        SCOPED_TRACE(round);
        ZqxTestFreezeTicks(round * 7919u);
        trader.ClearEvents();
        closing->ClearRecord();
        wrongAck->ClearRecord();
        EXPECT_EQ(Login(), TRT_ERROR);
        ASSERT_EQ(closing->ConnectionCount(), 1);
        ASSERT_EQ(wrongAck->ConnectionCount(), 1);
        const Events callbacks = Callbacks();
        ASSERT_EQ(callbacks.size(), 1u);
        int last = -1;
        for (int i = 0; i < 3; ++i)
            if (callbacks[0] == Error(14, lastMessage[i])) last = i;
        ASSERT_NE(last, -1) << callbacks[0];
        lastSeen.insert(last);
        // From start = last + 1 round the list, server 1 comes before server 2 unless server 1
        // is the last.
        const bool closingFirst =
            closing->Connections()[0].acceptedAt < wrongAck->Connections()[0].acceptedAt;
        EXPECT_EQ(closingFirst, last != 1);
    }
    EXPECT_EQ(lastSeen.size(), 3u);
}

TEST_F(LoginThreaded, AutomaticLoginOnlyLogs) {
    trader.AddTradeServer(Address(sim->Port()).c_str());
    trader.SetAccountName("kept");
    trader.SetLoginValue("keptValue");
    trader.SetTradeDates(20200101, 20191231);

    ASSERT_EQ(Login(1), TRT_DONE);
    EXPECT_NE(sock, ZQX_INVALID_SOCKET);
    ZqxCloseSocket(sock);
    sock = ZQX_INVALID_SOCKET;
    EXPECT_TRUE(Callbacks().empty());
    // The answer after field 4 goes to the login channel; the trader keeps its values.
    EXPECT_EQ(trader.Events().back(),
              std::string("Logs|3141|2|[A|0|0||]|[") + kHolderGbk +
                  "|six|20250314|20250313|text9|-10|2147483647|text12|13|14|value15|text16|17|"
                  "18|text19|]");
    EXPECT_STREQ(trader.GetAccountName(), "kept");
    EXPECT_STREQ(trader.LoginValue(), "keptValue");
    EXPECT_EQ(trader.GetTradeDate(), 20200101);
    // The automatic task's empty fields go out empty or 0.
    const std::vector<std::string> f = Split(sim->ReceivedLines().at(0));
    ASSERT_EQ(f.size(), 15u);
    EXPECT_EQ(f[4], "");
    EXPECT_EQ(f[7], kPassword);
    EXPECT_EQ(f[11], "0");
    EXPECT_EQ(f[14], "");

    // Refused, and failing to connect: logged, nothing reported.
    sim->RemoveAccount(kAccount);
    trader.ClearEvents();
    EXPECT_EQ(Login(1), TRT_ERROR);
    EXPECT_EQ(trader.Events().back(), RefusalLog(kRefusalGbk));
    EXPECT_TRUE(Callbacks().empty());
    sim->Stop();
    trader.ClearEvents();
    EXPECT_EQ(Login(1), TRT_ERROR);
    const Events events = trader.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], FailureLog(kZqxTextServerConnectFailed));
    EXPECT_TRUE(IsDetail(events[1])) << events[1];
    EXPECT_EQ(sock, ZQX_INVALID_SOCKET);
}

// The whole login through each real proxy: the tunnel carries the opening block, the frames
// and the answer unchanged.
TEST_F(LoginThreaded, LogsInThroughEachRealProxy) {
    struct ProxyCase {
        const char* name;
        const char* program;
        int32_t type;
        const char* user;
        const char* password;
        bool (*start)(ProxyProcess*, const std::string&);
    };
    const ProxyCase cases[] = {
        {"danted socks4", "danted", ZQX_PROXY_SOCKS4, "", "", StartDanted},
        {"danted socks5", "danted", ZQX_PROXY_SOCKS5, "", "", StartDanted},
        {"microsocks socks5 with user", "microsocks", ZQX_PROXY_SOCKS5, "alice", "s3cret",
         [](ProxyProcess* p, const std::string& program) {
             return StartMicrosocks(p, program, true);
         }},
        {"tinyproxy connect", "tinyproxy", ZQX_PROXY_HTTP, "", "",
         [](ProxyProcess* p, const std::string& program) {
             return StartTinyproxy(p, program, false);
         }},
        {"tinyproxy connect with basic", "tinyproxy", ZQX_PROXY_HTTP, "alice", "s3cret",
         [](ProxyProcess* p, const std::string& program) {
             return StartTinyproxy(p, program, true);
         }},
    };
    trader.AddTradeServer(Address(sim->Port()).c_str());
    // A real proxy is a process of its own (under Wine, one the emulator starts): on a busy
    // machine the short time-out of the fault tests would cut a sound login short.
    trader.SetLoginTimeout(5000);
    int ran = 0;
    for (const ProxyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = ZqxTestFindProgram(c.program);
        if (program.empty()) continue;  // tools/setup-deps.sh tests installs it; CI has them all
        ProxyProcess proxy;
        ASSERT_TRUE(c.start(&proxy, program)) << proxy.Log();
        CZqxProxy settings;
        std::memset(&settings, 0, sizeof(settings));
        settings.ProxyType = c.type;
        CopyText(settings.ProxyHost, sizeof(settings.ProxyHost), "127.0.0.1");
        settings.ProxyPort = proxy.port;
        CopyText(settings.ProxyUser, sizeof(settings.ProxyUser), c.user);
        CopyText(settings.ProxyPassword, sizeof(settings.ProxyPassword), c.password);
        trader.SetProxy(&settings);
        trader.ClearEvents();

        ASSERT_EQ(Login(), TRT_DONE) << proxy.Log();
        ZqxCloseSocket(sock);
        sock = ZQX_INVALID_SOCKET;
        const Events callbacks = Callbacks();
        ASSERT_FALSE(callbacks.empty());
        EXPECT_EQ(callbacks.back().rfind(std::string("OnLoginResult|0|") + kZqxTextSuccess, 0), 0u)
            << callbacks.back();
        trader.SetProxy(nullptr);
        ++ran;
    }
    if (ran == 0) GTEST_SKIP() << "no proxy program installed (tools/setup-deps.sh installs them)";
}

}  // namespace
