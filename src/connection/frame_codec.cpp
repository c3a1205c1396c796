// Frame encoding and the decoders of the task thread, the login answer and the
// acknowledgement. Every frame is encrypted on its own: DES-CBC from a zero IV.
#define OPENSSL_SUPPRESS_DEPRECATED 1  // DES_ncbc_encrypt is deprecated in OpenSSL 3
#include "connection/frame_codec.h"

#include <openssl/des.h>

#include <cstring>

#include "connection/zlib_stream.h"
#include "foundation/zqx_texts.h"

namespace zqx {
namespace {

constexpr unsigned char kAck[] = {'Z', 'Q', 'T', 'S'};

static_assert(kFrameHeaderSize + PaddedLength(kFrameMaxBody) <= kFrameMax &&
                  kFrameHeaderSize + PaddedLength(kFrameMaxBody + 1) > kFrameMax,
              "largest body that fits a frame");
static_assert(sizeof(kZqxTextLoginAnswerUndecodable) <= kLoginTextSize, "refusal fits");

// OpenSSL takes the schedule without const but only reads it.
DES_key_schedule* Schedule(const ZqxDesKey* ks) {
    return reinterpret_cast<DES_key_schedule*>(const_cast<unsigned char*>(ks->bytes));
}

// DES-CBC of length bytes from a zero IV. Encrypting writes PaddedLength(length) bytes (the last
// block zero-filled); decrypting is only ever asked for whole blocks.
void Crypt(const ZqxDesKey* ks, const unsigned char* in, unsigned char* out, uint32_t length,
           int mode) {
    DES_cblock iv;
    std::memset(iv, 0, sizeof(iv));
    DES_ncbc_encrypt(in, out, static_cast<long>(length), Schedule(ks), &iv, mode);
}

}  // namespace

uint32_t EncodeFrame(const ZqxDesKey* ks, unsigned char* work, unsigned char* frame,
                     const unsigned char* data, uint32_t len) {
    const unsigned char* body = data;
    uint32_t length = len;
    unsigned char z = 0;
    if (len > 0) {
        uint32_t compressed = 0;
        if (CompressMessage(work, kFrameMax, data, len, &compressed) && compressed < len) {
            body = work;
            length = compressed;
            z = 1;
        }
    }
    return SealFrame(ks, frame, body, length, z);
}

uint32_t SealFrame(const ZqxDesKey* ks, unsigned char* frame, const unsigned char* body,
                   uint32_t length, unsigned char z) {
    // The frame buffer, and any receiver, holds at most 4096 bytes.
    if (length > kFrameMaxBody) return 0;
    frame[0] = static_cast<unsigned char>(length & 0xFF);
    frame[1] = static_cast<unsigned char>(length >> 8);
    frame[2] = z;
    if (length > 0) Crypt(ks, body, frame + kFrameHeaderSize, length, DES_ENCRYPT);
    return kFrameHeaderSize + PaddedLength(length);
}

namespace {

// DecodeFrame, also giving the length of the decoded text (where its NUL is).
int DecodeText(const ZqxDesKey* ks, char* text, const unsigned char* header,
               const unsigned char* body, uint32_t* decoded) {
    const uint32_t length = FrameLength(header);
    *decoded = 0;
    if (length == 0) {
        text[0] = '\0';
        return 1;
    }
    if (length > kFrameMax) return 0;
    const uint32_t padded = PaddedLength(length);
    unsigned char* out = reinterpret_cast<unsigned char*>(text);
    if (header[2] == 0) {
        Crypt(ks, body, out, padded, DES_DECRYPT);
        text[length] = '\0';
        *decoded = length;
        return 1;
    }
    // Decrypted aside, so the stream inflates straight into text.
    unsigned char plain[kFrameMax];
    Crypt(ks, body, plain, padded, DES_DECRYPT);
    uint32_t n = 0;
    if (!UncompressMessage(out, kTaskTextLimit, plain, length, &n)) return 0;
    text[n] = '\0';
    *decoded = n;
    return 1;
}

// The framing step of TakeFrame and CFrameReader; *decoded is the length of the text.
ZqxFrameStep Take(const ZqxDesKey* ks, unsigned char* buffer, uint32_t* count, char* text,
                  uint32_t* decoded) {
    if (*count < kFrameHeaderSize) return ZQX_FRAME_WAIT;
    if (FrameLength(buffer) > kFrameMaxBody) return ZQX_FRAME_ILLEGAL;
    const uint32_t size = FrameSize(buffer);
    if (*count < size) return ZQX_FRAME_WAIT;
    if (!DecodeText(ks, text, buffer, buffer + kFrameHeaderSize, decoded))
        return ZQX_FRAME_UNDECODABLE;
    std::memmove(buffer, buffer + size, *count - size);
    *count -= size;
    return ZQX_FRAME_MESSAGE;
}

}  // namespace

int DecodeFrame(const ZqxDesKey* ks, char* text, const unsigned char* header,
                const unsigned char* body) {
    uint32_t decoded = 0;
    return DecodeText(ks, text, header, body, &decoded);
}

ZqxFrameStep TakeFrame(const ZqxDesKey* ks, unsigned char* buffer, uint32_t* count, char* text) {
    uint32_t decoded = 0;
    const ZqxFrameStep step = Take(ks, buffer, count, text, &decoded);
    // The empty line that ends the message.
    if (step == ZQX_FRAME_MESSAGE) text[decoded + 1] = '\0';
    return step;
}

int DecodeLoginFrame(const ZqxDesKey* ks, char* text, unsigned char* work) {
    const unsigned char* frame = reinterpret_cast<const unsigned char*>(text);
    const uint32_t length = FrameLength(frame);
    if (FrameSize(frame) > kFrameMax) return 0;
    const unsigned char z = frame[2];
    if (length > 0) Crypt(ks, frame + kFrameHeaderSize, work, PaddedLength(length), DES_DECRYPT);
    if (z == 0) {
        std::memcpy(text, work, length);
        text[length] = '\0';
        return 1;
    }
    uint32_t n = 0;
    if (!UncompressMessage(reinterpret_cast<unsigned char*>(text), kLoginTextLimit, work, length,
                           &n)) {
        std::memcpy(text, kZqxTextLoginAnswerUndecodable, sizeof(kZqxTextLoginAnswerUndecodable));
        return 1;
    }
    text[n] = '\0';
    return 1;
}

ZqxAckResult DecodeAck(const ZqxDesKey* ks, const unsigned char* frame, uint32_t size) {
    if (size < kFrameHeaderSize) return ZQX_ACK_RECV_FAILED;
    const uint32_t frameSize = FrameSize(frame);
    if (frameSize > kFrameMax) return ZQX_ACK_TOO_LARGE;
    if (size < frameSize) return ZQX_ACK_RECV_FAILED;
    const uint32_t length = FrameLength(frame);
    unsigned char work[kFrameMax];
    if (length > 0) Crypt(ks, frame + kFrameHeaderSize, work, PaddedLength(length), DES_DECRYPT);
    const unsigned char* decoded = work;
    uint32_t n = length;
    unsigned char inflated[kAckLimit];
    if (frame[2] != 0) {
        if (!UncompressMessage(inflated, kAckLimit, work, length, &n))
            return ZQX_ACK_NOT_DECOMPRESSED;
        decoded = inflated;
    }
    if (n != sizeof(kAck) || std::memcmp(decoded, kAck, sizeof(kAck)) != 0) return ZQX_ACK_NOT_ZQTS;
    return ZQX_ACK_OK;
}

void CFrameReader::Received(uint32_t n) {
    count += n < Room() ? n : Room();
}

uint32_t CFrameReader::Append(const void* data, uint32_t n) {
    const uint32_t taken = n < Room() ? n : Room();
    std::memcpy(Space(), data, taken);
    count += taken;
    return taken;
}

ZqxFrameStep CFrameReader::Next(const ZqxDesKey* ks, char* text) {
    uint32_t decoded = 0;
    return Take(ks, buffer, &count, text, &decoded);
}

}  // namespace zqx
