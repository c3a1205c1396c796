// A whole trader through the real task thread: logged in (it holds one end of a socket pair and
// the connection key), with an account query, an order query and an order insert in flight
// (request numbers 2, 3 and 4), it receives frames sealed from fuzzed plaintext (fuzz_plain.h) on
// the other end, followed by a last notice. Whatever the frames hold, the loop must take them all
// and reach that notice, or lose the connection and tell each request in flight once; and it
// must stop when asked.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZqxTextFields.h"
#include "fuzz_key.h"
#include "fuzz_plain.h"
#include "fuzz_trader.h"
#include "platform/zqx_socket.h"

namespace {

constexpr char kLastNotice[] = "N|fuzz-end|";
// Far beyond libFuzzer's time-out: a loop that hangs is reported as a hang, with its stacks.
constexpr uint32_t kPatienceMs = 60000;

class LoopTrader : public CaptureAdapter {
public:
    // The state of a login that succeeded on s.
    void Adopt(ZQX_SOCKET s) {
        socket = s;
        desKey = *FuzzKey();
        requestNo = 1;
        CopyText(password, sizeof(password), "pw-fuzz");
        std::lock_guard<std::mutex> guard(mutex);
        ended = false;
    }
    // Waits until the last notice arrived or the connection was lost.
    bool WaitEnded() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kPatienceMs),
                                [&] { return ended; });
    }

    void ProcessNotify(const char* line) override {
        if (std::strcmp(line, kLastNotice) == 0) End();
    }
    void OnConnectionStatus(int, int status) override {
        if (status < 0) End();
    }

private:
    void End() {
        std::lock_guard<std::mutex> guard(mutex);
        ended = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
};

// Waits until the socket can be read. A signal (libFuzzer's timer) ends a wait early as if its
// time were up, so the waits go on until the deadline.
bool Readable(ZQX_SOCKET s) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const int ready = ZqxWaitReadable(s, 100);
        if (ready != 0) return ready == 1;
    }
    return false;
}

TaskInfo Task(ZQX_TASKTYPE type, int32_t id) {
    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    task.taskType = type;
    task.requestID = id;
    return task;
}

void SendAll(ZQX_SOCKET s, const std::vector<unsigned char>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = ZqxSend(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (n <= 0) return;  // the trader closed its end
        sent += static_cast<size_t>(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LoopTrader* trader = new LoopTrader();
    const ZqxDesKey* ks = FuzzKey();
    std::vector<unsigned char> stream;
    for (const PlainFrame& f : PlainFrames(data, size, ks))
        stream.insert(stream.end(), f.bytes.begin(), f.bytes.end());
    unsigned char work[zqx::kFrameMax];
    unsigned char frame[zqx::kFrameMax];
    const uint32_t last = zqx::EncodeFrame(
        ks, work, frame, reinterpret_cast<const unsigned char*>(kLastNotice), sizeof(kLastNotice));
    stream.insert(stream.end(), frame, frame + last);

    ZQX_SOCKET pair[2];
    if (ZqxSocketPair(pair) != 0) std::abort();
    ZqxSetNonBlocking(pair[0], 1);
    trader->Adopt(pair[0]);
    trader->RequestStop(0);
    TaskInfo account = Task(ZQX_TASK_QUERY_ACCOUNT, 1);
    TaskInfo orders = Task(ZQX_TASK_QUERY_ORDER, 2);
    TaskInfo insert = Task(ZQX_TASK_INSERT_ORDER, 3);
    CopyText(insert.params[0], sizeof(insert.params[0]), "SHFE");
    CopyText(insert.params[1], sizeof(insert.params[1]), "rb2505");
    insert.values[4] = 1;
    trader->AddTask(&account);
    trader->AddTask(&orders);
    trader->AddTask(&insert);

    std::thread loop(&CRavuZaduve::TaskThread, trader);
    // The three requests go out first, one per pass of the loop; an empty frame after each
    // wakes the loop from its wait at once.
    static const std::vector<unsigned char> keepAlive = {0, 0, 0};
    zqx::CFrameReader reader;
    std::vector<char> text(zqx::kTaskTextSize);
    for (int requests = 0; requests < 3;) {
        if (!Readable(pair[1])) std::abort();
        const int n = ZqxRecv(pair[1], reader.Space(), static_cast<int>(reader.Room()));
        if (n <= 0) std::abort();
        reader.Received(static_cast<uint32_t>(n));
        while (reader.Next(ks, text.data()) == zqx::ZQX_FRAME_MESSAGE) {
            if (text[0] == '\0') continue;  // the loop's own keep-alive
            ++requests;
            SendAll(pair[1], keepAlive);
        }
    }
    SendAll(pair[1], stream);
    if (!trader->WaitEnded()) std::abort();  // the loop neither took the frames nor lost them
    trader->RequestStop(1);
    // Wakes the loop from its wait on the socket, should it still be connected.
    SendAll(pair[1], keepAlive);
    loop.join();

    // Each of the three requests is told at most once: by its answer operation (which does
    // not call back here) or, at a loss, that its outcome is not known. (Re-queries that a
    // control line queued carry the requestID 0.)
    for (const char* told : {"|NULL|1", "|NULL|2|1", "|NULL|3"}) {
        size_t count = 0;
        for (const std::string& e : trader->EventsStartingWith("On"))
            count += e.size() > std::strlen(told) &&
                     e.compare(e.size() - std::strlen(told), std::string::npos, told) == 0;
        if (count > 1) std::abort();
    }
    trader->Close();  // the trader's end, when still open
    ZqxCloseSocket(pair[1]);
    ForgetRun(*trader);
    return 0;
}
