// Fuzz input as the plaintext a server sends, sealed into frames with the fuzz key, so that
// mutations reach what lies behind the cipher (mutated ciphertext only ever decrypts to noise):
// inflate, the decoders' size limits, the framing and the routing of answers.
//
// The input is a list of records, each
//     flags (1 byte), length (2 bytes, little-endian; cut to what is left), payload
// flags, bits 0-1, the frame's body:
//     0  the payload as it is, Z = 0
//     1  the payload deflated, Z = 1, whether or not that is smaller
//     2  the payload taken for a zlib stream as it is, Z = 1 (broken streams reach inflate)
//     3  as the library sends it: deflated only when that is smaller
// bits 2-4: the payload is repeated 2^n times first, so short inputs reach the limits
// bit 5: every '\n' of the payload becomes a NUL (the lines of one message; readable seeds)
// A record whose body fits no frame gives none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "connection/frame_codec.h"
#include "connection/zlib_stream.h"

struct PlainFrame {
    std::vector<unsigned char> bytes;  // the sealed frame
    std::string plain;                 // the message before the body was made
    bool known = false;                // the body holds plain (modes 0, 1, 3)
};

// The largest message a record makes: beyond every receiver's limit, within reason.
constexpr size_t kPlainMax = 16384;

inline std::vector<PlainFrame> PlainFrames(const uint8_t* data, size_t size, const ZqxDesKey* ks) {
    std::vector<PlainFrame> frames;
    size_t at = 0;
    while (at + 3 <= size) {
        const unsigned flags = data[at];
        size_t length =
            static_cast<size_t>(data[at + 1]) | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        if (length > size - at) length = size - at;
        std::string payload(reinterpret_cast<const char*>(data + at), length);
        at += length;
        if (flags & 0x20)
            for (char& c : payload)
                if (c == '\n') c = '\0';
        PlainFrame frame;
        for (unsigned i = 0; i < (1u << ((flags >> 2) & 7)) && frame.plain.size() < kPlainMax; ++i)
            frame.plain += payload;
        if (frame.plain.size() > kPlainMax) frame.plain.resize(kPlainMax);

        const auto* plain = reinterpret_cast<const unsigned char*>(frame.plain.data());
        const uint32_t plainSize = static_cast<uint32_t>(frame.plain.size());
        unsigned char work[zqx::kFrameMax];
        unsigned char sealed[zqx::kFrameMax];
        uint32_t n = 0;
        uint32_t compressed = 0;
        switch (flags & 3) {
            case 0:
                n = zqx::SealFrame(ks, sealed, plain, plainSize, 0);
                frame.known = true;
                break;
            case 1:
                if (zqx::CompressMessage(work, sizeof(work), plain, plainSize, &compressed))
                    n = zqx::SealFrame(ks, sealed, work, compressed, 1);
                frame.known = true;
                break;
            case 2:
                n = zqx::SealFrame(ks, sealed, plain, plainSize, 1);
                break;
            default:
                n = zqx::EncodeFrame(ks, work, sealed, plain, plainSize);
                frame.known = true;
                break;
        }
        if (n == 0) continue;
        frame.bytes.assign(sealed, sealed + n);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The message the receiver decoded into text (NUL-terminated, size bytes) is plain: its bytes,
// then a NUL.
inline bool DecodedAs(const char* text, size_t size, const std::string& plain) {
    return plain.size() < size && plain.compare(0, plain.size(), text, plain.size()) == 0 &&
           text[plain.size()] == '\0';
}
