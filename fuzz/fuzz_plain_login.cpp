// The login's decoding on frames sealed from fuzzed plaintext (fuzz_plain.h): the first frame
// is the login answer, which decodes to its plaintext when that fits 4096 bytes, and to the
// fixed refusal when it does not inflate within them; its text then goes where the login
// takes it (the reason of a refusal, or LoginResult for an accepted one). The second frame, if
// any, is the acknowledgement, accepted exactly when it decodes to "ZQTS".
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZqxTextFields.h"
#include "foundation/zqx_texts.h"
#include "fuzz_key.h"
#include "fuzz_plain.h"
#include "support/capture_adapter.h"

namespace {

void CheckAnswer(const PlainFrame& f, const ZqxDesKey* ks) {
    static CaptureAdapter* trader = new CaptureAdapter();
    // Exact sizes, so overruns are caught.
    std::vector<char> text(zqx::kLoginTextSize);
    std::vector<unsigned char> work(zqx::kFrameMax);
    std::memcpy(text.data(), f.bytes.data(), f.bytes.size());
    if (!zqx::DecodeLoginFrame(ks, text.data(), work.data())) std::abort();
    if (!std::memchr(text.data(), 0, text.size())) std::abort();
    const bool inflated = f.plain.size() <= zqx::kLoginTextLimit;
    if (f.known && inflated && !DecodedAs(text.data(), text.size(), f.plain)) std::abort();
    if (f.known && !inflated && std::strcmp(text.data(), kZqxTextLoginAnswerUndecodable) != 0)
        std::abort();

    // What the login does with the answer.
    char field[32];
    const char* rest = text.data();
    for (int i = 1; i <= 4; ++i)
        rest = NextField(rest, field, sizeof(field));
    if (field[0] != 'Y') {
        char reason[1024];
        NextField(NextField(rest, field, sizeof(field)), reason, sizeof(reason));
        if (!std::memchr(reason, 0, sizeof(reason))) std::abort();
        return;
    }
    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    task.taskType = ZQX_TASK_LOGIN;
    trader->ClearEvents();
    trader->LoginResult(&task, text.data());
    // The four board clocks and the success.
    if (trader->EventsStartingWith("On").size() != 5) std::abort();
}

void CheckAck(const PlainFrame& f, const ZqxDesKey* ks) {
    const zqx::ZqxAckResult r =
        zqx::DecodeAck(ks, f.bytes.data(), static_cast<uint32_t>(f.bytes.size()));
    if (!f.known) {
        if (r != zqx::ZQX_ACK_OK && r != zqx::ZQX_ACK_NOT_ZQTS &&
            r != zqx::ZQX_ACK_NOT_DECOMPRESSED)
            std::abort();
        return;
    }
    zqx::ZqxAckResult expected = zqx::ZQX_ACK_NOT_ZQTS;
    if (f.plain == "ZQTS") expected = zqx::ZQX_ACK_OK;
    // Deflated beyond the acknowledgement's limit: a plain one that long cannot be framed.
    if (f.plain.size() > zqx::kAckLimit) expected = zqx::ZQX_ACK_NOT_DECOMPRESSED;
    if (r != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ZqxDesKey* ks = FuzzKey();
    const std::vector<PlainFrame> frames = PlainFrames(data, size, ks);
    if (frames.size() >= 1) CheckAnswer(frames[0], ks);
    if (frames.size() >= 2) CheckAck(frames[1], ks);
    return 0;
}
