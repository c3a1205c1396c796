// The login's decoding on arbitrary bytes: the login answer (RecvFrame's decoding of a received
// frame) and the acknowledgement.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "connection/frame_codec.h"
#include "fuzz_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ZqxDesKey* ks = FuzzKey();
    if (size >= zqx::kFrameHeaderSize) {
        const uint32_t frameSize = zqx::FrameSize(data);
        // What RecvFrame hands on: a complete frame, or a header it refuses.
        if (frameSize > zqx::kFrameMax || size >= frameSize) {
            std::vector<char> text(zqx::kLoginTextSize);
            std::vector<unsigned char> work(zqx::kFrameMax);
            const size_t n = size < frameSize ? size : frameSize;
            std::memcpy(text.data(), data, n < text.size() ? n : text.size());
            const int ok = zqx::DecodeLoginFrame(ks, text.data(), work.data());
            if (ok != (frameSize <= zqx::kFrameMax ? 1 : 0)) std::abort();
            if (ok && !std::memchr(text.data(), 0, text.size())) std::abort();
        }
    }
    std::vector<unsigned char> copy(data, data + size);
    const zqx::ZqxAckResult r = zqx::DecodeAck(ks, copy.data(), static_cast<uint32_t>(size));
    if (r < zqx::ZQX_ACK_OK || r > zqx::ZQX_ACK_NOT_ZQTS) std::abort();
    return 0;
}
