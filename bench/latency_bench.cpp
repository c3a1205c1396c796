// What a user feels of the task thread: task-to-wire latency (AddTask on a host thread until
// the request's bytes are decoded at the test trade server) and answer-to-callback latency
// (the server's send until the adapter's answer operation runs). The baselines are the bare
// transport: for the task, the same request sent by the host thread itself on the same socket;
// for the answer, the same server's send until a blocked reader's recv returns on loopback.
// Each reports p50 and p99 in microseconds; compare them as ratios to the baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CRavuZaduve.h"
#include "foundation/trader_side.h"
#include "latency_stats.h"
#include "platform/zqx_socket.h"
#include "sim_server.h"
#include "support/silent_adapter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kAccount[] = "10086";
constexpr char kPassword[] = "bench-pw";

// Signals one event with the time it happened.
class CArrival {
public:
    void Mark() {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> guard(mutex);
        at = now;
        ++count;
        changed.notify_all();
    }
    // Waits for the event after `seen` marks; its time, or nothing after 2 s.
    bool Wait(uint64_t seen, Clock::time_point* when) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(2), [&] { return count > seen; }))
            return false;
        *when = at;
        return true;
    }
    uint64_t Count() {
        std::lock_guard<std::mutex> guard(mutex);
        return count;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    Clock::time_point at;
    uint64_t count = 0;
};

// An adapter that does nothing but note its answers and connection state.
class BenchTrader : public SilentAdapter {
public:
    BenchTrader() : SilentAdapter(ZQX_PLATFORM_HSF, kAccount, 0, nullptr, nullptr) {
        Side()->loginTimeoutMs = 2000;
    }
    void QueryAccountResult(TaskInfo*, const char*) override { answers.Mark(); }
    // The request line of the query-account task, framed and sent on the trader's own socket
    // from the calling thread: the wire without the queue and the task thread.
    bool BareSend() {
        char line[128];
        const int n = std::snprintf(line, sizeof(line), "R|%s|%d|6012|||%s|%s|", macAddr,
                                    GetRequestNo(), accountInfo.AccountID, password);
        unsigned char work[4096];
        unsigned char frame[4096];
        return SendFrame(socket, &desKey, work, frame, reinterpret_cast<unsigned char*>(line),
                         static_cast<unsigned>(n)) == 1;
    }
    void OnConnectionStatus(int, int status) override { connected = status == 1; }

    CArrival answers;
    std::atomic<bool> connected{false};
};

// The server, a logged-in trader on its own task thread, and the server's request arrivals.
struct Setup {
    zqxsim::CSimServer sim;
    BenchTrader trader;
    std::thread loop;
    CArrival requests;
    int connection = -1;
    bool ok = false;

    Setup() {
        if (sim.Start() == 0) return;
        zqxsim::SimAccount account;
        account.password = kPassword;
        sim.SetAccount(kAccount, account);
        // Requests are answered so that the pending list stays empty.
        sim.SetRequestHandler([this](const zqxsim::SimRequest& r, zqxsim::SimOutlet& out) {
            requests.Mark();
            out.Send(r.connection, {"A|6012|" + std::to_string(r.requestNo) + "|0|"});
        });
        const std::vector<unsigned char> der = sim.PublicKeyDer();
        trader.SetLoginServerKey(der.data(), static_cast<int>(der.size()));
        trader.SetBroker("8888");
        trader.AddTradeServer(("127.0.0.1:" + std::to_string(sim.Port())).c_str());
        loop = std::thread([this] { CRavuZaduve::TaskThread(&trader); });
        TaskInfo login;
        std::memset(&login, 0, sizeof(login));
        login.taskType = ZQX_TASK_LOGIN;
        std::strcpy(login.params[0], kPassword);
        trader.AddTask(&login);
        for (int i = 0; i < 300 && !trader.connected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        connection = sim.LatestConnection();
        ok = trader.connected && connection >= 0;
    }
    ~Setup() {
        trader.RequestStop();
        if (loop.joinable()) loop.join();
        trader.Close();
        sim.Stop();
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

using zqxbench::Micros;
using zqxbench::Percentiles;
using zqxbench::Took;

// One request after another until the server has decoded it, each sent by send at a random
// moment after the previous answer, as a host does: the loop is then asleep in its wait, not
// just back from a pass.
template <typename Send>
void RequestToWire(benchmark::State& state, Send send) {
    Setup& s = Shared();
    if (!s.ok) return state.SkipWithError("no logged-in trader");
    std::vector<double> us;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pause(0, 10000);
    for (auto _ : state) {
        const uint64_t seen = s.requests.Count();
        const uint64_t answered = s.trader.answers.Count();
        const Clock::time_point start = Clock::now();
        if (!send(s)) return state.SkipWithError("send failed");
        Clock::time_point arrived;
        if (!s.requests.Wait(seen, &arrived)) return state.SkipWithError("request lost");
        Took(state, us, Micros(arrived - start));
        Clock::time_point ignored;
        s.trader.answers.Wait(answered, &ignored);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
    }
    Percentiles(state, us);
}

void BM_TaskToWire(benchmark::State& state) {
    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    task.taskType = ZQX_TASK_QUERY_ACCOUNT;
    RequestToWire(state, [&task](Setup& s) {
        s.trader.AddTask(&task);
        return true;
    });
}
BENCHMARK(BM_TaskToWire)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The baseline of BM_TaskToWire: the same request, from the host thread straight onto the
// same socket, at the same random moments.
void BM_BareSendBaseline(benchmark::State& state) {
    RequestToWire(state, [](Setup& s) { return s.trader.BareSend(); });
}
BENCHMARK(BM_BareSendBaseline)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_AnswerToCallback(benchmark::State& state) {
    Setup& s = Shared();
    if (!s.ok) return state.SkipWithError("no logged-in trader");
    std::vector<double> us;
    for (auto _ : state) {
        const uint64_t seen = s.trader.answers.Count();
        const Clock::time_point start = Clock::now();
        if (!s.sim.SendLines(s.connection, {"A|6012|0|0|"}))
            return state.SkipWithError("send failed");
        Clock::time_point called;
        if (!s.trader.answers.Wait(seen, &called)) return state.SkipWithError("answer lost");
        Took(state, us, Micros(called - start));
    }
    Percentiles(state, us);
}
BENCHMARK(BM_AnswerToCallback)->UseManualTime()->Iterations(4000)->Unit(benchmark::kMicrosecond);

// The floor: the server's raw send of a frame-sized piece to a reader blocked in recv.
void BM_TransportBaseline(benchmark::State& state) {
    Setup& s = Shared();
    if (!s.ok) return state.SkipWithError("no server");
    const ZQX_SOCKET client = ZqxTcpSocket();
    if (ZqxConnectIPv4(client, ZqxInetAddr("127.0.0.1"), s.sim.Port()) != 0 ||
        !s.sim.WaitForConnections(s.connection + 2, 2000))
        return state.SkipWithError("no raw connection");
    ZqxSetNoDelay(client, 1);
    // The reader looks at the done flag between receives.
    ZqxSetSocketTimeouts(client, 0, 100);
    const int raw = s.sim.LatestConnection();
    const std::string piece(35, 'x');  // about the frame of a short answer
    CArrival got;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buffer[256];
        size_t have = 0;
        while (!done) {
            const int n = ZqxRecv(client, buffer, sizeof(buffer));
            if (n == 0) break;
            if (n < 0) continue;
            have += static_cast<size_t>(n);
            for (; have >= piece.size(); have -= piece.size())
                got.Mark();
        }
    });
    std::vector<double> us;
    for (auto _ : state) {
        const uint64_t seen = got.Count();
        const Clock::time_point start = Clock::now();
        s.sim.SendRaw(raw, piece);
        Clock::time_point arrived;
        if (!got.Wait(seen, &arrived)) {
            state.SkipWithError("raw piece lost");
            break;
        }
        Took(state, us, Micros(arrived - start));
    }
    done = true;
    s.sim.DropConnection(raw);
    reader.join();
    ZqxCloseSocket(client);
    Percentiles(state, us);
}
BENCHMARK(BM_TransportBaseline)->UseManualTime()->Iterations(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
