// The task thread's receive path on frames sealed from fuzzed plaintext (fuzz_plain.h): the
// frames go as one stream, in pieces of the size the input's first byte chooses, through the
// loop's framing step (TakeFrame) and the server side's reader, which must agree frame by
// frame; every message must decode to the plaintext it was made from, or be refused when it
// inflates beyond 4196 bytes; and every message is dispatched as the loop does, answers to
// ProcessData with tasks pending under the numbers 1 to 8, notices line by line to
// ProcessNotify.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_key.h"
#include "fuzz_message.h"
#include "fuzz_plain.h"
#include "fuzz_trader.h"

namespace {

const ZQX_TASKTYPE kPendingTypes[] = {
    ZQX_TASK_QUERY_ACCOUNT, ZQX_TASK_QUERY_POSITION, ZQX_TASK_QUERY_ORDER,  ZQX_TASK_QUERY_TRADE,
    ZQX_TASK_INSERT_ORDER,  ZQX_TASK_CANCEL_ORDER,   ZQX_TASK_MARGIN_QUERY, ZQX_TASK_COMMON_REQUEST,
};

// The loop's dispatch of one decoded message; false for 'E', which ends the connection.
bool Dispatch(CaptureAdapter& trader, CRequestManage& pending, const char* text) {
    TaskInfo work;
    std::memset(&work, 0, sizeof(work));
    switch (text[0]) {
        case 'A':
        case 'P':
            trader.ProcessData(pending, &work, text);
            return true;
        case 'N':
        case 'I':
            for (const char* line = text; *line; line += std::strlen(line) + 1)
                trader.ProcessNotify(line);
            return true;
        case 'E':
            return false;
        default:
            return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CaptureAdapter* trader = new CaptureAdapter();
    if (size < 1) return 0;
    const ZqxDesKey* ks = FuzzKey();
    const uint32_t piece = data[0] == 0 ? zqx::kFrameMax : data[0];
    const std::vector<PlainFrame> frames = PlainFrames(data + 1, size - 1, ks);

    std::vector<unsigned char> stream;
    for (const PlainFrame& f : frames)
        stream.insert(stream.end(), f.bytes.begin(), f.bytes.end());

    CRequestManage pending;
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kPendingTypes) / sizeof(kPendingTypes[0]));
         ++i) {
        TaskInfo task;
        std::memset(&task, 0, sizeof(task));
        task.taskType = kPendingTypes[i];
        task.requestNo = i + 1;
        task.requestID = 100 + i;
        pending.AddRequest(task);
    }

    // Exact sizes, so overruns are caught.
    std::vector<unsigned char> buffer(zqx::kFrameMax);
    std::vector<char> message(zqx::kTaskMessageSize);
    std::vector<char> text(zqx::kTaskTextSize);
    uint32_t count = 0;
    zqx::CFrameReader reader;
    size_t next = 0;  // the frame whose message comes next
    size_t pos = 0;
    bool connected = true;
    while (connected && pos < stream.size()) {
        const size_t want = piece < stream.size() - pos ? piece : stream.size() - pos;
        const uint32_t taken = reader.Append(stream.data() + pos, static_cast<uint32_t>(want));
        const uint32_t room = zqx::kFrameMax - count;
        if (taken != (want < room ? want : room)) std::abort();
        std::memcpy(buffer.data() + count, stream.data() + pos, taken);
        count += taken;
        pos += taken;
        for (;;) {
            const zqx::ZqxFrameStep step =
                zqx::TakeFrame(ks, buffer.data(), &count, message.data());
            if (reader.Next(ks, text.data()) != step || reader.Count() != count) std::abort();
            if (step == zqx::ZQX_FRAME_WAIT) break;
            // Every frame made here is legal: only its body can fail.
            if (step == zqx::ZQX_FRAME_ILLEGAL || next >= frames.size()) std::abort();
            const PlainFrame& f = frames[next++];
            if (step == zqx::ZQX_FRAME_UNDECODABLE) {
                if (f.known && f.plain.size() <= zqx::kTaskTextLimit) std::abort();
                connected = false;  // the loop drops the connection
                break;
            }
            if (f.known && (f.plain.size() > zqx::kTaskTextLimit ||
                            !DecodedAs(message.data(), message.size(), f.plain)))
                std::abort();
            if (std::strcmp(message.data(), text.data()) != 0) std::abort();
            CheckEndsWithEmptyLine(message);
            if (!Dispatch(*trader, pending, message.data())) {
                connected = false;
                break;
            }
        }
    }
    if (connected && next != frames.size()) std::abort();

    // The control code 56002 queues the library's own re-queries: ForgetRun takes them out.
    ForgetRun(*trader);
    return 0;
}
