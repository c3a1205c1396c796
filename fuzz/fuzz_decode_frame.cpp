// The task thread's frame decoding on arbitrary bytes: DecodeFrame on the input as one frame,
// and the input as a stream, in chunks the input chooses, through the loop's framing step
// (TakeFrame) and the server side's reader, which must agree frame by frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "connection/frame_codec.h"
#include "fuzz_key.h"
#include "fuzz_message.h"

namespace {

void CheckTerminated(const std::vector<char>& text) {
    if (!std::memchr(text.data(), 0, text.size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ZqxDesKey* ks = FuzzKey();
    // Exact sizes, so overruns are caught.
    std::vector<char> text(zqx::kTaskTextSize);
    std::vector<char> message(zqx::kTaskMessageSize);

    if (size >= zqx::kFrameHeaderSize) {
        // Header and exactly the P body bytes it announces, zero-filled past the input.
        std::vector<unsigned char> frame(zqx::FrameSize(data), 0);
        std::memcpy(frame.data(), data, size < frame.size() ? size : frame.size());
        if (zqx::DecodeFrame(ks, text.data(), frame.data(), frame.data() + 3))
            CheckTerminated(text);
    }

    std::vector<unsigned char> buffer(zqx::kFrameMax);
    uint32_t count = 0;
    zqx::CFrameReader reader;
    size_t pos = 0;
    while (pos < size) {
        const size_t chunk = 1 + data[pos] % 251;
        const size_t want = chunk < size - pos ? chunk : size - pos;
        const uint32_t taken = reader.Append(data + pos, static_cast<uint32_t>(want));
        const uint32_t room = zqx::kFrameMax - count;
        if (taken != (want < room ? want : room)) std::abort();
        std::memcpy(buffer.data() + count, data + pos, taken);
        count += taken;
        pos += taken;
        for (;;) {
            const zqx::ZqxFrameStep step =
                zqx::TakeFrame(ks, buffer.data(), &count, message.data());
            if (reader.Next(ks, text.data()) != step || reader.Count() != count) std::abort();
            if (step == zqx::ZQX_FRAME_WAIT) {
                // Every legal frame fits the buffer: a full one always holds a whole frame.
                if (count == zqx::kFrameMax) std::abort();
                break;
            }
            if (step != zqx::ZQX_FRAME_MESSAGE) {
                count = 0;  // the loop drops the connection
                reader.Reset();
                break;
            }
            CheckEndsWithEmptyLine(message);
            if (std::strcmp(message.data(), text.data()) != 0) std::abort();
        }
    }
    return 0;
}
