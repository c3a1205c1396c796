// How soon a trader's task thread ends after a stop request: idle and logged in (through
// RequestStop and through an adapter's direct store to stopRequested), and in the middle of a
// login that waits for its answer, and in the middle of a connect that gets no answer (a server
// whose backlog is full and who never accepts). The baseline is the floor of any such hand-over: a
// thread blocked on an event, from the Set until its join returns. p50 and p99 in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CRavuZaduve.h"
#include "ZqxSync.h"
#include "latency_stats.h"
#include "sim_key.h"
#include "sim_server.h"
#include "support/silent_adapter.h"
#include "support/unanswering_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kAccount[] = "10086";
constexpr char kPassword[] = "stop-pw";

class StopTrader : public SilentAdapter {
public:
    StopTrader() : SilentAdapter(ZQX_PLATFORM_HSF, kAccount, 0, nullptr, nullptr) {}
    void OnConnectionStatus(int, int status) override { connected = status == 1; }
    void StoreStop() { stopRequested = 1; }

    std::atomic<bool> connected{false};
};

enum class How { kRequestStop, kDirectStore };

using zqxbench::Micros;
using zqxbench::Percentiles;
using zqxbench::Took;

void BM_StopBaseline(benchmark::State& state) {
    std::vector<double> us;
    for (auto _ : state) {
        CAutoResetEvent event;
        std::thread waiter([&] { event.Wait(INFINITE); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const Clock::time_point start = Clock::now();
        event.Set();
        waiter.join();
        Took(state, us, Micros(Clock::now() - start));
    }
    Percentiles(state, us);
}
BENCHMARK(BM_StopBaseline)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

// A server, and a trader whose task thread is started afresh for every stop.
struct StopSetup {
    zqxsim::CSimServer sim;
    bool ok = false;

    StopSetup() {
        if (sim.Start() == 0) return;
        zqxsim::SimAccount account;
        account.password = kPassword;
        sim.SetAccount(kAccount, account);
        ok = true;
    }
    void Configure(StopTrader& trader) {
        const std::vector<unsigned char> der = sim.PublicKeyDer();
        trader.SetLoginServerKey(der.data(), static_cast<int>(der.size()));
        trader.SetBroker("8888");
        trader.AddTradeServer(("127.0.0.1:" + std::to_string(sim.Port())).c_str());
    }
};

void QueueLogin(StopTrader& trader) {
    TaskInfo login;
    std::memset(&login, 0, sizeof(login));
    login.taskType = ZQX_TASK_LOGIN;
    std::strcpy(login.params[0], kPassword);
    trader.AddTask(&login);
}

// Stops the thread and waits for it; the time from the request to the end of the join.
double TimeStop(StopTrader& trader, std::thread& loop, How how) {
    const Clock::time_point start = Clock::now();
    if (how == How::kRequestStop) {
        trader.RequestStop();
    } else {
        trader.StoreStop();
    }
    loop.join();
    return Micros(Clock::now() - start);
}

void BM_StopIdle(benchmark::State& state, How how) {
    StopSetup setup;
    if (!setup.ok) return state.SkipWithError("no server");
    std::vector<double> us;
    for (auto _ : state) {
        StopTrader trader;
        setup.Configure(trader);
        std::thread loop([&] { CRavuZaduve::TaskThread(&trader); });
        QueueLogin(trader);
        for (int i = 0; i < 300 && !trader.connected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!trader.connected) {
            trader.RequestStop();
            loop.join();
            return state.SkipWithError("no login");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // asleep until keep-alive
        Took(state, us, TimeStop(trader, loop, how));
        trader.Close();
    }
    Percentiles(state, us);
}
BENCHMARK_CAPTURE(BM_StopIdle, RequestStop, How::kRequestStop)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StopIdle, DirectStore, How::kDirectStore)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond);

void BM_StopInLogin(benchmark::State& state) {
    StopSetup setup;
    if (!setup.ok) return state.SkipWithError("no server");
    // The server holds the answer back far longer than any stop takes.
    setup.sim.SetSlowAnswerDelay(60000);
    setup.sim.SetFault(zqxsim::SimFault::kSlowLoginAnswer);
    std::vector<double> us;
    size_t lines = 0;
    for (auto _ : state) {
        StopTrader trader;
        setup.Configure(trader);
        std::thread loop([&] { CRavuZaduve::TaskThread(&trader); });
        QueueLogin(trader);
        // The login request is at the server: the login waits for its answer.
        if (!setup.sim.WaitForLines(++lines, 3000)) {
            trader.RequestStop();
            loop.join();
            return state.SkipWithError("no login request");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Took(state, us, TimeStop(trader, loop, How::kRequestStop));
    }
    Percentiles(state, us);
    setup.sim.Stop();
}
BENCHMARK(BM_StopInLogin)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_StopInConnect(benchmark::State& state) {
    UnansweringServer nobody;
    if (!nobody.Hangs()) return state.SkipWithError("connects to a full backlog are refused");
    const std::shared_ptr<zqxsim::CSimKey> key = zqxsim::CSimKey::Generate();
    if (!key) return state.SkipWithError("no key");
    const std::vector<unsigned char> der = key->PublicDer();
    std::vector<double> us;
    for (auto _ : state) {
        StopTrader trader;
        trader.SetLoginServerKey(der.data(), static_cast<int>(der.size()));
        trader.AddTradeServer(("127.0.0.1:" + std::to_string(nobody.port)).c_str());
        std::thread loop([&] { CRavuZaduve::TaskThread(&trader); });
        QueueLogin(trader);
        // The connect is under way, waiting for an answer that never comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Took(state, us, TimeStop(trader, loop, How::kRequestStop));
    }
    Percentiles(state, us);
}
BENCHMARK(BM_StopInConnect)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace
