// The wire frame, the opening block and the acknowledgement, checked against a reference
// encoder and decoder written here with zlib and OpenSSL called directly.
#define OPENSSL_SUPPRESS_DEPRECATED 1  // the DES and RSA calls of the protocol
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/des.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CRavuZaduve.h"
#include "connection/frame_codec.h"
#include "connection/zlib_stream.h"
#include "platform/zqx_socket.h"
#include "support/capture_adapter.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Exactly 15 characters long, the length of a passphrase on the wire. With its NUL it fills the
// 16-byte field that the opening block test compares.
constexpr char kPassphrase[] = "Kx7 #pQ~z!a0_Lm";
// "A|||N|0|数据解压失败|" in GBK.
constexpr char kUndecodableAnswerGbk[] =
    "A|||N|0|\xca\xfd\xbe\xdd\xbd\xe2\xd1\xb9\xca\xa7\xb0\xdc|";

// ---- Reference codec: the protocol's bytes from zlib and OpenSSL directly ----

struct RefKey {
    // The schedule is expanded once here, and RefCrypt uses it for both directions. It is later
    // compared byte for byte with the key that zqx::SetConnectionKey produces.
    DES_key_schedule ks;
    explicit RefKey(const char* passphrase) {
        DES_cblock key;
        DES_string_to_key(passphrase, &key);
        EXPECT_EQ(DES_set_key_checked(&key, &ks), 0);
    }
};

// DES in CBC mode works on 8-byte blocks, so the output is rounded up: 13 bytes in give 16 out.
// When encrypting, OpenSSL fills the last partial block with zeros. Decryption returns that
// padding too, and RefDecode cuts it off.
Bytes RefCrypt(const RefKey& key, const Bytes& in, int mode) {
    Bytes out((in.size() + 7) / 8 * 8);
    // DES_ncbc_encrypt writes the chaining value back into iv. A fresh zero iv in each call makes
    // every frame decodable on its own, without the frames before it.
    DES_cblock iv = {0};
    DES_ncbc_encrypt(in.data(), out.data(), static_cast<long>(in.size()),
                     const_cast<DES_key_schedule*>(&key.ks), &iv, mode);
    return out;
}

// kAuto: compressed only when compress2 (limit 4096) gives fewer bytes.
enum class Body { kAuto, kPlain, kCompressed };

Bytes RefDeflate(const Bytes& in) {
    // compressBound is zlib's worst case for this size, so compress2 cannot run out of room here.
    // On return n holds the real length, and the resize cuts the buffer to it.
    uLongf n = compressBound(in.size());
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, in.data(), in.size(), 6), Z_OK);
    out.resize(n);
    return out;
}

// A frame with any header: L, Z and the given (unencrypted) body, L taken from the body.
Bytes RefRawFrame(const RefKey& key, unsigned z, const Bytes& body) {
    // L is little-endian and counts the body before padding: 13 bytes give 0x0D 0x00 followed by
    // 16 bytes of ciphertext. Only the body is encrypted, since a reader needs L and Z before it
    // can decrypt anything. Nothing checks that z fits the body, which lets tests build frames
    // with a wrong or unusual flag.
    Bytes frame = {static_cast<unsigned char>(body.size() & 0xFF),
                   static_cast<unsigned char>(body.size() >> 8), static_cast<unsigned char>(z)};
    Bytes cipher = RefCrypt(key, body, DES_ENCRYPT);
    frame.insert(frame.end(), cipher.begin(), cipher.end());
    return frame;
}

// kCompressed always deflates, even if the result is longer or above the 4096 limit. kPlain falls
// through to the last line. An empty message under kAuto is also sent plain, which gives the three
// zero bytes of the empty frame.
Bytes RefFrame(const RefKey& key, const Bytes& message, Body mode = Body::kAuto) {
    if (mode == Body::kCompressed) return RefRawFrame(key, 1, RefDeflate(message));
    if (mode == Body::kAuto && !message.empty()) {
        uLongf n = 4096;
        Bytes out(n);
        // A result above 4096 bytes makes compress2 fail, and then the message goes out plain. The
        // comparison is strict: when both forms have the same length, the plain one is used.
        if (compress2(out.data(), &n, message.data(), message.size(), 6) == Z_OK &&
            n < message.size()) {
            out.resize(n);
            return RefRawFrame(key, 1, out);
        }
    }
    return RefRawFrame(key, 0, message);
}

// length is L as read from the header, so for a compressed frame it is the compressed size and not
// the size of message.
struct RefDecoded {
    uint32_t length = 0;
    unsigned z = 0;
    Bytes message;
};

// Expects exactly one whole frame. The size check catches missing bytes as well as extra ones
// after the frame, so a test that drains a socket also learns that nothing else was sent.
RefDecoded RefDecode(const RefKey& key, const Bytes& frame) {
    RefDecoded d;
    EXPECT_GE(frame.size(), 3u);
    if (frame.size() < 3) return d;
    d.length = frame[0] | (frame[1] << 8);
    d.z = frame[2];
    EXPECT_EQ(frame.size(), 3 + (d.length + 7) / 8 * 8);
    Bytes plain = RefCrypt(key, Bytes(frame.begin() + 3, frame.end()), DES_DECRYPT);
    // Removes the padding of the last DES block. With L 5 the decryption gives 8 bytes, and the
    // last three are dropped.
    plain.resize(d.length);
    if (d.z == 0) {
        d.message = plain;
    } else {
        // One MiB of room, far above the messages used in these tests, so a failure of uncompress
        // points to a bad stream and not to a small buffer.
        uLongf n = 1 << 20;
        d.message.resize(n);
        EXPECT_EQ(uncompress(d.message.data(), &n, plain.data(), plain.size()), Z_OK);
        d.message.resize(n);
    }
    return d;
}

// ---- Messages ----

Bytes Of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
std::string Text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// The same seed gives the same bytes on every call. Tests rely on this when they build a message a
// second time to compare it with what was decoded. Such data does not shrink under zlib, so
// RefFrame sends it plain.
Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& c : out)
        c = static_cast<unsigned char>(rng());
    return out;
}

// '|'-separated answer rows with GBK names: compresses well.
Bytes AnswerText(size_t n, unsigned seed) {
    static const char* kNames[] = {"\xc2\xdd\xce\xc6\xb8\xd6", "\xbb\xc6\xbd\xf0",
                                   "\xb6\xb9\xc6\xc9", "\xcc\xc7"};
    std::mt19937 rng(seed);
    std::string s;
    // Adds whole rows until at least n bytes are there, then cuts to exactly n. The last row may
    // therefore end in the middle of a field or of a two-byte GBK character, which does not matter
    // to the codec.
    while (s.size() < n) {
        s += "A|6014|" + std::to_string(rng() % 100000) + "|0|SHFE|rb" +
             std::to_string(2401 + rng() % 12) + "|" + kNames[rng() % 4] + "|" +
             std::to_string(rng() % 5000) + ".000|" + std::to_string(rng() % 100) + "|\n";
    }
    s.resize(n);
    return Of(s);
}

// ---- Sockets ----

// Everything the peer can read right now.
Bytes Drain(ZQX_SOCKET s) {
    Bytes out;
    unsigned char buf[65536];
    // A wait of 0 only asks whether data is there now, so the loop ends when the socket is empty
    // instead of blocking. A closed or failed socket also ends it, through n <= 0, and the bytes
    // read so far are returned.
    while (ZqxWaitReadable(s, 0) == 1) {
        const int n = ZqxRecv(s, buf, sizeof(buf));
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

// A failed ASSERT leaves only this helper, not the calling test, which then goes on with too few
// bytes in the socket.
void Write(ZQX_SOCKET s, const Bytes& bytes) {
    ASSERT_EQ(ZqxSend(s, bytes.data(), static_cast<int>(bytes.size())),
              static_cast<int>(bytes.size()));
}

// The using declarations make the base class's send methods callable from the tests. Key hands out
// a pointer to the trader's own key, so SetUp can install the test passphrase there without a
// login.
class FrameTrader : public CaptureAdapter {
public:
    using CRavuZaduve::SendDes;
    using CRavuZaduve::SendFrame;
    using CRavuZaduve::SendRequest;
    ZqxDesKey* Key() { return &desKey; }
};

// A connected socket pair (ours and the peer's) and the connection key on both sides.
class FrameCodec : public ::testing::Test {
protected:
    FrameCodec() : ref(kPassphrase) {}

    void SetUp() override {
        ZQX_SOCKET pair[2];
        ASSERT_EQ(ZqxSocketPair(pair), 0);
        ours = pair[0];
        peer = pair[1];
        // A reader that asks for too much fails the test instead of hanging it.
        ASSERT_EQ(ZqxSetSocketTimeouts(ours, 0, 3000), 0);
        ASSERT_EQ(zqx::SetConnectionKey(kPassphrase, &key), 1);
        // SendRequest takes no key argument and encrypts with the trader's own. Without this line
        // its frames could not be decoded with ref.
        ASSERT_EQ(zqx::SetConnectionKey(kPassphrase, trader.Key()), 1);
    }
    void TearDown() override {
        if (ours != ZQX_INVALID_SOCKET) ZqxCloseSocket(ours);
        if (peer != ZQX_INVALID_SOCKET) ZqxCloseSocket(peer);
    }
    void ClosePeer() {
        ZqxCloseSocket(peer);
        peer = ZQX_INVALID_SOCKET;
    }
    // True when our socket was already closed by the code under test.
    bool OursWasClosed() {
        // A second close of the same descriptor fails, and that failure is the evidence. The test
        // must not open another socket between the call under test and this check, because the
        // system may give the freed number out again and the close would then succeed.
        const bool closed = ZqxCloseSocket(ours) != 0;
        // Marks the socket as gone in either case, so TearDown does not close it once more.
        ours = ZQX_INVALID_SOCKET;
        return closed;
    }

    // Passes the fixture's key and scratch buffers. An empty vector may give a null data pointer
    // with size 0, which the empty message test depends on.
    int SendDes(const Bytes& message) {
        return trader.SendDes(ours, &key, work, frame, message.data(),
                              static_cast<unsigned>(message.size()));
    }

    RefKey ref;
    ZqxDesKey key;
    FrameTrader trader;
    ZQX_SOCKET ours = ZQX_INVALID_SOCKET;
    ZQX_SOCKET peer = ZQX_INVALID_SOCKET;
    unsigned char work[zqx::kFrameMax];
    unsigned char frame[zqx::kFrameMax];
};

// ---- Keys ----

TEST_F(FrameCodec, ConnectionKeyIsTheReferenceSchedule) {
    EXPECT_EQ(std::memcmp(key.bytes, &ref.ks, sizeof(DES_key_schedule)), 0);
    // Only the first 15 characters count.
    ZqxDesKey longer;
    // The first 15 characters are those of kPassphrase, so the key must come out the same although
    // EXTRA follows.
    ASSERT_EQ(zqx::SetConnectionKey("Kx7 #pQ~z!a0_LmEXTRA", &longer), 1);
    EXPECT_EQ(std::memcmp(longer.bytes, &ref.ks, sizeof(DES_key_schedule)), 0);
}

TEST(FramePassphrase, FifteenPrintableCharactersCoveringTheRange) {
    std::set<std::string> seen;
    std::set<int> codes;
    for (int i = 0; i < 2000; ++i) {
        char p[zqx::kPassphraseLength + 1];
        // Filling the buffer with X means the final NUL must come from MakePassphrase itself and
        // cannot be left over from a zeroed array.
        std::memset(p, 'X', sizeof(p));
        ASSERT_EQ(zqx::MakePassphrase(p), 1);
        ASSERT_EQ(p[15], '\0');
        for (int j = 0; j < 15; ++j) {
            ASSERT_GE(p[j], 32);
            ASSERT_LE(p[j], 126);
            codes.insert(p[j]);
        }
        seen.insert(p);
    }
    EXPECT_EQ(seen.size(), 2000u);
    // Codes 32 to 126 are 95 values. The 2000 rounds draw 30000 characters, about 316 for each
    // code, so with an even spread a missing code is practically impossible.
    EXPECT_EQ(codes.size(), 95u);
}

// ---- Opening block ----

struct RsaKey {
    // Owns an RSA key pair: der is the public half in the form given to BuildOpeningBlock, while
    // rsa keeps the private half so a test can decrypt the result.
    RSA* rsa = nullptr;
    Bytes der;
    explicit RsaKey(int bits) {
        rsa = RSA_new();
        BIGNUM* e = BN_new();
        BN_set_word(e, RSA_F4);
        EXPECT_EQ(RSA_generate_key_ex(rsa, bits, e, nullptr), 1);
        BN_free(e);
        unsigned char* out = nullptr;
        // With a null out pointer OpenSSL allocates the encoding itself. It is copied into der and
        // then has to be released with OPENSSL_free.
        const int n = i2d_RSAPublicKey(rsa, &out);
        der.assign(out, out + n);
        OPENSSL_free(out);
    }
    ~RsaKey() { RSA_free(rsa); }
};

class FrameOpeningBlock : public ::testing::Test {
protected:
    // The key is generated once and shared by the tests of this suite, which only read it.
    static void SetUpTestSuite() { key1024 = new RsaKey(1024); }
    static void TearDownTestSuite() {
        delete key1024;
        key1024 = nullptr;
    }
    static RsaKey* key1024;
};
RsaKey* FrameOpeningBlock::key1024 = nullptr;

TEST_F(FrameOpeningBlock, CarriesPassphraseAndBrokerUnderRsa) {
    // 140 bytes is the encoding of a 1024-bit key with exponent 65537. The modulus takes 3 + 129
    // bytes because a zero byte precedes its set top bit, the exponent takes 5, and the outer
    // header 3.
    ASSERT_EQ(key1024->der.size(), 140u);
    struct Case {
        std::string broker;  // as stored in the 64-byte field
        std::string expectedField;
    } cases[] = {
        {"8888", "8888" + std::string(60, '\0')},
        {"", std::string(64, '\0')},
        {std::string(64, 'B'), std::string(64, 'B')},  // a field without NUL is read to its end
    };
    for (const Case& c : cases) {
        char broker[64] = {};
        // Copies without adding a NUL, so the 64-character case fills the field to its last byte.
        // The shorter ones keep the zeros set on the line above.
        std::memcpy(broker, c.broker.data(), c.broker.size());
        unsigned char block[zqx::kOpeningBlockSize + 8];
        std::memset(block, 0xEE, sizeof(block));
        ASSERT_EQ(
            zqx::BuildOpeningBlock(key1024->der.data(), static_cast<uint32_t>(key1024->der.size()),
                                   broker, kPassphrase, block),
            zqx::ZQX_OPENING_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 5), "ZQTR1");
        EXPECT_EQ(block[133], 0xEE);  // nothing written past the block
        unsigned char plain[128];
        // The block is the 5-byte tag ZQTR1 and 128 bytes of ciphertext, 133 in all. Decryption
        // must give 80 bytes: the passphrase with its NUL in 16, then the broker field in 64.
        ASSERT_EQ(RSA_private_decrypt(128, block + 5, plain, key1024->rsa, RSA_PKCS1_PADDING), 80);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 16),
                  std::string(kPassphrase, 15) + '\0');
        EXPECT_EQ(std::string(reinterpret_cast<char*>(plain) + 16, 64), c.expectedField);
    }
}

TEST_F(FrameOpeningBlock, BadOrWrongSizedKeysFailCleanly) {
    unsigned char block[zqx::kOpeningBlockSize];
    const char broker[64] = "8888";
    // Half of the encoding. Its outer header still announces 137 bytes while only 67 follow, so it
    // cannot be parsed as a key.
    Bytes truncated(key1024->der.begin(), key1024->der.begin() + 70);
    Bytes garbage = RandomBytes(140, 7);
    for (const Bytes& der : {truncated, garbage, Bytes{}}) {
        EXPECT_EQ(zqx::BuildOpeningBlock(der.data(), static_cast<uint32_t>(der.size()), broker,
                                         kPassphrase, block),
                  zqx::ZQX_OPENING_BAD_KEY);
    }
    // A 1104-bit key would write a 138-byte ciphertext into the 128 bytes: refused.
    RsaKey larger(1104);
    unsigned char guarded[zqx::kOpeningBlockSize + 16];
    std::memset(guarded, 0xEE, sizeof(guarded));
    EXPECT_EQ(zqx::BuildOpeningBlock(larger.der.data(), static_cast<uint32_t>(larger.der.size()),
                                     broker, kPassphrase, guarded),
              zqx::ZQX_OPENING_RSA_FAILED);
    // Even on failure no byte after the block may change. The contents of the block itself are not
    // checked in this case.
    for (size_t i = zqx::kOpeningBlockSize; i < sizeof(guarded); ++i)
        EXPECT_EQ(guarded[i], 0xEE);
}

// ---- Frames out ----

// A message whose zlib form is exactly as long as the message.
Bytes EqualLengthWhenCompressed() {
    // Short messages grow under zlib and long printable text shrinks, so somewhere between them
    // the two lengths cross. A single seed may jump over the point where they are equal, which is
    // why several are tried. An empty result means none was found, and the caller asserts against
    // that.
    for (unsigned seed = 1; seed < 400; ++seed) {
        std::mt19937 rng(seed);
        Bytes m;
        for (size_t n = 1; n < 700; ++n) {
            // Gives characters 32 to 126. With 95 possible values each one carries less than 8
            // bits, which is what lets zlib gain on the longer messages.
            m.push_back(static_cast<unsigned char>(32 + rng() % 95));
            if (RefDeflate(m).size() == m.size()) return m;
        }
    }
    return Bytes();
}

TEST_F(FrameCodec, SendDesEncodesAsTheProtocolFixes) {
    const Bytes equal = EqualLengthWhenCompressed();
    ASSERT_FALSE(equal.empty());
    ASSERT_EQ(RefDeflate(equal).size(), equal.size());
    // Still fits a frame when sent plain, but its zlib form exceeds the 4096-byte limit. This
    // reaches the case where compression fails for lack of room, not because the result is no
    // shorter.
    const Bytes tooLargeCompressed = RandomBytes(4088, 3);
    ASSERT_GT(RefDeflate(tooLargeCompressed).size(), 4096u);

    struct Case {
        const char* name;
        Bytes message;
        unsigned z;
        size_t frameSize;  // 0: not checked
    } cases[] = {
        {"five bytes", Of("R|1|2"), 0, 11},
        {"short grows", Of("R|x|17|6021||"), 0, 3 + 16},
        {"equal length", equal, 0, 3 + (equal.size() + 7) / 8 * 8},
        {"incompressible", RandomBytes(1000, 1), 0, 1003},
        {"compressible", AnswerText(2000, 1), 1, 0},
        {"zlib above 4096 goes plain", tooLargeCompressed, 0, 4091},
        {"longer than a frame but compresses", AnswerText(7000, 2), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SendDes(c.message), 1);
        const Bytes wire = Drain(peer);
        // Compares every byte on the wire, including the zero padding under the encryption, and so
        // demands the same zlib output as the reference. The checks after it work on the decoded
        // form and show which part went wrong.
        EXPECT_EQ(wire, RefFrame(ref, c.message));
        const RefDecoded d = RefDecode(ref, wire);
        EXPECT_EQ(d.z, c.z);
        EXPECT_EQ(d.message, c.message);
        if (c.frameSize) {
            EXPECT_EQ(wire.size(), c.frameSize);
        }
        // Only in a plain frame is L the message length. In a compressed one it counts the
        // deflated bytes.
        if (c.z == 0) {
            EXPECT_EQ(d.length, c.message.size());
        }
    }
}

// Frame after frame the bytes stay those of the one-shot encoding, wherever the deflate
// stream's reset happens: after each send (the sender holds the streams across it) or before
// the next message (a thread that holds them for longer), and after messages that did not fit
// and left the stream unfinished.
TEST_F(FrameCodec, FramesInARowAreTheOneShotFramesWhereverTheResetHappens) {
    std::mt19937 rng(11);
    for (bool longHolder : {false, true}) {
        SCOPED_TRACE(longHolder ? "streams held across frames" : "streams held per frame");
        std::unique_ptr<zqx::CThreadStreams> held;
        if (longHolder) held.reset(new zqx::CThreadStreams);
        for (int i = 0; i < 120; ++i) {
            const size_t n = rng() % 6000;
            const Bytes message = i % 3 == 0 ? RandomBytes(n % 4000, rng()) : AnswerText(n, rng());
            ASSERT_EQ(SendDes(message), 1) << i;
            ASSERT_EQ(Drain(peer), RefFrame(ref, message)) << i;
        }
    }
}

TEST_F(FrameCodec, EmptyMessageIsTheEmptyFrame) {
    ASSERT_EQ(SendDes(Bytes()), 1);
    EXPECT_EQ(Drain(peer), (Bytes{0, 0, 0}));
    // With length 0 a null message pointer must be accepted, and SendFrame must give the same
    // three zero bytes as SendDes.
    ASSERT_EQ(trader.SendFrame(ours, &key, work, frame, nullptr, 0), 1);
    EXPECT_EQ(Drain(peer), (Bytes{0, 0, 0}));
}

TEST_F(FrameCodec, MessageThatCannotFitAFrameIsRefusedAndClosed) {
    // 4089 incompressible bytes would make a 4099-byte frame.
    ASSERT_EQ(SendDes(RandomBytes(4089, 5)), 0);
    EXPECT_TRUE(Drain(peer).empty());
    EXPECT_TRUE(OursWasClosed());
}

TEST_F(FrameCodec, SendRequestUsesTheTradersKey) {
    std::string text = "R|00-11-22-33-44-55|7|6012||||10086|secret|";
    EXPECT_EQ(trader.SendRequest(ours, &text[0], static_cast<int>(text.size())), TRT_WAIT);
    EXPECT_EQ(RefDecode(ref, Drain(peer)).message, Of(text));
    // 4096 is the largest length SendRequest takes. The text has to compress, since 4096 plain
    // bytes would need a frame of 4099 and be refused.
    std::string big = Text(AnswerText(4096, 9));
    EXPECT_EQ(trader.SendRequest(ours, &big[0], 4096), TRT_WAIT);
    EXPECT_EQ(RefDecode(ref, Drain(peer)).message, Of(big));
}

// Each refused call closes its socket, so each round makes its own pair. The text really holds
// 4097 bytes, but for 1 << 30 it does not come close, so the length must be rejected before the
// text is read.
TEST_F(FrameCodec, SendRequestRefusesLengthsOutsideTheBuffer) {
    for (int len : {-1, 4097, 1 << 30}) {
        SCOPED_TRACE(len);
        std::string text = Text(AnswerText(4097, 1));
        ZQX_SOCKET pair[2];
        ASSERT_EQ(ZqxSocketPair(pair), 0);
        EXPECT_EQ(trader.SendRequest(pair[0], &text[0], len), TRT_ERROR);
        EXPECT_TRUE(Drain(pair[1]).empty());
        EXPECT_NE(ZqxCloseSocket(pair[0]), 0);  // already closed
        ZqxCloseSocket(pair[1]);
    }
}

// The peer is gone: the send fails with an error, never with SIGPIPE (not ignored here).
TEST_F(FrameCodec, SendToClosedPeerFailsWithoutSignal) {
    ClosePeer();
    const Bytes message = Of("R|1|2|6012|");
#if defined(_WIN32)
    // The pair is a loopback TCP connection here: the first send after the close still goes
    // out and draws the peer's reset; from then on sends fail as they do at once elsewhere.
    trader.SendFrame(ours, &key, work, frame, message.data(), 11);
    ZqxWaitReadable(ours, 5000);
#endif
    EXPECT_EQ(trader.SendFrame(ours, &key, work, frame, message.data(), 11), 0);
    EXPECT_EQ(trader.SendFrame(ours, &key, work, frame, message.data(), 11), 0);
    EXPECT_EQ(SendDes(message), 0);
    EXPECT_TRUE(OursWasClosed());  // SendDes closed it; SendFrame had left it open
}

TEST_F(FrameCodec, SendDesOnNoSocketFails) {
    EXPECT_EQ(trader.SendDes(ZQX_INVALID_SOCKET, &key, work, frame, nullptr, 0), 0);
    std::string text = "R|1|";
    EXPECT_EQ(trader.SendRequest(ZQX_INVALID_SOCKET, &text[0], 4), TRT_ERROR);
}

// ---- Frames in: the task thread's framing step ----

class FrameTake : public FrameCodec {
protected:
    // Each call handles at most one frame. It reads and lowers count, moves the bytes after the
    // frame to the front of buffer and writes the message into text. Tests call it again until it
    // answers ZQX_FRAME_WAIT.
    zqx::ZqxFrameStep Next() { return zqx::TakeFrame(&key, buffer.data(), &count, text.data()); }
    void Append(const Bytes& b) {
        ASSERT_LE(count + b.size(), buffer.size());
        std::memcpy(buffer.data() + count, b.data(), b.size());
        count += static_cast<uint32_t>(b.size());
    }
    std::string Message() const { return std::string(text.data()); }
    // The message is the decoded bytes, its NUL and the empty line that ends it.
    void ExpectMessage(const Bytes& message) {
        // Two bytes beyond the message are needed for the NUL and the empty line. A message of
        // 4196 bytes therefore needs 4198 bytes of text.
        ASSERT_LE(message.size() + 2, text.size());
        EXPECT_EQ(Bytes(text.begin(), text.begin() + message.size()), message);
        EXPECT_EQ(text[message.size()], '\0');
        EXPECT_EQ(text[message.size() + 1], '\0');
    }

    // Exact sizes, so that ASan catches a step that writes past them.
    std::vector<unsigned char> buffer = std::vector<unsigned char>(zqx::kFrameMax);
    uint32_t count = 0;
    // Prefilled with x so that the two zero bytes ExpectMessage looks for must have been written
    // by the step and were not there from the start.
    std::vector<char> text = std::vector<char>(zqx::kTaskMessageSize, 'x');
};

TEST_F(FrameTake, TwoFramesInOneReceiveInOrder) {
    Bytes both = RefFrame(ref, Of("A|6012|1|first|"));
    const Bytes second = RefFrame(ref, AnswerText(1500, 4));
    both.insert(both.end(), second.begin(), second.end());
    Append(both);
    ASSERT_EQ(Next(), zqx::ZQX_FRAME_MESSAGE);
    ExpectMessage(Of("A|6012|1|first|"));
    ASSERT_EQ(Next(), zqx::ZQX_FRAME_MESSAGE);
    ExpectMessage(AnswerText(1500, 4));
    // The third call finds nothing left: waiting with count 0 shows that both frames were removed
    // whole, padding included.
    EXPECT_EQ(Next(), zqx::ZQX_FRAME_WAIT);
    EXPECT_EQ(count, 0u);
}

TEST_F(FrameTake, SplitFrameDecodesWhenComplete) {
    const Bytes first = RefFrame(ref, AnswerText(700, 5));
    const Bytes second = RefFrame(ref, Of("N|order notice|"));
    // Feeds every byte but the last, one at a time. Each prefix must give ZQX_FRAME_WAIT,
    // including those of one and two bytes, where even the header is incomplete.
    for (size_t i = 0; i + 1 < first.size(); ++i) {
        Append(Bytes{first[i]});
        ASSERT_EQ(Next(), zqx::ZQX_FRAME_WAIT) << i;
    }
    // The last byte of the first frame arrives with the start of the second.
    Bytes rest = {first.back()};
    rest.insert(rest.end(), second.begin(), second.begin() + 5);
    Append(rest);
    ASSERT_EQ(Next(), zqx::ZQX_FRAME_MESSAGE);
    ExpectMessage(AnswerText(700, 5));
    EXPECT_EQ(Next(), zqx::ZQX_FRAME_WAIT);
    // The five bytes are the second frame's header and two bytes of its body. They must now stand
    // at the start of buffer, because the next Append writes directly behind them.
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), Bytes(second.begin(), second.begin() + 5));
    Append(Bytes(second.begin() + 5, second.end()));
    ASSERT_EQ(Next(), zqx::ZQX_FRAME_MESSAGE);
    EXPECT_EQ(Message(), "N|order notice|");
}

TEST_F(FrameTake, EmptyFrameGivesAnEmptyMessage) {
    Bytes bytes = {0, 0, 0};
    const Bytes next = RefFrame(ref, Of("A|1|"));
    bytes.insert(bytes.end(), next.begin(), next.end());
    Append(bytes);
    ASSERT_EQ(Next(), zqx::ZQX_FRAME_MESSAGE);
    // An empty frame is a message of its own and not a reason to wait. Its three bytes must be
    // consumed, or the frame behind it would never be reached.
    ExpectMessage(Bytes());
    ASSERT_EQ(Next(), zqx::ZQX_FRAME_MESSAGE);
    EXPECT_EQ(Message(), "A|1|");
}

// The largest frame the buffer holds is L 4088 (4091 bytes). L 4089..4096 announces 4099
// bytes, which could never arrive whole: illegal like L 4097, and told from the header alone
// rather than after waiting for bytes that cannot come. The server side's reader agrees.
TEST_F(FrameTake, LengthsAbove4088AreIllegalFromTheHeaderAlone) {
    struct Case {
        unsigned length;
        zqx::ZqxFrameStep step;
    } cases[] = {{4088, zqx::ZQX_FRAME_WAIT},
                 {4089, zqx::ZQX_FRAME_ILLEGAL},
                 {4096, zqx::ZQX_FRAME_ILLEGAL},
                 {4097, zqx::ZQX_FRAME_ILLEGAL},
                 {0xFFFF, zqx::ZQX_FRAME_ILLEGAL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const Bytes header = {static_cast<unsigned char>(c.length & 0xFF),
                              static_cast<unsigned char>(c.length >> 8), 0, 1, 2};
        count = 0;
        Append(header);
        EXPECT_EQ(Next(), c.step);
        EXPECT_EQ(count, header.size());  // nothing consumed

        // The same bytes go through CFrameReader, which keeps its own buffer and count. Both
        // readers must give the same step for the same L, and neither may consume an illegal
        // frame.
        zqx::CFrameReader reader;
        reader.Append(header.data(), static_cast<uint32_t>(header.size()));
        std::vector<char> readerText(zqx::kTaskTextSize);
        EXPECT_EQ(reader.Next(&key, readerText.data()), c.step);
        EXPECT_EQ(reader.Count(), header.size());
    }
}

TEST_F(FrameTake, Length4088FitsTheBuffer) {
    const Bytes message = RandomBytes(4088, 11);
    const Bytes wire = RefFrame(ref, message);
    ASSERT_EQ(wire.size(), 4091u);
    // The flag must be 0: if this message had been compressed, the test would not reach the
    // largest plain frame.
    ASSERT_EQ(wire[2], 0);
    Append(wire);
    ASSERT_EQ(Next(), zqx::ZQX_FRAME_MESSAGE);
    ExpectMessage(message);
    EXPECT_EQ(count, 0u);
}

TEST_F(FrameTake, DecompressionLimitIs4196) {
    struct Case {
        size_t decoded;
        zqx::ZqxFrameStep step;
    } cases[] = {{4196, zqx::ZQX_FRAME_MESSAGE}, {4197, zqx::ZQX_FRAME_UNDECODABLE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoded);
        count = 0;
        const Bytes message = AnswerText(c.decoded, 6);
        // Compression is forced so that the frame itself stays small and only the decoded size
        // decides the result.
        const Bytes wire = RefFrame(ref, message, Body::kCompressed);
        Append(wire);
        ASSERT_EQ(Next(), c.step);
        if (c.step == zqx::ZQX_FRAME_MESSAGE) {
            ExpectMessage(message);  // the empty line takes the last byte of the text
        } else {
            // A frame that cannot be decoded stays in the buffer. Calling Next again would meet
            // the same frame, so the loop sets count to 0 before each case.
            EXPECT_EQ(count, wire.size());
        }
    }

    // The server side's reader decodes the same text into its own, smaller buffer.
    zqx::CFrameReader reader;
    const Bytes wire = RefFrame(ref, AnswerText(4196, 6), Body::kCompressed);
    reader.Append(wire.data(), static_cast<uint32_t>(wire.size()));
    std::vector<char> readerText(zqx::kTaskTextSize);
    ASSERT_EQ(reader.Next(&key, readerText.data()), zqx::ZQX_FRAME_MESSAGE);
    // The string is built up to the first NUL. AnswerText contains none, so equality shows both
    // the right bytes and a terminator directly after them.
    EXPECT_EQ(Of(std::string(readerText.data())), AnswerText(4196, 6));
}

TEST_F(FrameTake, AnyNonZeroFlagMeansCompressedAndBadStreamsFail) {
    const Bytes message = AnswerText(600, 8);
    // Flag 2 instead of 1: the body must still be inflated, so the decoder has to test for
    // non-zero and not for 1.
    Append(RefRawFrame(ref, 2, RefDeflate(message)));
    ASSERT_EQ(Next(), zqx::ZQX_FRAME_MESSAGE);
    ExpectMessage(message);

    Bytes truncated = RefDeflate(message);
    // Half a zlib stream starts correctly and then runs out. It must fail like garbage and not
    // pass as a shorter message.
    truncated.resize(truncated.size() / 2);
    for (const Bytes& body : {RandomBytes(300, 2), truncated}) {
        count = 0;
        const Bytes wire = RefRawFrame(ref, 1, body);
        Append(wire);
        EXPECT_EQ(Next(), zqx::ZQX_FRAME_UNDECODABLE);
        EXPECT_EQ(count, wire.size());
    }
}

TEST_F(FrameTake, DecodeFrameRefusesLengthsAboveTheBuffer) {
    const Bytes body(zqx::kFrameMax, 0);
    const unsigned char header[3] = {0x01, 0x10, 0};  // 4097
    // The length is checked from the header before the body is decrypted, since 4097 is beyond
    // what DecodeFrame accepts.
    EXPECT_EQ(zqx::DecodeFrame(&key, text.data(), header, body.data()), 0);
}

// ---- Frames in: the login answer ----

class FrameLogin : public FrameCodec {
protected:
    // Reads straight from the socket, unlike FrameTake, which is given bytes already received. No
    // count is kept between calls, so a call must not read past the end of its own frame.
    int Recv() { return zqx::RecvFrame(ours, &key, text.data(), work.data()); }
    std::string Message() const { return std::string(text.data()); }

    std::vector<char> text = std::vector<char>(zqx::kLoginTextSize);
    std::vector<unsigned char> work = std::vector<unsigned char>(zqx::kFrameMax);
};

TEST_F(FrameLogin, ReadsOneFrameAtATime) {
    const Bytes answer = Of("A|6011|1|Y|Zhang|x|20240105|20240104|");
    const Bytes big = AnswerText(4096, 3);  // the decompression limit, exactly
    Bytes wire = RefFrame(ref, answer);
    for (const Bytes& next : {RefFrame(ref, big), RefFrame(ref, RandomBytes(300, 4), Body::kPlain)})
        wire.insert(wire.end(), next.begin(), next.end());
    // All three frames are in the socket before the first Recv. If one call took too many bytes,
    // the next would begin in the middle of a frame and fail.
    Write(peer, wire);
    ASSERT_EQ(Recv(), 1);
    EXPECT_EQ(Of(Message()), answer);
    ASSERT_EQ(Recv(), 1);
    EXPECT_EQ(Of(Message()), big);
    ASSERT_EQ(Recv(), 1);
    // The random bytes may contain zeros, so they are compared by length and not as a string.
    EXPECT_EQ(std::memcmp(text.data(), RandomBytes(300, 4).data(), 300), 0);
    EXPECT_EQ(text[300], '\0');
}

// Recv still returns 1 here, as for a normal answer. The caller learns of the failure from the
// text, whose fourth field is N where an accepted login has Y. The limit is 4096 decoded bytes,
// lower than the 4196 of the task thread, so 4097 is already too long.
TEST_F(FrameLogin, UndecompressibleAnswerReadsAsRefusal) {
    Bytes tooLong = RefFrame(ref, AnswerText(4097, 3), Body::kCompressed);
    Bytes garbage = RefRawFrame(ref, 1, RandomBytes(200, 1));
    for (const Bytes& wire : {tooLong, garbage}) {
        Write(peer, wire);
        ASSERT_EQ(Recv(), 1);
        EXPECT_EQ(Message(), kUndecodableAnswerGbk);
    }
}

TEST_F(FrameLogin, FailsOnOversizedFrameOrClosedPeer) {
    // L 4089: a 4099-byte frame does not fit.
    Write(peer, Bytes{0xF9, 0x0F, 0, 1, 2, 3});
    // 0xF9 0x0F read low byte first is 0x0FF9, which is 4089.
    EXPECT_EQ(Recv(), 0);
}

TEST_F(FrameLogin, FailsWhenPeerClosesMidFrame) {
    Bytes wire = RefFrame(ref, AnswerText(500, 1));
    // One byte is missing from the last DES block. The end of the connection must give 0 and not a
    // message made from the bytes that did arrive.
    wire.resize(wire.size() - 1);
    Write(peer, wire);
    ClosePeer();
    EXPECT_EQ(Recv(), 0);
}

// ---- The acknowledgement ----

TEST_F(FrameCodec, AcknowledgementMustDecodeToExactlyZqts) {
    // These two mark the edge of the acknowledgement's decoding room: 4095 bytes decompress and
    // are then rejected for their content, while 4096 already fail in decompression. The case with
    // ZQTS and a NUL shows that the length counts too, since a comparison as C strings would
    // accept it.
    Bytes big4095(4095, 'x');
    Bytes big4096(4096, 'x');
    struct Case {
        const char* name;
        Bytes wire;
        zqx::ZqxAckResult result;
    } cases[] = {
        {"plain", RefFrame(ref, Of("ZQTS")), zqx::ZQX_ACK_OK},
        {"compressed", RefFrame(ref, Of("ZQTS"), Body::kCompressed), zqx::ZQX_ACK_OK},
        {"one more byte", RefFrame(ref, Of("ZQTS!")), zqx::ZQX_ACK_NOT_ZQTS},
        {"one more byte compressed", RefFrame(ref, Of(std::string("ZQTS\0", 5)), Body::kCompressed),
         zqx::ZQX_ACK_NOT_ZQTS},
        {"short", RefFrame(ref, Of("ZQT")), zqx::ZQX_ACK_NOT_ZQTS},
        {"other", RefFrame(ref, Of("ZQTX")), zqx::ZQX_ACK_NOT_ZQTS},
        {"empty frame", Bytes{0, 0, 0}, zqx::ZQX_ACK_NOT_ZQTS},
        {"4095 decoded", RefFrame(ref, big4095, Body::kCompressed), zqx::ZQX_ACK_NOT_ZQTS},
        {"4096 decoded", RefFrame(ref, big4096, Body::kCompressed), zqx::ZQX_ACK_NOT_DECOMPRESSED},
        {"garbage stream", RefRawFrame(ref, 1, RandomBytes(40, 9)), zqx::ZQX_ACK_NOT_DECOMPRESSED},
        {"4099-byte frame", Bytes{0xF9, 0x0F, 0}, zqx::ZQX_ACK_TOO_LARGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(peer, c.wire);
        EXPECT_EQ(zqx::RecvAck(ours, &key, nullptr), c.result);
        // A refused acknowledgement can leave unread bytes in the socket. They are removed here,
        // or the next case would read them as its header.
        Drain(ours);
    }
}

TEST_F(FrameCodec, AcknowledgementRecvFailureAndStop) {
    // The flag is already set when RecvAck is called. It must report the stop although a valid
    // acknowledgement is waiting, and the Drain below then clears what it left unread.
    volatile int32_t stop = 1;
    const zqx::ZqxLoginWatch watch{&stop, nullptr, 0};
    Write(peer, RefFrame(ref, Of("ZQTS")));
    EXPECT_EQ(zqx::RecvAck(ours, &key, &watch), zqx::ZQX_ACK_STOPPED);
    Drain(ours);
    Bytes partial = RefFrame(ref, Of("ZQTS"));
    // Keeps the 3-byte header and 2 of the 8 body bytes, so the header is valid and the failure
    // comes while the body is being read.
    partial.resize(5);
    Write(peer, partial);
    ClosePeer();
    EXPECT_EQ(zqx::RecvAck(ours, &key, nullptr), zqx::ZQX_ACK_RECV_FAILED);
}

// ---- The kept deflate stream gives compress2's results ----

struct ZlibInput {
    // capacity is the output room given to both implementations. It is often chosen too small on
    // purpose, so that failures are compared as well.
    Bytes data;
    uint32_t capacity;
};

std::vector<ZlibInput> CompressionInputs(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::vector<ZlibInput> inputs;
    for (int i = 0; i < count; ++i) {
        // Sizes run from 0 to 4599, so there are empty messages and ones above the 4096 limit. The
        // four kinds take turns: random bytes, answer rows, one repeated byte, and rows with
        // noise.
        const size_t n = rng() % 4600;
        Bytes data;
        switch (i % 4) {
            case 0:
                data = RandomBytes(n, rng());
                break;
            case 1:
                data = AnswerText(n, rng());
                break;
            case 2:
                data = Bytes(n, static_cast<unsigned char>(rng()));
                break;
            default: {  // text with random bytes mixed in
                data = AnswerText(n, rng());
                // Below 10 bytes the loop does not run, so rng() % n is never reached with n equal
                // to 0.
                for (size_t j = 0; j < n / 10; ++j)
                    data[rng() % n] = static_cast<uint8_t>(rng());
            }
        }
        uLongf need = compressBound(data.size());
        Bytes probe(need);
        // Only the length is wanted. Afterwards need is the exact compressed size, from which the
        // two tight capacities are made: at need the call must just succeed, at need - 1 it must
        // fail.
        compress2(probe.data(), &need, data.data(), data.size(), 6);
        // The protocol's limit, the exact size and one byte short of it.
        const uint32_t caps[] = {4096, static_cast<uint32_t>(need),
                                 static_cast<uint32_t>(need > 0 ? need - 1 : 0)};
        inputs.push_back({data, caps[rng() % 3]});
    }
    return inputs;
}

// Streams to inflate: whole ones, cut ones, ones with bytes after their end, garbage, and
// outputs at, just above and below the capacity. A failed message comes before later ones, so
// a kept stream must recover from it.
std::vector<ZlibInput> InflateInputs(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::vector<ZlibInput> inputs;
    for (int i = 0; i < count; ++i) {
        const Bytes plain =
            (i % 3 == 0) ? RandomBytes(rng() % 4300, rng()) : AnswerText(rng() % 4300, rng());
        uLongf n = compressBound(plain.size());
        Bytes z(n);
        compress2(z.data(), &n, plain.data(), plain.size(), 6);
        z.resize(n);
        // Cycles of 3 for the content and 5 for the damage combine differently as i grows.
        // Remainders 0 and 4 leave the stream whole, so good streams regularly follow damaged
        // ones.
        switch (i % 5) {
            case 1:  // cut short
                z.resize(z.size() / 2);
                break;
            case 2:  // bytes after the stream's end
                z.push_back(0x55);
                z.push_back(0xAA);
                break;
            case 3:  // garbage in the middle
                if (z.size() > 4) z[z.size() / 2] ^= 0x5A;
                break;
            default:
                break;
        }
        const uint32_t size = static_cast<uint32_t>(plain.size());
        // size - 1 is guarded because an empty message would make the unsigned value wrap to a
        // huge capacity.
        const uint32_t caps[] = {4196, size, size > 0 ? size - 1 : 0, size + 1};
        inputs.push_back({z, caps[rng() % 4]});
    }
    return inputs;
}

// Ours against zlib's one-shot call on every input: the same success and the same bytes.
using OneShot = int (*)(Bytef*, uLongf*, const Bytef*, uLong);
using Ours = int (*)(unsigned char*, uint32_t, const unsigned char*, uint32_t, uint32_t*);

void ExpectSameAs(OneShot reference, Ours ours, const std::vector<ZlibInput>& inputs) {
    for (size_t i = 0; i < inputs.size(); ++i) {
        const ZlibInput& in = inputs[i];
        // The extra byte keeps both vectors non-empty, so data() is a usable pointer even when the
        // capacity is 0.
        Bytes expected(in.capacity + 1), actual(in.capacity + 1);
        uLongf n = in.capacity;
        // Turns zlib's code into 1 or 0. Ours must return exactly these values, not just any
        // non-zero number for success.
        const int ok = reference(expected.data(), &n, in.data.data(), in.data.size()) == Z_OK;
        uint32_t size = 0;
        ASSERT_EQ(ours(actual.data(), in.capacity, in.data.data(),
                       static_cast<uint32_t>(in.data.size()), &size),
                  ok)
            << i;
        // After a failure the size and the output have no agreed content, so only the fact that
        // both failed is compared.
        if (!ok) continue;
        ASSERT_EQ(size, n) << i;
        ASSERT_EQ(std::memcmp(expected.data(), actual.data(), n), 0) << i;
    }
}

int Compress6(Bytef* dst, uLongf* n, const Bytef* src, uLong len) {
    return compress2(dst, n, src, len, 6);
}

void ExpectCompressionMatches(const std::vector<ZlibInput>& inputs) {
    ExpectSameAs(Compress6, zqx::CompressMessage, inputs);
}

void ExpectInflationMatches(const std::vector<ZlibInput>& inputs) {
    // uncompress is the measure for damaged input too. Whatever it decides about cut streams or
    // bytes after the end, UncompressMessage must decide the same.
    ExpectSameAs(uncompress, zqx::UncompressMessage, inputs);
}

// The same bytes as the one-shot calls, whether the thread keeps its own streams or borrows a
// spare set per call.
TEST(FrameZlib, KeptStreamsMatchTheOneShotCalls) {
    for (bool owner : {false, true}) {
        SCOPED_TRACE(owner ? "own streams" : "borrowed streams");
        std::unique_ptr<zqx::CThreadStreams> streams;
        // The object is never passed on: its existence on this thread is what makes the calls
        // below use its streams. It must therefore live until both comparisons are done.
        if (owner) streams.reset(new zqx::CThreadStreams);
        ExpectCompressionMatches(CompressionInputs(1, 1500));
        ExpectInflationMatches(InflateInputs(2, 1500));
    }
}

TEST(FrameZlib, ThreadedStreamsMatchTheOneShotCalls) {
    std::vector<std::thread> threads;
    // Threads 1 and 3 own their streams, while 0 and 2 borrow. Each uses its own seeds, so streams
    // mixed up between threads would give bytes that differ from the reference.
    for (unsigned t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // Half the threads borrow, so the spare sets are shared between them.
            std::unique_ptr<zqx::CThreadStreams> streams;
            if (t % 2) streams.reset(new zqx::CThreadStreams);
            ExpectCompressionMatches(CompressionInputs(100 + t, 300));
            ExpectInflationMatches(InflateInputs(200 + t, 300));
        });
    }
    for (auto& th : threads)
        th.join();
}

}  // namespace
