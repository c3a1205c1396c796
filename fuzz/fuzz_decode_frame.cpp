// The task thread's frame decoding on arbitrary bytes: DecodeFrame on the input as one frame,
// and the receive buffer fed with the input as a stream in chunks the input chooses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "connection/frame_codec.h"
#include "fuzz_key.h"

namespace {

void CheckTerminated(const std::vector<char>& text) {
    if (!std::memchr(text.data(), 0, text.size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ZqxDesKey* ks = FuzzKey();
    std::vector<char> text(zqx::kTaskTextSize);  // exact sizes, so overruns are caught

    if (size >= zqx::kFrameHeaderSize) {
        // Header and exactly the P body bytes it announces, zero-filled past the input.
        std::vector<unsigned char> frame(zqx::FrameSize(data), 0);
        std::memcpy(frame.data(), data, size < frame.size() ? size : frame.size());
        if (zqx::DecodeFrame(ks, text.data(), frame.data(), frame.data() + 3))
            CheckTerminated(text);
    }

    zqx::CFrameReader reader;
    size_t pos = 0;
    while (pos < size) {
        const size_t chunk = 1 + data[pos] % 251;
        const size_t want = chunk < size - pos ? chunk : size - pos;
        pos += reader.Append(data + pos, static_cast<uint32_t>(want));
        for (;;) {
            const zqx::ZqxFrameStep step = reader.Next(ks, text.data());
            if (step == zqx::ZQX_FRAME_WAIT) break;
            if (step != zqx::ZQX_FRAME_MESSAGE) {
                reader.Reset();  // the loop drops the connection
                break;
            }
            CheckTerminated(text);
        }
        if (reader.Room() == 0) reader.Reset();  // a frame that never completes
    }
    return 0;
}
