// What idle traders cost: 500 and 2 000 task threads in one process over 20 s
// (ZQX_IDLE_SECONDS changes it), offline and logged in to zqx-sim (a process of its own),
// against the baseline of 500 threads blocked on an event, and for scale 500 threads that wake
// every 10 ms. CPU is the process's utime+stime from /proc (% of one core, all threads
// together), and the measured threads' own run time from their schedstat (exact where the
// tick-sampled figures round short runs away); wake-ups are their context switches per second
// per thread. Memory is the process's resident set from before the traders were made until
// they are idle, per trader (run one case per process, --benchmark_filter, for figures that
// an earlier case's freed memory does not lower); the stop of all of them is the time from
// the first RequestStop until the last thread is joined. Linux only.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CRavuZaduve.h"
#include "ZqxSync.h"
#include "platform/zqx_socket.h"
#include "platform/zqx_testprocess.h"
#include "support/silent_adapter.h"

namespace {

// The baselines' thread count; the traders' is the benchmark's argument.
constexpr size_t kThreads = 500;
constexpr char kPassword[] = "idle-pw";
// The kernel reports utime and stime in USER_HZ ticks, 100 a second on Linux.
constexpr double kTicksPerSecond = 100.0;

int Seconds() {
    const char* text = std::getenv("ZQX_IDLE_SECONDS");
    const int s = text ? std::atoi(text) : 0;
    return s > 0 ? s : 20;
}

// The calling thread's id, as /proc names it.
int CurrentTid() {
    std::ifstream stat("/proc/thread-self/stat");
    int tid = 0;
    stat >> tid;
    return tid;
}

struct Use {
    double processSeconds = 0;  // utime+stime of the whole process
    double threadSeconds = 0;   // run time of the measured threads
    double switches = 0;        // their context switches
};

// utime+stime of a /proc stat file, in seconds.
double StatSeconds(const std::string& path) {
    std::ifstream stat(path);
    std::string line;
    std::getline(stat, line);
    // Fields after the command, which is in parentheses and may hold blanks.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double seconds = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14 || i == 15) seconds += std::stod(field) / kTicksPerSecond;
    }
    return seconds;
}

// The process's resident set in KB.
double ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    }
    return 0;
}

Use Read(const std::vector<int>& tids) {
    Use use;
    use.processSeconds = StatSeconds("/proc/self/stat");
    for (int tid : tids) {
        const std::string dir = "/proc/self/task/" + std::to_string(tid);
        std::ifstream schedstat(dir + "/schedstat");
        double ns = 0;
        schedstat >> ns;
        use.threadSeconds += ns / 1e9;
        std::ifstream status(dir + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                use.switches += std::stod(line.substr(line.find(':') + 1));
        }
    }
    return use;
}

// Lets the threads sit for the measured time and reports what they used meanwhile.
void MeasureIdle(benchmark::State& state, const std::vector<int>& tids) {
    const int seconds = Seconds();
    for (auto _ : state) {
        // The process's own figure is read closest to the idle time, so the reading of the
        // threads' files (thousands of them) stays out of it.
        Use before = Read(tids);
        before.processSeconds = StatSeconds("/proc/self/stat");
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double processAfter = StatSeconds("/proc/self/stat");
        Use after = Read(tids);
        after.processSeconds = processAfter;
        state.SetIterationTime(took);
        const double n = static_cast<double>(tids.size());
        state.counters["threads"] = n;
        state.counters["cpu_pct_process"] =
            100.0 * (after.processSeconds - before.processSeconds) / took;
        state.counters["cpu_pct_threads"] =
            100.0 * (after.threadSeconds - before.threadSeconds) / took;
        state.counters["wakeups_per_s_each"] = (after.switches - before.switches) / took / n;
    }
}

class IdleTrader : public SilentAdapter {
public:
    IdleTrader() : SilentAdapter(ZQX_PLATFORM_HSF, "10086", 0, nullptr, nullptr) {}
    unsigned Run_NotTask() override {
        tid = CurrentTid();
        return CRavuZaduve::Run_NotTask();
    }
    void OnConnectionStatus(int, int status) override { connected = status == 1; }

    std::atomic<int> tid{0};
    std::atomic<bool> connected{false};
};

// count traders on their task threads; stopped and joined at the end.
class CTraders {
public:
    // port 0: no server, the traders stay offline.
    CTraders(size_t count, uint16_t port, const std::string& key) {
        for (size_t i = 0; i < count; ++i) {
            traders.emplace_back(new IdleTrader);
            IdleTrader& t = *traders.back();
            if (port != 0) {
                t.SetLoginServerKey(reinterpret_cast<const unsigned char*>(key.data()),
                                    static_cast<int>(key.size()));
                t.SetBroker("8888");
                t.AddTradeServer(("127.0.0.1:" + std::to_string(port)).c_str());
            }
            loops.emplace_back([&t] { CRavuZaduve::TaskThread(&t); });
        }
    }
    ~CTraders() { StopAll(); }
    // Stops every thread; the milliseconds until the last one is joined.
    double StopAll() {
        const auto start = std::chrono::steady_clock::now();
        for (auto& t : traders)
            t->RequestStop();
        for (std::thread& l : loops)
            if (l.joinable()) l.join();
        const auto end = std::chrono::steady_clock::now();
        for (auto& t : traders)
            t->Close();
        return std::chrono::duration<double, std::milli>(end - start).count();
    }
    void LogIn() {
        for (auto& t : traders) {
            TaskInfo login;
            std::memset(&login, 0, sizeof(login));
            login.taskType = ZQX_TASK_LOGIN;
            std::strcpy(login.params[0], kPassword);
            t->AddTask(&login);
        }
    }
    // Waits until every thread is running (and, if asked, logged in); false after 60 s.
    bool Ready(bool loggedIn, std::vector<int>* tids) {
        for (int i = 0; i < 6000; ++i) {
            bool all = true;
            for (auto& t : traders)
                all = all && t->tid != 0 && (!loggedIn || t->connected);
            if (all) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        tids->clear();
        for (auto& t : traders) {
            if (t->tid == 0 || (loggedIn && !t->connected)) return false;
            tids->push_back(t->tid);
        }
        // The logins' own work is done before the measured time starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return true;
    }

private:
    std::vector<std::unique_ptr<IdleTrader>> traders;
    std::vector<std::thread> loops;
};

// kThreads plain threads, thread i running wait(i) until told to end and then woken with
// wake(i); measured while they run.
template <typename Wait, typename Wake>
void MeasureThreads(benchmark::State& state, Wait wait, Wake wake) {
    std::atomic<bool> done{false};
    std::vector<std::atomic<int>> tids(kThreads);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            tids[i] = CurrentTid();
            while (!done)
                wait(i);
        });
    }
    std::vector<int> ids;
    for (auto& t : tids) {
        while (t == 0)
            std::this_thread::yield();
        ids.push_back(t);
    }
    MeasureIdle(state, ids);
    done = true;
    for (size_t i = 0; i < kThreads; ++i)
        wake(i);
    for (std::thread& t : threads)
        t.join();
}

void BM_IdleBlockedOnEvent(benchmark::State& state) {
    std::vector<CAutoResetEvent> events(kThreads);
    MeasureThreads(
        state, [&](size_t i) { events[i].Wait(INFINITE); }, [&](size_t i) { events[i].Set(); });
}
BENCHMARK(BM_IdleBlockedOnEvent)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The loop as it used to be: a wait of 10 ms, pass after pass.
void BM_IdleTenMsWaits(benchmark::State& state) {
    std::vector<CAutoResetEvent> events(kThreads);
    MeasureThreads(
        state, [&](size_t i) { events[i].Wait(10); }, [](size_t) {});
}
BENCHMARK(BM_IdleTenMsWaits)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The resident set per trader and the stop of all of them, after the idle time.
void MeasureTraders(benchmark::State& state, CTraders& traders, const std::vector<int>& tids,
                    double residentBefore) {
    MeasureIdle(state, tids);
    const double n = static_cast<double>(tids.size());
    state.counters["rss_kb_each"] = (ResidentKb() - residentBefore) / n;
    state.counters["stop_all_ms"] = traders.StopAll();
}

void BM_IdleTradersOffline(benchmark::State& state) {
    const double before = ResidentKb();
    CTraders traders(static_cast<size_t>(state.range(0)), 0, "");
    std::vector<int> tids;
    if (!traders.Ready(false, &tids)) return state.SkipWithError("task threads did not start");
    MeasureTraders(state, traders, tids, before);
}
BENCHMARK(BM_IdleTradersOffline)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// zqx-sim on a free port with one account, its key read back; stopped at the end.
class CSimProcess {
public:
    CSimProcess() {
        const uint16_t free = FreePort();
        const std::string dir = ZqxTestMakeTempDir("zqx-idle-");
        if (free == 0 || dir.empty()) return;
        const std::string keyFile = dir + "/key.der";
        pid = ZqxTestStartProcess(
            ZQX_SIM_PROGRAM,
            {"--port", std::to_string(free), "--account", std::string("10086=") + kPassword,
             "--key-file", keyFile, "--step-ms", "0"},
            nullptr);
        for (int i = 0; i < 500 && pid > 0 && key.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(keyFile, std::ios::binary);
            key.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The key is written once the server listens.
        if (!key.empty()) port = free;
    }
    ~CSimProcess() {
        if (pid > 0) ZqxTestStopProcess(pid, 5000);
    }
    static uint16_t FreePort() {
        uint16_t p = 0;
        const ZQX_SOCKET s = ZqxListenLoopback(&p, 1);
        if (s == ZQX_INVALID_SOCKET) return 0;
        ZqxCloseSocket(s);
        return p;
    }

    int pid = -1;
    uint16_t port = 0;
    std::string key;
};

void BM_IdleTradersLoggedIn(benchmark::State& state) {
    const size_t count = static_cast<size_t>(state.range(0));
    // A socket and two events each here, a socket each in the server, with room to spare.
    ZqxTestRaiseOpenFileLimit(static_cast<uint32_t>(4 * count + 256));
    CSimProcess sim;
    if (sim.port == 0) return state.SkipWithError("zqx-sim did not start");
    const double before = ResidentKb();
    CTraders traders(count, sim.port, sim.key);
    traders.LogIn();
    std::vector<int> tids;
    if (!traders.Ready(true, &tids)) return state.SkipWithError("not all traders logged in");
    MeasureTraders(state, traders, tids, before);
}
BENCHMARK(BM_IdleTradersLoggedIn)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
