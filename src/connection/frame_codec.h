// The connection's byte formats: the opening block that carries the DES key under RSA, the
// frame (3-byte header, zlib body when that is smaller, DES-CBC with a zero IV), the empty
// frame, the acknowledgement, and the decoders of the login and the task thread.
//
// Frame: L (16 bits, little-endian: body length before padding, the compressed length when
// compressed), Z (1: the body is a zlib stream), then P bytes of DES-CBC, P = L rounded up to 8.
// Every decoder here checks the announced length against its buffers before it touches them,
// whatever the peer sends.
#pragma once

#include <cstdint>

#include "ZqxPlatform.h"
#include "ZqxTypes.h"

namespace zqx {

constexpr uint32_t kFrameHeaderSize = 3;
// The largest frame a receiver holds; also the output limit of the compression.
constexpr uint32_t kFrameMax = 4096;
// The largest body length whose frame fits kFrameMax.
constexpr uint32_t kFrameMaxBody = 4088;
// Decoded text of the task thread: up to 4196 decompressed bytes and a NUL.
constexpr uint32_t kTaskTextLimit = 4196;
constexpr uint32_t kTaskTextSize = kTaskTextLimit + 1;
// Decoded login answer: up to 4096 bytes and a NUL.
constexpr uint32_t kLoginTextLimit = 4096;
constexpr uint32_t kLoginTextSize = kLoginTextLimit + 1;
// Decompression limit of the acknowledgement.
constexpr uint32_t kAckLimit = 4095;

constexpr uint32_t kPassphraseLength = 15;
constexpr uint32_t kBrokerFieldSize = 64;
constexpr uint32_t kKeyBlockSize = 80;
constexpr uint32_t kOpeningBlockSize = 133;

// Body length P on the wire for a body of length L.
constexpr uint32_t PaddedLength(uint32_t length) {
    return (length + 7u) & ~7u;
}
// L of a frame header.
inline uint32_t FrameLength(const unsigned char* header) {
    return static_cast<uint32_t>(header[0]) | (static_cast<uint32_t>(header[1]) << 8);
}
// Whole size of the frame that the header announces: 3 + P.
inline uint32_t FrameSize(const unsigned char* header) {
    return kFrameHeaderSize + PaddedLength(FrameLength(header));
}

// ---- Connection key ----

// 15 characters from the CSPRNG, each in 32..126 with every code equally likely, and a NUL at
// [15]. 1 on success, 0 when the generator fails.
int MakePassphrase(char passphrase[kPassphraseLength + 1]);

// DES_string_to_key of the passphrase (its first 15 characters at most), then
// DES_set_key_checked into ks. 1 on success, 0 when the key is rejected.
int SetConnectionKey(const char* passphrase, ZqxDesKey* ks);

enum ZqxOpeningResult : int32_t {
    ZQX_OPENING_OK = 0,
    ZQX_OPENING_BAD_KEY = 1,     // the DER bytes are no RSAPublicKey
    ZQX_OPENING_RSA_FAILED = 2,  // the key is not 1024 bits, or the encryption failed
};

// 1 when der is exactly one DER RSAPublicKey (PKCS #1) of length bytes, nothing before or after.
int IsRsaPublicKeyDer(const unsigned char* der, uint32_t length);

// The 133-byte opening block: "ZQTR1" and the PKCS #1 v1.5 encryption of the key block
// (passphrase, 0x00, the 64-byte broker field NUL-filled after its text) under the RSA public
// key in der. broker is read up to its NUL and never beyond 64 bytes.
ZqxOpeningResult BuildOpeningBlock(const unsigned char* der, uint32_t derLength, const char* broker,
                                   const char* passphrase, unsigned char block[kOpeningBlockSize]);

// ---- Frames out ----

// Encodes len bytes of data as one frame into frame (kFrameMax bytes), using work (kFrameMax
// bytes) for the compressed form. len 0 gives the empty frame 00 00 00. Returns the frame size
// (3 + P), or 0 when the frame would not fit kFrameMax bytes.
uint32_t EncodeFrame(const ZqxDesKey* ks, unsigned char* work, unsigned char* frame,
                     const unsigned char* data, uint32_t len);

// Frames length bytes of body as they are, with the Z flag z, into frame (kFrameMax bytes):
// the frame size, or 0 when the body does not fit a frame. EncodeFrame's last step; the
// fuzz targets use it for bodies of their own choosing (a zlib stream or none, compressed or
// not).
uint32_t SealFrame(const ZqxDesKey* ks, unsigned char* frame, const unsigned char* body,
                   uint32_t length, unsigned char z);

// ---- Frames in ----

// Decodes one complete frame: header (3 bytes) and body (its P bytes) into text (kTaskTextSize
// bytes), NUL-terminated; L 0 gives the empty text. 0 when L is above 4096 or the body does not
// decompress within kTaskTextLimit bytes.
int DecodeFrame(const ZqxDesKey* ks, char* text, const unsigned char* header,
                const unsigned char* body);

// Decodes the login answer frame held complete in text (kLoginTextSize bytes): the body is
// decrypted into work (kFrameMax bytes) and the NUL-terminated answer left in text. A body that
// does not decompress leaves the fixed refusal "A|||N|0|数据解压失败|" (GBK). 0 only when the
// frame announced does not fit kFrameMax bytes.
int DecodeLoginFrame(const ZqxDesKey* ks, char* text, unsigned char* work);

// What the login's receive waits watch besides the socket: the trader's stop word (NULL: none),
// the event that a store to it sets (NULL: none), and how long one wait for bytes may last on
// the platform clock (0: without limit), as the socket's receive time-out would.
struct ZqxLoginWatch {
    const volatile int32_t* stop;
    ZQX_HANDLE wake;
    uint32_t timeoutMs;
};
// A stop stored past the flag type wakes nobody: waits look at the word at least this often.
constexpr uint32_t kStopLookMs = 1000;

// Reads exactly one frame from the blocking socket and decodes it as DecodeLoginFrame does.
// 1 when decoded; 0 when no bytes came in time, a recv gives 0 or less, or the frame does not fit
// kFrameMax bytes; -1 when the stop word was seen set while waiting or after a recv. watch may
// be NULL: blocking receives with the socket's own time-out, and no stop.
int RecvFrame(ZQX_SOCKET sock, const ZqxDesKey* ks, char* text, unsigned char* work,
              const ZqxLoginWatch* watch = nullptr);

enum ZqxAckResult : int32_t {
    ZQX_ACK_OK = 0,
    ZQX_ACK_RECV_FAILED = 1,       // no bytes in time, or a recv gave 0 or less
    ZQX_ACK_STOPPED = 2,           // the stop word was seen set while waiting or after a recv
    ZQX_ACK_TOO_LARGE = 3,         // the header announces a frame above kFrameMax bytes
    ZQX_ACK_NOT_DECOMPRESSED = 4,  // Z set and the body does not decompress within kAckLimit
    ZQX_ACK_NOT_ZQTS = 5,          // the decoded body is not exactly "ZQTS"
};

// Decodes a complete acknowledgement frame of size bytes (at least 3 + P of its header).
ZqxAckResult DecodeAck(const ZqxDesKey* ks, const unsigned char* frame, uint32_t size);

// Reads the acknowledgement from the blocking socket: the two length bytes first, then the flag
// with the body, waiting as RecvFrame does. The socket is never closed here.
ZqxAckResult RecvAck(ZQX_SOCKET sock, const ZqxDesKey* ks, const ZqxLoginWatch* watch);

// ---- The task thread's receive buffer ----

// The decoded message of the task thread: up to kTaskTextLimit bytes, its NUL, and one more NUL
// so that a message of full length still ends with an empty line.
constexpr uint32_t kTaskMessageSize = kTaskTextSize + 1;

enum ZqxFrameStep : int32_t {
    ZQX_FRAME_WAIT = 0,         // no complete frame at the front: receive more
    ZQX_FRAME_MESSAGE = 1,      // one frame taken; its text (empty for an empty frame) decoded
    ZQX_FRAME_ILLEGAL = 2,      // the length field is above kFrameMaxBody
    ZQX_FRAME_UNDECODABLE = 3,  // the frame does not decode
};

// The task thread's framing step on its receive buffer (kFrameMax bytes, *count of them
// received): takes the frame at the front, decodes it into text (kTaskMessageSize bytes) as
// NUL-terminated lines ended by an empty line, and moves the bytes after it to the front.
// A length field of 4089..4096 announces a frame longer than the buffer, which could never be
// received whole: it is as illegal as one above 4096, and is told as soon as the header is in.
// After ILLEGAL or UNDECODABLE nothing was consumed; the caller drops the connection.
ZqxFrameStep TakeFrame(const ZqxDesKey* ks, unsigned char* buffer, uint32_t* count, char* text);

// The same framing over a buffer of its own, for the server side of the protocol. After
// ILLEGAL or UNDECODABLE nothing was consumed; the caller drops the connection and calls Reset.
class CFrameReader {
public:
    CFrameReader() : count(0) {}

    void Reset() { count = 0; }
    uint32_t Count() const { return count; }
    // The free part of the buffer, Room() bytes, where the next receive goes.
    unsigned char* Space() { return buffer + count; }
    uint32_t Room() const { return kFrameMax - count; }
    // Counts n bytes received into Space(); more than Room() is cut to Room().
    void Received(uint32_t n);
    // Copies up to Room() bytes of data in; returns the number taken.
    uint32_t Append(const void* data, uint32_t n);
    // TakeFrame on this buffer, into text of kTaskTextSize bytes: the text ends with one NUL.
    ZqxFrameStep Next(const ZqxDesKey* ks, char* text);

private:
    unsigned char buffer[kFrameMax];
    uint32_t count;
};

}  // namespace zqx
