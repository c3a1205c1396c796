// The test trade server on its own, driven by a client written here with zlib and OpenSSL
// called directly, so the server is checked against the protocol's bytes and not against the
// library's own codec.
#define OPENSSL_SUPPRESS_DEPRECATED 1  // the DES and RSA calls of the protocol
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/zqx_socket.h"
#include "sim_server.h"

namespace {

using Bytes = std::vector<unsigned char>;
using zqxsim::CSimServer;
using zqxsim::SimFault;

// OpeningBlock copies exactly these 15 characters and leaves byte 15 zero as the terminator, so a
// passphrase of another length needs that copy changed too. The DES key of both directions is
// derived from the same text.
constexpr char kPassphrase[] = "a7 ~Zq!0x_Lm#Pw";
constexpr char kBroker[] = "8888";
// "账号或密码错误" in GBK: the server's default refusal.
constexpr char kBadLoginGbk[] = "\xd5\xcb\xba\xc5\xbb\xf2\xc3\xdc\xc2\xeb\xb4\xed\xce\xf3";
// "模拟客户" in GBK: the default account holder name.
constexpr char kDefaultNameGbk[] = "\xc4\xa3\xc4\xe2\xbf\xcd\xbb\xa7";

// Joins the values with no escaping, so an account or password holding '|' would shift the fields
// after it. The request number is the third field, and the server's answer carries it back in its
// own third field.
std::string LoginRequest(int requestNo, const std::string& account, const std::string& password) {
    return "R|00-11-22-33-44-55|" + std::to_string(requestNo) + "|6011|p2||" + account + "|" +
           password + "|p3|DISK1|127.0.0.1|0|p1|0|p4|";
}

// Result of one ReadFrame call. If the stream ends inside the body, length and z are already
// filled in while received stays false, so tests check received first.
struct RawFrame {
    bool received = false;  // a whole frame arrived
    // Body length after compression but before DES padding: 4 for "ZQTS", although 8 cipher bytes
    // follow the header.
    uint32_t length = 0;
    unsigned z = 0;
    size_t size = 0;       // bytes on the wire
    bool inflated = true;  // false: Z set and the body is no zlib stream
    std::string body;      // decrypted (and inflated) body
};

// One client connection speaking the protocol from zlib and OpenSSL directly.
class RawClient {
public:
    // Records the connect result instead of asserting it, because one test expects the connection
    // to fail. EXPECT is used since the ASSERT macros return from the function and cannot be used
    // in a constructor.
    explicit RawClient(uint16_t port) {
        sock = ZqxTcpSocket();
        EXPECT_NE(sock, ZQX_INVALID_SOCKET);
        // Bounds the blocking calls, so a server that stays silent makes a test fail instead of
        // hanging it.
        ZqxSetSocketTimeouts(sock, 3000, 3000);
        connected = ZqxConnectIPv4(sock, ZqxInetAddr("127.0.0.1"), port) == 0;
        DES_cblock key;
        // DES_string_to_key sets odd parity on the key it derives, which the checked key setup
        // below insists on, along with the key not being a weak one.
        DES_string_to_key(kPassphrase, &key);
        EXPECT_EQ(DES_set_key_checked(&key, &ks), 0);
    }
    // The object owns its socket. Helpers take RawClient by reference, since a copy would close
    // the same handle a second time.
    ~RawClient() { ZqxCloseSocket(sock); }

    // One send call must take the whole buffer; a partial send counts as failure and is not
    // continued.
    bool SendBytes(const Bytes& b) {
        return ZqxSend(sock, b.data(), static_cast<int>(b.size())) == static_cast<int>(b.size());
    }

    // "ZQTR1" and the PKCS #1 v1.5 encryption of passphrase, NUL and the 64-byte broker field.
    Bytes OpeningBlock(const Bytes& der, const char* magic = "ZQTR1") {
        // d2i_RSAPublicKey moves the pointer it is given past the bytes it parsed, so it works on
        // a copy.
        const unsigned char* p = der.data();
        RSA* rsa = d2i_RSAPublicKey(nullptr, &p, static_cast<long>(der.size()));
        EXPECT_NE(rsa, nullptr);
        if (!rsa) return Bytes();
        // 15 passphrase bytes, the NUL at offset 15 and the broker at offset 16 make 16 + 64 = 80
        // bytes. The zero fill supplies both the NUL and the padding of the broker field.
        unsigned char keyBlock[80] = {};
        std::memcpy(keyBlock, kPassphrase, 15);
        std::memcpy(keyBlock + 16, kBroker, sizeof(kBroker) - 1);
        Bytes block(magic, magic + 5);
        // 5 magic bytes and one 128-byte RSA block. PKCS #1 v1.5 padding takes at least 11 bytes,
        // so up to 117 would fit and the 80-byte key block does.
        block.resize(133);
        EXPECT_EQ(RSA_public_encrypt(80, keyBlock, block.data() + 5, rsa, RSA_PKCS1_PADDING), 128);
        RSA_free(rsa);
        return block;
    }

    // Builds a frame in the order compress, write header, encrypt. The 3 header bytes stay in
    // clear, and an empty message becomes just the header 0, 0, 0 with no cipher block.
    Bytes Frame(const std::string& message) {
        Bytes body(message.begin(), message.end());
        unsigned z = 0;
        // Buffer capacity on the way in, compressed size on the way out. If the packed data does
        // not fit, compress2 fails and the message goes out uncompressed with z = 0.
        uLongf n = 4096;
        Bytes packed(n);
        if (!body.empty() && compress2(packed.data(), &n, body.data(), body.size(), 6) == Z_OK &&
            n < body.size()) {
            packed.resize(n);
            body = packed;
            z = 1;
        }
        // The length is 16 bits, low byte first, and counts the bytes before DES padding, so the
        // receiver can cut the padding off. A body must stay below 65536 bytes, as higher bits are
        // dropped.
        Bytes frame = {static_cast<unsigned char>(body.size() & 0xFF),
                       static_cast<unsigned char>(body.size() >> 8), static_cast<unsigned char>(z)};
        if (!body.empty()) {
            // Rounds up to whole 8-byte DES blocks: 25 bytes give 32. DES_ncbc_encrypt fills the
            // last partial block with zeros and writes it whole, so the output needs the full
            // rounded size.
            Bytes cipher((body.size() + 7) / 8 * 8);
            // DES_ncbc_encrypt overwrites the IV with the last cipher block. A new zero IV for
            // each frame keeps frames independent of one another; ReadFrame starts the same way.
            DES_cblock iv = {0};
            DES_ncbc_encrypt(body.data(), cipher.data(), static_cast<long>(body.size()), &ks, &iv,
                             DES_ENCRYPT);
            frame.insert(frame.end(), cipher.begin(), cipher.end());
        }
        return frame;
    }

    // TCP may deliver a frame in pieces of any size, so this loops until n bytes are in. End of
    // stream, an error or a time-out part way gives false, and the bytes read so far are lost to
    // the caller.
    bool RecvExact(unsigned char* at, size_t n) {
        size_t have = 0;
        while (have < n) {
            const int r = ZqxRecv(sock, at + have, static_cast<int>(n - have));
            if (r <= 0) return false;
            have += static_cast<size_t>(r);
        }
        return true;
    }

    // Reverses Frame: header, padded cipher, decrypt, cut to length, inflate. It returns early
    // with received false if either read falls short.
    RawFrame ReadFrame() {
        RawFrame f;
        unsigned char header[3];
        if (!RecvExact(header, 3)) return f;
        f.length = header[0] | (header[1] << 8);
        f.z = header[2];
        // The header gives the unpadded length, but the wire carries whole DES blocks; reading
        // only length bytes would leave the rest to be taken for the next header.
        const size_t padded = (f.length + 7) / 8 * 8;
        Bytes cipher(padded);
        if (padded > 0 && !RecvExact(cipher.data(), padded)) return f;
        f.received = true;
        f.size = 3 + padded;
        Bytes plain(padded);
        DES_cblock iv = {0};
        if (padded > 0)
            DES_ncbc_encrypt(cipher.data(), plain.data(), static_cast<long>(padded), &ks, &iv,
                             DES_DECRYPT);
        // Drops the padding bytes; length is never above padded, so this only shrinks.
        plain.resize(f.length);
        if (f.z == 0) {
            f.body.assign(plain.begin(), plain.end());
        } else {
            // Room for the inflated body. A larger one would make uncompress fail and be reported
            // as inflated = false, just like a broken stream.
            uLongf n = 8192;
            Bytes out(n);
            f.inflated = uncompress(out.data(), &n, plain.data(), plain.size()) == Z_OK;
            if (f.inflated) f.body.assign(out.begin(), out.begin() + static_cast<long>(n));
        }
        return f;
    }

    // The server closed: end of stream comes within the receive time-out.
    bool ClosedByServer() {
        // Any byte still waiting makes this false, so a test must first read the frames it
        // expects. A time-out or a reset gives a negative result and is false as well.
        unsigned char c;
        return ZqxRecv(sock, &c, 1) == 0;
    }
    // The server reset the connection: the receive fails with a reset, not end of stream.
    bool ResetByServer() {
        unsigned char c;
        const int n = ZqxRecv(sock, &c, 1);
#if defined(_WIN32)
        // Wine hands a reset on loopback over as the peer's orderly close.
        if (n == 0) return true;
#endif
        // The error code tells a reset from a time-out, which also returns a negative count. It
        // has to be read before another socket call can replace it.
        return n < 0 && ZqxSocketLastError() == ZQX_CONNECTION_RESET;
    }

    ZQX_SOCKET sock = ZQX_INVALID_SOCKET;
    bool connected = false;
    DES_key_schedule ks;
};

// GoogleTest builds a new fixture for each test, so records, faults and accounts set in one test
// do not reach the next.
class SimServerThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        // DER size of a 1024-bit key with a 3-byte exponent: 3 bytes of sequence header, 132 for
        // the modulus with its leading zero, and 5 for the exponent.
        ASSERT_EQ(server.PublicKeyDer().size(), 140u);
        port = server.Start();
        ASSERT_NE(port, 0);
        zqxsim::SimAccount account;
        account.password = "secret";
        server.SetAccount("10086", account);
    }

    // Connects and sends the opening block; the acknowledgement is left to the test.
    void Open(RawClient& c) {
        // A failed ASSERT leaves only this helper, not the test that called it. The macro also
        // requires the helper to return void.
        ASSERT_TRUE(c.connected);
        ASSERT_TRUE(c.SendBytes(c.OpeningBlock(server.PublicKeyDer())));
    }
    // Opening block and a valid acknowledgement.
    void Handshake(RawClient& c) {
        Open(c);
        const RawFrame ack = c.ReadFrame();
        ASSERT_TRUE(ack.received);
        ASSERT_EQ(ack.body, "ZQTS");
    }
    std::string Login(RawClient& c, int requestNo, const std::string& account,
                      const std::string& password) {
        // EXPECT rather than ASSERT, because the function returns a value. With no answer the
        // result is an empty string, which then fails the caller's comparison.
        EXPECT_TRUE(c.SendBytes(c.Frame(LoginRequest(requestNo, account, password))));
        const RawFrame answer = c.ReadFrame();
        EXPECT_TRUE(answer.received);
        return answer.body;
    }

    CSimServer server;
    uint16_t port = 0;
};

TEST_F(SimServerThreaded, PublicKeyIsA1024BitRsaPublicKeyShareableBetweenServers) {
    const Bytes der = server.PublicKeyDer();
    const unsigned char* p = der.data();
    RSA* rsa = d2i_RSAPublicKey(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(rsa, nullptr);
    EXPECT_EQ(RSA_size(rsa), 128);
    // The parser stopped exactly at the end, so nothing trails the key.
    EXPECT_EQ(p, der.data() + der.size());
    RSA_free(rsa);

    CSimServer second(server.Key());
    EXPECT_EQ(second.PublicKeyDer(), der);
    CSimServer other;
    EXPECT_NE(other.PublicKeyDer(), der);
}

TEST_F(SimServerThreaded, AcknowledgesWithThePlainZqtsFrameAndRecordsTheOpening) {
    RawClient c(port);
    Open(c);
    const RawFrame ack = c.ReadFrame();
    ASSERT_TRUE(ack.received);
    EXPECT_EQ(ack.length, 4u);
    EXPECT_EQ(ack.z, 0u);
    // 3 header bytes plus one 8-byte cipher block holding the 4-byte body.
    EXPECT_EQ(ack.size, 11u);
    EXPECT_EQ(ack.body, "ZQTS");

    // The server records the acknowledgement after its send returns, which may be after the
    // client has read it.
    std::vector<zqxsim::SimConnection> record = server.Connections();
    // Polls for up to 200 x 10 ms. The size check comes before record[0] is touched, so a wrong
    // number of connections ends the loop and is reported by the assertion after it.
    for (int i = 0; i < 200 && record.size() == 1 && !record[0].ackSent; ++i) {
        ZqxSleep(10);
        record = server.Connections();
    }
    ASSERT_EQ(record.size(), 1u);
    EXPECT_TRUE(record[0].opening.complete);
    EXPECT_EQ(record[0].opening.magic, "ZQTR1");
    EXPECT_TRUE(record[0].opening.decrypted);
    EXPECT_EQ(record[0].opening.passphrase, kPassphrase);
    EXPECT_EQ(record[0].opening.broker, kBroker);
    EXPECT_TRUE(record[0].ackSent);
}

TEST_F(SimServerThreaded, AnswersLoginsAcceptedOrRefusedAndKeepsTheConnection) {
    zqxsim::SimAccount custom;
    custom.password = "pw";
    // Fields 5 to 19 come from the account; the four before them are the answer's type, function
    // number, request number and Y or N flag.
    for (int n = 5; n <= 19; ++n)
        custom.answer.Field(n) = "f" + std::to_string(n);
    server.SetAccount("20000", custom);

    // Empty places matter: fields 6, 13, 14 and 18 are blank by default, and leaving out a
    // separator would shift all later fields.
    const std::string defaults = std::string("A|6011|7|Y|") + kDefaultNameGbk +
                                 "||20250102|20241231|sim-text-9|10|11|T12|||LV15|sim-text-16|"
                                 "17||sim-text-19|";
    const struct {
        const char* account;
        const char* password;
        std::string answer;
    } cases[] = {
        {"10086", "secret", defaults},
        {"20000", "pw", "A|6011|7|Y|f5|f6|f7|f8|f9|f10|f11|f12|f13|f14|f15|f16|f17|f18|f19|"},
        {"10086", "wrong", std::string("A|6011|7|N|1|") + kBadLoginGbk + "|"},
        {"unknown", "secret", std::string("A|6011|7|N|1|") + kBadLoginGbk + "|"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.account) + "/" + k.password);
        RawClient c(port);
        Handshake(c);
        EXPECT_EQ(Login(c, 7, k.account, k.password), k.answer);
        // Still open: a second login on the same connection is answered as well.
        EXPECT_EQ(Login(c, 8, k.account, k.password).substr(0, 9), "A|6011|8|");
    }

    // Changes the refusal on the running server, so the next refused login carries the new code
    // and text.
    server.SetRefusal(99, "no");
    RawClient c(port);
    Handshake(c);
    EXPECT_EQ(Login(c, 3, "10086", "bad"), "A|6011|3|N|99|no|");
    EXPECT_EQ(server.ReceivedLines().back(), LoginRequest(3, "10086", "bad"));
}

TEST_F(SimServerThreaded, RecordsEveryDecodedLineAndKeepAlive) {
    RawClient c(port);
    Handshake(c);
    // Sent ahead of the two lines, so it has been counted by the time the wait for those lines
    // succeeds. It raises emptyFrames and adds no entry to lines.
    ASSERT_TRUE(c.SendBytes(c.Frame("")));
    const std::string query = "R|mac|9|6012|||10086|secret|";
    ASSERT_TRUE(c.SendBytes(c.Frame(query)));
    // A long line goes compressed.
    const std::string longLine = "R|mac|10|6013|" + std::string(600, 'x') + "|";
    ASSERT_TRUE(c.SendBytes(c.Frame(longLine)));
    // No answer is read here that would show the server has caught up, so the test waits for both
    // lines before it looks at the record.
    ASSERT_TRUE(server.WaitForLines(2, 3000));
    const zqxsim::SimConnection record = server.Connections().at(0);
    EXPECT_EQ(record.emptyFrames, 1);
    EXPECT_EQ(record.lines, (std::vector<std::string>{query, longLine}));
    EXPECT_FALSE(record.closed);
}

TEST_F(SimServerThreaded, UndecodableClientFrameOrBadOpeningEndsTheConnection) {
    {
        RawClient c(port);
        Handshake(c);
        // Z = 1 and a body that is no zlib stream.
        Bytes bad = c.Frame("this is not a zlib stream");
        // The flag is in the clear header, so it can be changed without touching the cipher. The
        // decrypted text starts with 't' (0x74), whose low four bits are not the 8 that a zlib
        // header needs.
        bad[2] = 1;
        ASSERT_TRUE(c.SendBytes(bad));
        EXPECT_TRUE(c.ClosedByServer());
        // The client can notice the close before the server has finished its record, hence the
        // wait before reading it. Connections are indexed from 0, so the second block uses 1.
        ASSERT_TRUE(server.WaitForClosed(0, 3000));
        EXPECT_TRUE(server.Connections()[0].undecodable);
    }
    {
        RawClient c(port);
        ASSERT_TRUE(c.connected);
        ASSERT_TRUE(c.SendBytes(c.OpeningBlock(server.PublicKeyDer(), "ZQTR2")));
        EXPECT_TRUE(c.ClosedByServer());
        ASSERT_TRUE(server.WaitForClosed(1, 3000));
        const zqxsim::SimConnection record = server.Connections()[1];
        EXPECT_EQ(record.opening.magic, "ZQTR2");
        // The RSA part was valid, so the false value shows that the wrong magic alone ended the
        // opening.
        EXPECT_FALSE(record.opening.decrypted);
        EXPECT_FALSE(record.ackSent);
    }
}

// What the client sees of each fault, step by step.
enum class Seen {
    kCloseBeforeOpening,  // end of stream without sending anything
    kCloseAfterOpening,
    kAck,  // the acknowledgement (its body and flag checked), then the login
    kCloseAfterAck,
    kCloseAfterLogin,
    // The acknowledgement is normal, but the login answer has its compression flag set and does
    // not inflate.
    kUndecodableAnswer,
    // Nothing arrives and the connection stays open.
    kSilence,
};

// How the server ends the connection at its step: an orderly close or a reset.
bool EndedByServer(RawClient& c, bool reset) {
    return reset ? c.ResetByServer() : c.ClosedByServer();
}

TEST_F(SimServerThreaded, FaultsShowAtTheirStep) {
    // seen decides how far the dialogue runs. The ack, z and inflated columns count only where an
    // acknowledgement is read; reset picks between the two ways of ending.
    const struct {
        SimFault fault;
        Seen seen;
        const char* ack;
        unsigned z;
        bool inflated;
        bool reset;
    } cases[] = {
        {SimFault::kCloseOnAccept, Seen::kCloseBeforeOpening, "", 0, true, false},
        {SimFault::kResetOnAccept, Seen::kCloseBeforeOpening, "", 0, true, true},
        {SimFault::kCloseAfterOpening, Seen::kCloseAfterOpening, "", 0, true, false},
        {SimFault::kResetAfterOpening, Seen::kCloseAfterOpening, "", 0, true, true},
        {SimFault::kSilentAck, Seen::kSilence, "", 0, true, false},
        {SimFault::kWrongAck, Seen::kAck, "ZQTX", 0, true, false},
        {SimFault::kLongAck, Seen::kAck, "ZQTS!", 0, true, false},
        {SimFault::kCompressedAck, Seen::kAck, "ZQTS", 1, true, false},
        {SimFault::kUndecodableAck, Seen::kAck, "", 1, false, false},
        {SimFault::kCloseAfterAck, Seen::kCloseAfterAck, "ZQTS", 0, true, false},
        {SimFault::kResetAfterAck, Seen::kCloseAfterAck, "ZQTS", 0, true, true},
        {SimFault::kCloseAfterLogin, Seen::kCloseAfterLogin, "ZQTS", 0, true, false},
        {SimFault::kResetAfterLogin, Seen::kCloseAfterLogin, "ZQTS", 0, true, true},
        {SimFault::kUndecodableLoginAnswer, Seen::kUndecodableAnswer, "ZQTS", 0, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.fault));
        // Restarts the record for each case, so index 0 is the current connection. The fault is
        // set before the client connects, because some faults act at accept.
        server.ClearRecord();
        server.SetFault(k.fault);
        RawClient c(port);
        ASSERT_TRUE(c.connected);
        // Checked before anything is sent: data sent to a socket the peer has already closed can
        // provoke a reset, and an orderly close would then look like one.
        if (k.seen == Seen::kCloseBeforeOpening) {
            EXPECT_TRUE(EndedByServer(c, k.reset));
            continue;
        }
        Open(c);
        if (k.seen == Seen::kCloseAfterOpening) {
            EXPECT_TRUE(EndedByServer(c, k.reset));
            ASSERT_TRUE(server.WaitForConnections(1, 3000));
            EXPECT_TRUE(server.Connections()[0].opening.decrypted);
            continue;
        }
        if (k.seen == Seen::kSilence) {
            // Waits only 200 instead of calling ReadFrame, which would sit out the full receive
            // time-out.
            EXPECT_EQ(ZqxWaitReadable(c.sock, 200), 0);
            ASSERT_TRUE(server.WaitForConnections(1, 3000));
            EXPECT_FALSE(server.Connections()[0].closed);
            continue;
        }
        const RawFrame ack = c.ReadFrame();
        ASSERT_TRUE(ack.received);
        EXPECT_EQ(ack.z, k.z);
        EXPECT_EQ(ack.inflated, k.inflated);
        // For the undecodable acknowledgement the expected body is empty, since ReadFrame leaves
        // it so when inflating fails.
        EXPECT_EQ(ack.body, k.ack);
        if (k.seen == Seen::kCloseAfterAck) {
            EXPECT_TRUE(EndedByServer(c, k.reset));
            continue;
        }
        ASSERT_TRUE(c.SendBytes(c.Frame(LoginRequest(5, "10086", "secret"))));
        if (k.seen == Seen::kCloseAfterLogin) {
            EXPECT_TRUE(EndedByServer(c, k.reset));
            // The login line is recorded even though the connection ends without an answer.
            EXPECT_EQ(server.ReceivedLines().size(), 1u);
            continue;
        }
        const RawFrame answer = c.ReadFrame();
        ASSERT_TRUE(answer.received);
        if (k.seen == Seen::kUndecodableAnswer) {
            EXPECT_EQ(answer.z, 1u);
            EXPECT_FALSE(answer.inflated);
        } else {
            // Reached by the kAck cases: after an odd acknowledgement the server still answers the
            // login normally. The prefix "A|6011|5|Y|" is 11 characters.
            EXPECT_EQ(answer.body.substr(0, 11), "A|6011|5|Y|");
        }
    }
}

TEST_F(SimServerThreaded, SlowAnswerComesAfterTheDelay) {
    server.SetFault(SimFault::kSlowLoginAnswer);
    server.SetSlowAnswerDelay(400);
    RawClient c(port);
    Handshake(c);
    ASSERT_TRUE(c.SendBytes(c.Frame(LoginRequest(5, "10086", "secret"))));
    // 150 is well below the delay of 400, so an answer already readable here came too early.
    // ReadFrame then has its 3000 time-out to cover the rest.
    EXPECT_EQ(ZqxWaitReadable(c.sock, 150), 0);
    const RawFrame answer = c.ReadFrame();
    ASSERT_TRUE(answer.received);
    EXPECT_EQ(answer.body.substr(0, 11), "A|6011|5|Y|");
}

TEST_F(SimServerThreaded, FaultForAFewConnectionsThenServesNormally) {
    // The count limits the fault to the next two connections; the third is recorded with kNone.
    server.SetFault(SimFault::kCloseOnAccept, 2);
    for (int i = 0; i < 2; ++i) {
        RawClient c(port);
        EXPECT_TRUE(c.ClosedByServer());
    }
    RawClient c(port);
    Handshake(c);
    EXPECT_EQ(Login(c, 1, "10086", "secret").substr(0, 11), "A|6011|1|Y|");
    const std::vector<zqxsim::SimConnection> record = server.Connections();
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0].fault, SimFault::kCloseOnAccept);
    EXPECT_EQ(record[1].fault, SimFault::kCloseOnAccept);
    EXPECT_EQ(record[2].fault, SimFault::kNone);
}

TEST_F(SimServerThreaded, SplitSendsReassembleIntoTheSameFrames) {
    // The client needs no special handling, as RecvExact gathers the pieces. The final '|' checked
    // below shows that the tail of the answer arrived too.
    server.SetSplitSends(1, 1);
    RawClient c(port);
    Handshake(c);
    const std::string answer = Login(c, 2, "10086", "secret");
    EXPECT_EQ(answer.substr(0, 11), "A|6011|2|Y|");
    EXPECT_EQ(answer.back(), '|');
}

TEST_F(SimServerThreaded, StopClosesConnectionsAndTheListener) {
    RawClient c(port);
    Handshake(c);
    server.Stop();
    EXPECT_TRUE(c.ClosedByServer());
    // Read with no wait, so Stop must have finished the connection records before it returns.
    EXPECT_TRUE(server.Connections()[0].closed);
    RawClient late(port);
    EXPECT_FALSE(late.connected);
    // Serves again after a restart.
    const uint16_t again = server.Start();
    ASSERT_NE(again, 0);
    // Uses the port of the second Start, which need not equal the first one.
    RawClient d(again);
    Handshake(d);
}

}  // namespace
