// ConnectServer against real proxy servers (danted, microsocks, tinyproxy) started by the tests
// on free loopback ports, and against small scripted proxies for the replies real ones never
// give. Every tunnel leads to an echo target run by the test, so a success is proved by bytes
// going through it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "connection/proxy.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_socket.h"
#include "platform/zqx_testprocess.h"
#include "support/real_proxies.h"

namespace {

// Takes ints so that values above 0x7F, such as 0xFF, can stand in the list without a narrowing
// error. The string is built byte by byte, so zero bytes stay in it and count towards its size.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// High byte first, as SOCKS requests carry a port: 7001 is 0x1B59 and gives 0x1B, 0x59.
std::string PortBytes(uint16_t port) {
    return Bytes({port >> 8, port & 0xFF});
}

// A fresh client socket whose calls give up after 3 s instead of hanging a broken test.
ZQX_SOCKET NewClient() {
    ZQX_SOCKET s = ZqxTcpSocket();
    ZqxSetSocketTimeouts(s, 3000, 3000);
    return s;
}

// A port on which nothing listens.
uint16_t ClosedPort() {
    return FreePort();
}

// Builds a record from scratch. Text too long for a field is cut to the field's size less one.
CZqxProxy MakeProxy(int32_t type, uint16_t port, const char* user = "", const char* password = "",
                    const char* host = "127.0.0.1") {
    CZqxProxy p;
    // The zeroing also ends the texts: each strncpy below leaves the last byte of its field alone,
    // so that byte stays the terminator even when the text was cut.
    std::memset(&p, 0, sizeof(p));
    p.ProxyType = type;
    std::strncpy(p.ProxyHost, host, sizeof(p.ProxyHost) - 1);
    p.ProxyPort = port;
    std::strncpy(p.ProxyUser, user, sizeof(p.ProxyUser) - 1);
    std::strncpy(p.ProxyPassword, password, sizeof(p.ProxyPassword) - 1);
    return p;
}

// Accepts any number of connections and echoes what each one sends.
class EchoTarget {
public:
    // The listener is bound and port is filled in before the thread starts, so a test can use port
    // as soon as the object exists and Run never sees an unset listener.
    EchoTarget() {
        listener = ZqxListenLoopback(&port, 16);
        acceptor = std::thread([this] { Run(); });
    }
    // The order matters. The flag ends both kinds of loop; the acceptor is joined first because it
    // alone adds to workers, and walking the vector while it grows would be a race; the listener
    // is closed when nobody accepts on it any more.
    ~EchoTarget() {
        stop = true;
        acceptor.join();
        for (std::thread& t : workers)
            t.join();
        ZqxCloseSocket(listener);
    }
    uint16_t port = 0;

private:
    void Run() {
        while (!stop) {
            // The short wait brings the loop back to look at stop. No client within it gives
            // ZQX_INVALID_SOCKET, which is the normal idle case here and not an error.
            ZQX_SOCKET c = ZqxAccept(listener, 20);
            if (c != ZQX_INVALID_SOCKET) workers.emplace_back([this, c] { Serve(c); });
        }
    }
    void Serve(ZQX_SOCKET c) {
        ZqxSetSocketTimeouts(c, 1000, 20);
        char buffer[4096];
        while (!stop) {
            int n = ZqxRecv(c, buffer, sizeof(buffer));
            // A receive that merely timed out reports ZQX_WOULD_BLOCK, and the loop goes round to
            // check stop again. Zero means that the peer closed, and any other error ends the
            // connection.
            if (n == 0 || (n < 0 && ZqxSocketLastError() != ZQX_WOULD_BLOCK)) break;
            // A short send ends the connection, since going on would leave a gap in the echo.
            if (n > 0 && ZqxSend(c, buffer, n) != n) break;
        }
        ZqxCloseSocket(c);
    }
    ZQX_SOCKET listener = ZQX_INVALID_SOCKET;
    std::atomic<bool> stop{false};
    std::thread acceptor;
    std::vector<std::thread> workers;  // touched by the acceptor thread only, until joined
};

// Sends a line through the connected socket and expects it back.
std::string EchoThrough(ZQX_SOCKET s) {
    const std::string line = "ping through the tunnel\n";
    // The failure is returned as text, so the comparison with kEchoed fails and prints the reason.
    if (ZqxSend(s, line.data(), static_cast<int>(line.size())) != static_cast<int>(line.size()))
        return "send failed";
    std::string back;
    char buffer[256];
    // TCP may hand the 24 bytes back in pieces, so they are gathered until the length is reached.
    // A close or a timeout ends the loop early, and the incomplete text then fails the caller's
    // comparison.
    while (back.size() < line.size()) {
        int n = ZqxRecv(s, buffer, sizeof(buffer));
        if (n <= 0) break;
        back.append(buffer, static_cast<size_t>(n));
    }
    return back;
}

// Must stay the same text as the line in EchoThrough: a tunnel counts as working when what came
// back equals this.
const char kEchoed[] = "ping through the tunnel\n";

// Connect fills one side or the other: message stays empty on success and echoed stays empty on
// failure.
struct Outcome {
    int result;
    std::string message;
    std::string echoed;  // what came back through the tunnel on success
};

// Makes one whole attempt on a socket of its own: connect, echo a line if that worked, close. The
// socket is closed on both outcomes, so cases do not influence each other through it.
Outcome Connect(const char* host, uint16_t port, CZqxProxy* proxy) {
    ZQX_SOCKET s = NewClient();
    char message[ZQX_CONNECT_MESSAGE_BYTES];
    // With no zero byte in the buffer beforehand, the end of a message can come only from
    // ConnectServer itself.
    std::memset(message, 0x7F, sizeof(message));
    Outcome o;
    o.result = ConnectServer(s, host, port, proxy, message);
    // On success the buffer may still be the unterminated fill, so it is read as a string only
    // after a failure.
    o.message = o.result ? "" : message;
    if (o.result) o.echoed = EchoThrough(s);
    ZqxCloseSocket(s);
    return o;
}

// One connection attempt through a running proxy and what it must give.
struct TunnelCase {
    const char* name;
    int32_t type;
    const char* user;
    const char* password;
    const char* host;
    bool toEcho;  // false: a port where nothing listens
    int result;
    const char* message;  // expected on failure
};

// Runs the cases one after another against the same proxy process, so the proxy also has to
// survive the refused attempts that come before a good one. The proxy's own log is added to a
// mismatch.
void RunCases(const ProxyProcess& proxy, const EchoTarget& echo,
              const std::vector<TunnelCase>& cases) {
    for (const TunnelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because ConnectServer takes a pointer to a record it could
        // change.
        CZqxProxy p = MakeProxy(c.type, proxy.port, c.user, c.password);
        Outcome o = Connect(c.host, c.toEcho ? echo.port : ClosedPort(), &p);
        EXPECT_EQ(o.result, c.result) << proxy.Log();
        // The expected result picks the check, not the actual one. If a tunnel that should work
        // fails, echoed is empty and this comparison fails too.
        if (c.result) {
            EXPECT_EQ(o.echoed, kEchoed);
        } else {
            EXPECT_EQ(o.message, c.message);
        }
    }
}

// Covers both SOCKS types without credentials. The two differ for a name as target: SOCKS4 refuses
// "localhost" with a text of its own, while SOCKS5 passes it on and the tunnel works.
TEST(ProxyThreadedRealTest, DantedSocks4AndSocks5WithoutAuthentication) {
    REQUIRE_PROGRAM(danted, "danted");
    // Declared before the proxy and so destroyed after it: the target is still there while the
    // proxy is taken down.
    EchoTarget echo;
    ProxyProcess proxy;
    ASSERT_TRUE(StartDanted(&proxy, danted)) << proxy.Log();
    RunCases(proxy, echo,
             {
                 {"socks4 to an address", ZQX_PROXY_SOCKS4, "", "", "127.0.0.1", true, 1, ""},
                 {"socks4 refused (0x5B)", ZQX_PROXY_SOCKS4, "", "", "127.0.0.1", false, 0,
                  kZqxTextProxyTunnelFailed},
                 {"socks4 and a name", ZQX_PROXY_SOCKS4, "", "", "localhost", true, 0,
                  kZqxTextSocks4NoNames},
                 {"socks5 to an address", ZQX_PROXY_SOCKS5, "", "", "127.0.0.1", true, 1, ""},
                 {"socks5 to a name", ZQX_PROXY_SOCKS5, "", "", "localhost", true, 1, ""},
                 {"socks5 refused", ZQX_PROXY_SOCKS5, "", "", "127.0.0.1", false, 0,
                  kZqxTextProxyTunnelFailed},
                 // Only user and password are offered when a user is set; this proxy takes none.
                 {"socks5 user offered", ZQX_PROXY_SOCKS5, "alice", "s3cret", "127.0.0.1", true, 0,
                  kZqxTextProxyTunnelFailed},
             });
}

// A wrong password, no acceptable method and a refused target fail at three different steps of the
// SOCKS5 exchange, yet the user gets the same text for all three.
TEST(ProxyThreadedRealTest, MicrosocksWithUserAndPassword) {
    REQUIRE_PROGRAM(microsocks, "microsocks");
    EchoTarget echo;
    ProxyProcess proxy;
    ASSERT_TRUE(StartMicrosocks(&proxy, microsocks, true)) << proxy.Log();
    RunCases(
        proxy, echo,
        {
            {"right password", ZQX_PROXY_SOCKS5, "alice", "s3cret", "127.0.0.1", true, 1, ""},
            {"right password, name", ZQX_PROXY_SOCKS5, "alice", "s3cret", "localhost", true, 1, ""},
            {"wrong password", ZQX_PROXY_SOCKS5, "alice", "wrong", "127.0.0.1", true, 0,
             kZqxTextProxyTunnelFailed},
            // Only "no authentication" offered: the proxy accepts no method at all.
            {"no user", ZQX_PROXY_SOCKS5, "", "", "127.0.0.1", true, 0, kZqxTextProxyTunnelFailed},
            {"refused target", ZQX_PROXY_SOCKS5, "alice", "s3cret", "127.0.0.1", false, 0,
             kZqxTextProxyTunnelFailed},
        });
}

// Types 3, 4 and 100 must all tunnel through an HTTP proxy. Credentials sent to a proxy that does
// not ask for them must do no harm.
TEST(ProxyThreadedRealTest, TinyproxyConnect) {
    REQUIRE_PROGRAM(tinyproxy, "tinyproxy");
    EchoTarget echo;
    ProxyProcess proxy;
    ASSERT_TRUE(StartTinyproxy(&proxy, tinyproxy, false)) << proxy.Log();
    RunCases(
        proxy, echo,
        {
            {"type 3", 3, "", "", "127.0.0.1", true, 1, ""},
            {"type 4", 4, "", "", "localhost", true, 1, ""},
            {"type 100", 100, "", "", "127.0.0.1", true, 1, ""},
            {"credentials not asked for", 3, "alice", "s3cret", "127.0.0.1", true, 1, ""},
            {"target refused (500)", 3, "", "", "127.0.0.1", false, 0, kZqxTextProxyTunnelFailed},
        });
}

// A 407 to a client that sent no user has its own text. The text for a 407 after credentials were
// sent is checked with a scripted proxy in RepliesRealProxiesDoNotGive, as this proxy does not
// answer that way.
TEST(ProxyThreadedRealTest, TinyproxyWithBasicAuthentication) {
    REQUIRE_PROGRAM(tinyproxy, "tinyproxy");
    EchoTarget echo;
    ProxyProcess proxy;
    ASSERT_TRUE(StartTinyproxy(&proxy, tinyproxy, true)) << proxy.Log();
    RunCases(
        proxy, echo,
        {
            {"right credentials", 3, "alice", "s3cret", "127.0.0.1", true, 1, ""},
            {"no credentials (407)", 3, "", "", "127.0.0.1", true, 0, kZqxTextHttpAuthRequired},
            // This proxy answers wrong credentials with 401, which is no 407.
            {"wrong credentials (401)", 3, "alice", "wrong", "127.0.0.1", true, 0,
             kZqxTextProxyTunnelFailed},
        });
}

// No record at all and a record of type ZQX_PROXY_NONE must behave alike: the target is reached
// directly, by address or by name.
TEST(ProxyThreadedDirectTest, ConnectsWithoutProxy) {
    EchoTarget echo;
    // The record carries a host and port 1, which must be ignored for this type. Going there
    // instead of to the echo target would fail the echo.
    CZqxProxy none = MakeProxy(ZQX_PROXY_NONE, 1);
    // The cast gives both list elements the same type; a bare nullptr next to a pointer would
    // leave the type of the list undeduced.
    for (CZqxProxy* proxy : {static_cast<CZqxProxy*>(nullptr), &none}) {
        Outcome byAddress = Connect("127.0.0.1", echo.port, proxy);
        EXPECT_EQ(byAddress.result, 1);
        EXPECT_EQ(byAddress.echoed, kEchoed);
        Outcome byName = Connect("localhost", echo.port, proxy);
        EXPECT_EQ(byName.result, 1);
        EXPECT_EQ(byName.echoed, kEchoed);
    }
    EXPECT_EQ(Connect("127.0.0.1", ClosedPort(), nullptr).message, kZqxTextServerConnectFailed);
    // A null host is reported as a name that cannot be resolved.
    EXPECT_EQ(Connect(nullptr, echo.port, nullptr).message, kZqxTextResolveFailed);
}

TEST(ProxyThreadedDirectTest, UnresolvableNameAfterThreeTries) {
    // A label over 63 characters is refused by the resolver without asking any server. Three
    // tries with two pauses of 500 ms between them.
    const std::string name = std::string(70, 'x') + ".invalid";
    // A steady clock is used because a change of the system time during the pauses would spoil the
    // two bounds below.
    auto start = std::chrono::steady_clock::now();
    Outcome o = Connect(name.c_str(), 7001, nullptr);
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.message, kZqxTextResolveFailed);
    // Two pauses of 500 ms make the lower bound; a third would reach 1500 ms and break the upper
    // one. A change to the number of tries or to the pause must change both bounds.
    EXPECT_GE(elapsed, 1000);
    EXPECT_LT(elapsed, 1500);  // not a third pause
}

// In each case the proxy cannot be reached, and the user's text is the same. What differs is the
// detail for the log. The record with "localhost" carries the echo target's port, where something
// does listen, so its failure comes from the host text and not from a refused connection.
TEST(ProxyThreadedDirectTest, ProxyItselfUnreachable) {
    EchoTarget echo;
    // Taken once, since the records and the expected texts must all name the same port.
    uint16_t closed = ClosedPort();
    // The proxy host is never looked up by name; a port above 16 bits keeps its low 16 bits.
    CZqxProxy byName = MakeProxy(ZQX_PROXY_SOCKS5, echo.port, "", "", "localhost");
    CZqxProxy down = MakeProxy(ZQX_PROXY_HTTP, closed);
    CZqxProxy wide = MakeProxy(ZQX_PROXY_SOCKS4, closed);
    // With closed at 40000 (0x9C40) this stores 105536 (0x19C40). The low 16 bits are 40000 again,
    // which is the port the expected detail names.
    wide.ProxyPort = 0x10000 | closed;
    // The detail for the log names the proxy, the target and why.
    const std::string target = ", to 127.0.0.1:" + std::to_string(echo.port) + ": ";
    const struct {
        CZqxProxy* proxy;
        std::string detail;  // its start; the system's reason follows a connect
    } cases[] = {
        {&byName, "socks5 proxy localhost:" + std::to_string(echo.port) + target +
                      "the proxy host is no IPv4 address text (proxies are given by address)"},
        {&down,
         "http proxy 127.0.0.1:" + std::to_string(closed) + target + "connect to the proxy: "},
        {&wide,
         "socks4 proxy 127.0.0.1:" + std::to_string(closed) + target + "connect to the proxy: "},
    };
    for (const auto& c : cases) {
        Outcome o = Connect("127.0.0.1", echo.port, c.proxy);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.message, kZqxTextProxyConnectFailed);
        const std::string detail = ConnectFailureDetail();
        // Compares just the start, because the system's reason after it differs between platforms.
        EXPECT_EQ(detail.compare(0, c.detail.size(), c.detail), 0) << detail;
        // An expected text that ends in a space is one where a reason has to follow, so the detail
        // must be longer. The text for the host name ends in a bracket and is complete as it
        // stands.
        if (c.detail.back() == ' ') {
            EXPECT_GT(detail.size(), c.detail.size()) << "no reason";
        }
    }
}

// A proxy that answers one connection from a script: for each reply it first takes one
// receive of what the client sent, then sends the reply; an empty reply closes the connection
// instead. After the last reply it takes one more receive (what the client sent next, or
// nothing once the client closed).
class ScriptedProxy {
public:
    // The script and the port are in place before the worker starts, so the test can read port at
    // once and the worker can read replies without a lock.
    explicit ScriptedProxy(std::vector<std::string> script) : replies(std::move(script)) {
        listener = ZqxListenLoopback(&port, 1);
        worker = std::thread([this] { Run(); });
    }
    // Calls Finish first, because the worker may still be waiting in accept on the listener that
    // is closed next.
    ~ScriptedProxy() {
        Finish();
        ZqxCloseSocket(listener);
    }
    // Waits for the script to end; then received may be read.
    void Finish() {
        // The check lets a test call Finish itself and the destructor call it again, as a thread
        // can be joined once only. Joining is also what makes received readable without a lock.
        if (worker.joinable()) worker.join();
    }
    uint16_t port = 0;
    std::vector<std::string> received;

private:
    // A close, a timeout and an error all come back as an empty string, so an empty entry in
    // received means that nothing arrived, not why.
    std::string ReceiveOnce(ZQX_SOCKET c) {
        char buffer[1024];
        int n = ZqxRecv(c, buffer, sizeof(buffer));
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    void Run() {
        // If no client comes, the wait runs out and received stays empty. A client that connects
        // and sends nothing leaves one empty entry instead, and the tests rely on this difference.
        ZQX_SOCKET c = ZqxAccept(listener, 5000);
        if (c == ZQX_INVALID_SOCKET) return;
        ZqxSetSocketTimeouts(c, 3000, 3000);
        for (const std::string& reply : replies) {
            // Stored before the reply goes out, so a script that runs to its end leaves one entry
            // per reply and one more: two replies give three entries.
            received.push_back(ReceiveOnce(c));
            // Returning here skips the last receive, so a script that closes leaves no extra
            // entry.
            if (reply.empty()) {
                ZqxCloseSocket(c);
                return;
            }
            ZqxSend(c, reply.data(), static_cast<int>(reply.size()));
        }
        // Waits until the client sends more or closes. A test should therefore close its socket
        // before Finish, or this receive lasts until its timeout.
        received.push_back(ReceiveOnce(c));
        ZqxCloseSocket(c);
    }
    std::vector<std::string> replies;
    ZQX_SOCKET listener = ZQX_INVALID_SOCKET;
    std::thread worker;
};

struct ScriptCase {
    const char* name;
    int32_t type;
    const char* user;
    const char* host;
    std::vector<std::string> replies;
    int result;
    const char* message;
};

const std::string kSocks5Ok = Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x1B, 0x59});

TEST(ProxyThreadedScriptedTest, RepliesRealProxiesDoNotGive) {
    const char* const tunnel = kZqxTextProxyTunnelFailed;
    const char* const ip = "10.0.0.1";
    // clang-format off
    const std::vector<ScriptCase> cases = {
        {"socks4 granted", 1, "", ip, {Bytes({0, 0x5A, 0, 0, 0, 0, 0, 0})}, 1, ""},
        {"socks4 two bytes suffice", 1, "", ip, {Bytes({0, 0x5A})}, 1, ""},
        {"socks4 one byte", 1, "", ip, {Bytes({0})}, 0, tunnel},
        {"socks4 0x5B", 1, "", ip, {Bytes({0, 0x5B, 0, 0, 0, 0, 0, 0})}, 0, tunnel},
        {"socks4 closed", 1, "", ip, {""}, 0, tunnel},
        {"socks4 name", 1, "", "trade.example", {}, 0, kZqxTextSocks4NoNames},
        {"socks5 method 2, no user", 2, "", ip, {Bytes({5, 2})}, 0, kZqxTextSocksAuthRequired},
        {"socks5 greeting closed", 2, "", ip, {""}, 0, tunnel},
        {"socks5 greeting one byte", 2, "", ip, {Bytes({5})}, 0, tunnel},
        {"socks5 version 4", 2, "", ip, {Bytes({4, 0})}, 0, tunnel},
        {"socks5 method 0xFF", 2, "", ip, {Bytes({5, 0xFF})}, 0, tunnel},
        {"socks5 method 1", 2, "alice", ip, {Bytes({5, 1})}, 0, tunnel},
        {"socks5 auth refused", 2, "alice", ip, {Bytes({5, 2}), Bytes({1, 1})}, 0, tunnel},
        {"socks5 auth wrong version", 2, "alice", ip, {Bytes({5, 2}), Bytes({5, 0})}, 0, tunnel},
        {"socks5 auth short", 2, "alice", ip, {Bytes({5, 2}), Bytes({1})}, 0, tunnel},
        {"socks5 auth ok", 2, "alice", ip, {Bytes({5, 2}), Bytes({1, 0}), kSocks5Ok}, 1, ""},
        {"socks5 connect code 1", 2, "", ip, {Bytes({5, 0}), Bytes({5, 1})}, 0, tunnel},
        {"socks5 connect one byte", 2, "", ip, {Bytes({5, 0}), Bytes({5})}, 0, tunnel},
        {"socks5 connect two bytes", 2, "", ip, {Bytes({5, 0}), Bytes({5, 0})}, 1, ""},
        {"http 407, no user", 3, "", ip,
         {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"}, 0, kZqxTextHttpAuthRequired},
        {"http 407, user sent", 3, "alice", ip,
         {"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"}, 0, kZqxTextHttpAuthFailed},
        {"http 407 before 200", 3, "alice", ip,
         {"HTTP/1.1 200 OK\r\nX-Note: HTTP/1.1 407\r\n\r\n"}, 0, kZqxTextHttpAuthFailed},
        {"http lower case", 3, "", ip, {"http/1.1 200 connection established\r\n\r\n"}, 1, ""},
        {"http 200 not first", 3, "", ip, {"X-Proxy: a\r\nHTTP/1.0 200 OK\r\n"}, 1, ""},
        {"http exactly 12 bytes", 3, "", ip, {"HTTP/1.0 200"}, 1, ""},
        {"http 11 bytes", 3, "", ip, {"HTTP/1.0 20"}, 0, tunnel},
        {"http 2.0 200", 3, "", ip, {"HTTP/2.0 200 OK\r\n\r\n"}, 0, tunnel},
        {"http 403", 100, "", ip, {"HTTP/1.1 403 Forbidden\r\n\r\n"}, 0, tunnel},
        {"http closed", 3, "", ip, {""}, 0, tunnel},
    };
    // clang-format on
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProxy proxy(c.replies);
        // The table holds no password: a case with a user gets a fixed one, and a case without a
        // user gets none.
        CZqxProxy p = MakeProxy(c.type, proxy.port, c.user, c.user[0] ? "s3cret" : "");
        ZQX_SOCKET s = NewClient();
        char message[ZQX_CONNECT_MESSAGE_BYTES] = "unchanged";
        EXPECT_EQ(ConnectServer(s, c.host, 7001, &p, message), c.result);
        if (!c.result) {
            EXPECT_STREQ(message, c.message);
        }
        // Closed before Finish, because the close is what ends the proxy's last receive.
        ZqxCloseSocket(s);
        proxy.Finish();
        EXPECT_FALSE(proxy.received.empty());  // the proxy was reached first, in every case
    }
}

// What the client sends, byte for byte, in each exchange.
struct RequestCase {
    const char* name;
    int32_t type;
    const char* user;
    const char* password;
    const char* host;
    std::vector<std::string> replies;
    std::vector<std::string> requests;  // as the proxy received them, one per reply
};

// Shows what goes on the wire. SOCKS4 sends the port before the address and an empty user id, even
// though the record has a user. SOCKS5 offers exactly one method: 2 when a user is set, 0 when
// not. An empty password is sent as length 0, and a name goes with its length in front, 13 for
// "trade.example".
TEST(ProxyThreadedScriptedTest, RequestBytes) {
    const std::string user30(30, 'u');
    const std::string password30(30, 'p');
    // The 61 characters of user, colon and password make 21 groups of three, the last one padded,
    // so 84 characters and the terminator have to fit.
    char encoded60[89];
    Base64Encode((user30 + ":" + password30).c_str(), encoded60);
    const std::string ok5 = Bytes({5, 1, 0, 1, 10, 1, 2, 3, 0x1B, 0x59});  // 10.1.2.3:7001
    const std::string http200 = "HTTP/1.0 200 Connection established\r\n\r\n";
    // clang-format off
    const std::vector<RequestCase> cases = {
        {"socks4", 1, "alice", "s3cret", "192.168.100.200",
         {Bytes({0, 0x5A, 0, 0, 0, 0, 0, 0})},
         {Bytes({4, 1, 0x1B, 0x59, 192, 168, 100, 200, 0})}},
        {"socks5 address, no user", 2, "", "", "10.1.2.3",
         {Bytes({5, 0}), kSocks5Ok},
         {Bytes({5, 1, 0}), ok5}},
        {"socks5 name", 2, "", "", "trade.example",
         {Bytes({5, 0}), kSocks5Ok},
         {Bytes({5, 1, 0}), Bytes({5, 1, 0, 3, 13}) + "trade.example" + PortBytes(7001)}},
        {"socks5 user offered, not asked", 2, "alice", "s3cret", "10.1.2.3",
         {Bytes({5, 0}), kSocks5Ok},
         {Bytes({5, 1, 2}), ok5}},
        {"socks5 user and password", 2, "alice", "s3cret", "10.1.2.3",
         {Bytes({5, 2}), Bytes({1, 0}), kSocks5Ok},
         {Bytes({5, 1, 2}), Bytes({1, 5}) + "alice" + Bytes({6}) + "s3cret", ok5}},
        {"socks5 empty password", 2, "alice", "", "10.1.2.3",
         {Bytes({5, 2}), Bytes({1, 0}), kSocks5Ok},
         {Bytes({5, 1, 2}), Bytes({1, 5}) + "alice" + Bytes({0}), ok5}},
        {"http", 3, "", "", "trade.example",
         {http200},
         {"CONNECT trade.example:7001 HTTP/1.0\r\n\r\n"}},
        {"http basic", 4, "alice", "s3cret", "10.1.2.3",
         {http200},
         {"CONNECT 10.1.2.3:7001 HTTP/1.0\r\nProxy-Authorization:Basic YWxpY2U6czNjcmV0\r\n\r\n"}},
        {"http basic, 30 and 30 characters", 3, user30.c_str(), password30.c_str(), "10.1.2.3",
         {http200},
         {"CONNECT 10.1.2.3:7001 HTTP/1.0\r\nProxy-Authorization:Basic " +
          std::string(encoded60) + "\r\n\r\n"}},
    };
    // clang-format on
    EXPECT_EQ(std::strlen(encoded60), 84u);
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProxy proxy(c.replies);
        CZqxProxy p = MakeProxy(c.type, proxy.port, c.user, c.password);
        ZQX_SOCKET s = NewClient();
        char message[ZQX_CONNECT_MESSAGE_BYTES] = "";
        EXPECT_EQ(ConnectServer(s, c.host, 7001, &p, message), 1) << message;
        ZqxCloseSocket(s);
        proxy.Finish();
        std::vector<std::string> expected = c.requests;
        expected.push_back("");  // nothing more after the tunnel stands
        // Comparing whole vectors also checks the number of messages: a request sent in two parts,
        // or an extra one, fails here.
        EXPECT_EQ(proxy.received, expected);
    }
}

// Each script sends the last reply and the server's first words in one go. If ConnectServer read
// past the 8 bytes of the SOCKS4 reply or the 10 of the SOCKS5 one, those words would be lost to
// the caller.
TEST(ProxyThreadedScriptedTest, BytesBeyondTheReplyStayInTheSocket) {
    // SOCKS replies are read with one bounded receive; what the server says next is the
    // login handshake's.
    const std::string next = "ZQTS-next";
    struct Case {
        int32_t type;
        std::vector<std::string> replies;
    } cases[] = {
        {ZQX_PROXY_SOCKS4, {Bytes({0, 0x5A, 0x1B, 0x59, 127, 0, 0, 1}) + next}},
        {ZQX_PROXY_SOCKS5, {Bytes({5, 0}), kSocks5Ok + next}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ScriptedProxy proxy(c.replies);
        CZqxProxy p = MakeProxy(c.type, proxy.port);
        ZQX_SOCKET s = NewClient();
        char message[ZQX_CONNECT_MESSAGE_BYTES] = "";
        ASSERT_EQ(ConnectServer(s, "127.0.0.1", 7001, &p, message), 1) << message;
        char buffer[64];
        int n = ZqxRecv(s, buffer, sizeof(buffer));
        // A failed receive gives an empty string here; without the check, -1 would turn into a
        // huge length.
        EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), next);
        ZqxCloseSocket(s);
        proxy.Finish();
    }
}

// A name of 255 characters still fits the length byte, while 256 would wrap to 0. The same 256
// characters are fine for HTTP: "CONNECT ", the name and ":7001 HTTP/1.0" with its two line ends
// come to 282 bytes. The 600 characters tried last exceed the buffer by themselves.
TEST(ProxyThreadedScriptedTest, TargetsTooLongForTheRequestAreRefused) {
    // A SOCKS5 name has one length byte; the HTTP request text has 512 bytes.
    const std::string longName(256, 'n');
    const std::string longest(255, 'n');
    struct Case {
        int32_t type;
        const std::string* host;
        std::vector<std::string> replies;
        int result;
    } cases[] = {
        {ZQX_PROXY_SOCKS5, &longName, {Bytes({5, 0})}, 0},
        {ZQX_PROXY_SOCKS5, &longest, {Bytes({5, 0}), kSocks5Ok}, 1},
        {ZQX_PROXY_HTTP, &longName, {"HTTP/1.0 200 OK\r\n\r\n"}, 1},
    };
    const std::string huge(600, 'h');
    for (const Case& c : cases) {
        ScriptedProxy proxy(c.replies);
        CZqxProxy p = MakeProxy(c.type, proxy.port);
        ZQX_SOCKET s = NewClient();
        char message[ZQX_CONNECT_MESSAGE_BYTES] = "";
        EXPECT_EQ(ConnectServer(s, c.host->c_str(), 7001, &p, message), c.result);
        if (!c.result) {
            EXPECT_STREQ(message, kZqxTextProxyTunnelFailed);
        }
        ZqxCloseSocket(s);
        proxy.Finish();
        // The SOCKS5 name is refused after the greeting was answered, so the proxy has the
        // greeting as its first entry and must have nothing after it.
        if (c.type == ZQX_PROXY_SOCKS5 && !c.result) {
            EXPECT_EQ(proxy.received.back(), "");
        }
    }
    // An empty script still accepts and takes one receive, so the expected single empty entry
    // shows that the connection was made and no request followed.
    ScriptedProxy proxy({});
    CZqxProxy p = MakeProxy(ZQX_PROXY_HTTP, proxy.port);
    ZQX_SOCKET s = NewClient();
    char message[ZQX_CONNECT_MESSAGE_BYTES] = "";
    EXPECT_EQ(ConnectServer(s, huge.c_str(), 7001, &p, message), 0);
    EXPECT_STREQ(message, kZqxTextProxyTunnelFailed);
    ZqxCloseSocket(s);
    proxy.Finish();
    EXPECT_EQ(proxy.received, std::vector<std::string>{""});  // nothing was sent
}

// A target or a proxy record holding a control character (a line break would end the
// CONNECT line and begin a header or a request of its own) is refused before anything is
// sent: the stand-in proxy sees no connection at all, and a direct connection is not made.
TEST(ProxyThreadedScriptedTest, ControlCharactersInTargetOrRecordSendNothing) {
    uint16_t port = 0;
    // No thread accepts here. A connection would wait in the listener's queue until the accept at
    // the end of the case finds it.
    const ZQX_SOCKET listener = ZqxListenLoopback(&port, 4);
    ASSERT_NE(listener, ZQX_INVALID_SOCKET);
    const struct {
        const char* host;
        CZqxProxy proxy;
        const char* message;
    } cases[] = {
        {"127.0.0.1\r\nX-Smuggled: 1", MakeProxy(ZQX_PROXY_HTTP, port), kZqxTextBadTradeServer},
        {"127.0.0.1 HTTP/1.0\n", MakeProxy(ZQX_PROXY_HTTP, port), kZqxTextBadTradeServer},
        {"host\tname", MakeProxy(ZQX_PROXY_SOCKS5, port), kZqxTextBadTradeServer},
        {"a b", MakeProxy(ZQX_PROXY_HTTP, port), kZqxTextBadTradeServer},
        {"127.0.0.1\r\n", MakeProxy(ZQX_PROXY_NONE, port), kZqxTextBadTradeServer},
        {"127.0.0.1", MakeProxy(ZQX_PROXY_HTTP, port, "alice\r\nX: 1", "pw"),
         kZqxTextBadProxySettings},
        {"127.0.0.1", MakeProxy(ZQX_PROXY_SOCKS5, port, "alice", "pw\n"), kZqxTextBadProxySettings},
        {"127.0.0.1", MakeProxy(ZQX_PROXY_SOCKS4, port, "", "", "127.0.0.1\r"),
         kZqxTextBadProxySettings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        // The table is const and ConnectServer takes a pointer to a changeable record, so each
        // case passes a copy.
        CZqxProxy p = c.proxy;
        ZQX_SOCKET s = NewClient();
        char message[ZQX_CONNECT_MESSAGE_BYTES] = "";
        // The target port is the listener's too, so a direct connection from the ZQX_PROXY_NONE
        // case would be noticed as well. A fault in the target gives one text, and a fault in the
        // proxy's user, password or host gives the other. A plain space in the target is refused
        // like a control character.
        EXPECT_EQ(ConnectServer(s, c.host, port, &p, message), 0);
        EXPECT_STREQ(message, c.message);
        ZqxCloseSocket(s);
        const ZQX_SOCKET accepted = ZqxAccept(listener, 20);
        EXPECT_EQ(accepted, ZQX_INVALID_SOCKET);
        // If a case does connect, its socket is taken off the queue and closed, so the next case
        // does not fail on its account.
        if (accepted != ZQX_INVALID_SOCKET) ZqxCloseSocket(accepted);
    }
    ZqxCloseSocket(listener);
}

// Covers each padding length and, in the last case, bytes above 0x7F: 0xFF 0xFE 0xFD must become
// "//79", which fails if a char is sign-extended before it is shifted.
TEST(ProxyBase64Test, Rfc4648Vectors) {
    const char* const cases[][2] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"alice:s3cret", "YWxpY2U6czNjcmV0"},
        {"\xff\xfe\xfd?>", "//79Pz4="},
    };
    for (const auto& c : cases) {
        char out[32];
        // With no zero in the buffer beforehand, EXPECT_STREQ also proves that Base64Encode writes
        // the terminator.
        std::memset(out, 0x7F, sizeof(out));
        Base64Encode(c[0], out);
        EXPECT_STREQ(out, c[1]) << c[0];
    }
    char out[4] = "xyz";
    // Null input must still end the output: the old "xyz" has to be gone, not left for the caller
    // to send.
    Base64Encode(nullptr, out);
    EXPECT_STREQ(out, "");
}

}  // namespace
