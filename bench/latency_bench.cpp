// What a user feels of the task thread, timed where the bytes arrive: every figure ends when a
// reader blocked in recv gets them, so no server work is in it.
//
// The trader reaches the test trade server through a relay in this process whose reader sits
// in a blocking recv on the trader's connection and marks each arrival before passing it on.
// One loop takes every variant once per round in a shuffled order, each after a random pause of
// 0-10 ms (a host's orders come at random moments; the threads have gone to sleep meanwhile):
// - task: AddTask of the query-account task until its request arrives;
// - bare send: the same request framed and sent by the host thread itself on the trader's
//   socket (one wake-up: the reader's);
// - floor: the same framing and send done by a thread of the benchmark's own that sleeps in a
//   poll on its socket and a bare eventfd and is woken by an eventfd write (two wake-ups: the
//   floor of any design that hands the task to another thread);
// - busy task: AddTask on a trader in the low-latency mode (SetBusyWaitMicros), the task coming
//   within the busy time after the trader's last work;
// - answer: a framed answer written to the trader's socket until the adapter's answer operation
//   runs, against the same bytes written to a reader blocked in recv (answer baseline).
// Reported: p50, p90 and p99 in microseconds of each, and the ratios task/floor, task/bare,
// busy/bare and answer/baseline; the busy trader's CPU while looking and once its time is over.
// ZQX_LATENCY_SAMPLES sets the samples per variant (2 000 by default). Linux only (the floor's
// eventfd, /proc for the CPU figures).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CRavuZaduve.h"
#include "connection/frame_codec.h"
#include "foundation/trader_side.h"
#include "platform/zqx_socket.h"
#include "platform/zqx_testfloor.h"
#include "sim_server.h"
#include "support/silent_adapter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kAccount[] = "10086";
constexpr char kBusyAccount[] = "10087";
constexpr char kPassword[] = "bench-pw";
constexpr uint32_t kBusyMicros = 12000;  // longer than the longest pause
constexpr int kMaxPauseMicros = 10000;

int Samples() {
    const char* text = std::getenv("ZQX_LATENCY_SAMPLES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 2000;
}

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Marks of one kind of arrival, each with its time.
class CArrival {
public:
    void Mark() {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> guard(mutex);
        at = now;
        ++count;
        changed.notify_all();
    }
    // The time of the first mark after `seen` marks, or false after 2 s.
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

// A thread blocked in recv on in that marks every arrival (keep-alive frames aside) and passes
// the bytes on to out, if given; it ends when in reads end of stream.
class CReader {
public:
    CReader(ZQX_SOCKET in, ZQX_SOCKET out) : from(in), to(out), thread([this] { Run(); }) {}
    ~CReader() { thread.join(); }
    CArrival arrivals;

private:
    void Run() {
        unsigned char buffer[8192];
        for (;;) {
            const int n = ZqxRecv(from, buffer, sizeof(buffer));
            if (n <= 0) return;
            const bool keepAlive = n == 3 && buffer[0] == 0 && buffer[1] == 0 && buffer[2] == 0;
            if (!keepAlive) arrivals.Mark();
            if (to != ZQX_INVALID_SOCKET && ZqxSend(to, buffer, n) != n) return;
        }
    }
    ZQX_SOCKET from;
    ZQX_SOCKET to;
    std::thread thread;
};

// A loopback TCP connection made in this process: the client end and the accepted end.
struct CPair {
    ZQX_SOCKET client = ZQX_INVALID_SOCKET;
    ZQX_SOCKET server = ZQX_INVALID_SOCKET;
    bool Open() {
        uint16_t port = 0;
        const ZQX_SOCKET listener = ZqxListenLoopback(&port, 1);
        if (listener == ZQX_INVALID_SOCKET) return false;
        client = ZqxTcpSocket();
        const bool ok = ZqxConnectIPv4(client, ZqxInetAddr("127.0.0.1"), port) == 0 &&
                        (server = ZqxAccept(listener, 2000)) != ZQX_INVALID_SOCKET;
        ZqxCloseSocket(listener);
        ZqxSetNoDelay(client, 1);
        ZqxSetNoDelay(server, 1);
        return ok;
    }
    void Close() {
        ZqxCloseSocket(client);
        ZqxCloseSocket(server);
    }
};

// The relay between one trader and the server: the trader's requests are marked on arrival.
class CRelay {
public:
    // The port the trader connects to, 0 on failure.
    uint16_t Start(uint16_t upstreamPort) {
        uint16_t port = 0;
        listener = ZqxListenLoopback(&port, 1);
        if (listener == ZQX_INVALID_SOCKET) return 0;
        acceptor = std::thread([this, upstreamPort] {
            trader = ZqxAccept(listener, 5000);
            if (trader == ZQX_INVALID_SOCKET) return;
            server = ZqxTcpSocket();
            if (ZqxConnectIPv4(server, ZqxInetAddr("127.0.0.1"), upstreamPort) != 0) return;
            ZqxSetNoDelay(trader, 1);
            ZqxSetNoDelay(server, 1);
            up.reset(new CReader(trader, server));
            down.reset(new CReader(server, trader));
        });
        return port;
    }
    // After the trader and the server closed their ends.
    ~CRelay() {
        if (acceptor.joinable()) acceptor.join();
        if (trader != ZQX_INVALID_SOCKET) ZqxShutdownSend(trader);
        if (server != ZQX_INVALID_SOCKET) ZqxShutdownSend(server);
        up.reset();
        down.reset();
        ZqxCloseSocket(trader);
        ZqxCloseSocket(server);
        ZqxCloseSocket(listener);
    }
    CArrival& Requests() { return up->arrivals; }
    // The trader's end of the relay, for writing answers to the trader directly.
    ZQX_SOCKET TraderSide() const { return trader; }

private:
    ZQX_SOCKET listener = ZQX_INVALID_SOCKET;
    ZQX_SOCKET trader = ZQX_INVALID_SOCKET;
    ZQX_SOCKET server = ZQX_INVALID_SOCKET;
    std::thread acceptor;
    std::unique_ptr<CReader> up;
    std::unique_ptr<CReader> down;
};

// The figures of the busy trader's thread from /proc.
int CurrentTid() {
    std::ifstream stat("/proc/thread-self/stat");
    int tid = 0;
    stat >> tid;
    return tid;
}

double ThreadCpuSeconds(int tid) {
    std::ifstream schedstat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    double ns = 0;
    schedstat >> ns;
    return ns / 1e9;
}

class BenchTrader : public SilentAdapter {
public:
    explicit BenchTrader(const char* account)
        : SilentAdapter(ZQX_PLATFORM_HSF, account, 0, nullptr, nullptr) {
        Side()->loginTimeoutMs = 2000;
    }
    unsigned Run_NotTask() override {
        tid = CurrentTid();
        return CRavuZaduve::Run_NotTask();
    }
    void QueryAccountResult(TaskInfo*, const char*) override { answers.Mark(); }
    void OnConnectionStatus(int, int status) override { connected = status == 1; }

    // The query-account request line, as the task sends it.
    int Line(char* line, size_t size) {
        return std::snprintf(line, size, "R|%s|%d|6012|||%s|%s|", macAddr, GetRequestNo(),
                             accountInfo.AccountID, password);
    }
    // The request framed and sent on sock (the trader's own socket by default) from the
    // calling thread: the wire without the queue and the task thread.
    bool BareSend(ZQX_SOCKET sock = ZQX_INVALID_SOCKET) {
        char line[128];
        const int n = Line(line, sizeof(line));
        unsigned char work[zqx::kFrameMax];
        unsigned char frame[zqx::kFrameMax];
        return SendFrame(sock == ZQX_INVALID_SOCKET ? socket : sock, &desKey, work, frame,
                         reinterpret_cast<unsigned char*>(line), static_cast<unsigned>(n)) == 1;
    }
    // A framed answer to the query-account task (request number 0), in the trader's key.
    std::vector<unsigned char> AnswerFrame() {
        const char text[] = "A|6012|0|0|";
        unsigned char work[zqx::kFrameMax];
        unsigned char frame[zqx::kFrameMax];
        const uint32_t n =
            zqx::EncodeFrame(&desKey, work, frame, reinterpret_cast<const unsigned char*>(text),
                             static_cast<uint32_t>(std::strlen(text)));
        return std::vector<unsigned char>(frame, frame + n);
    }

    CArrival answers;
    std::atomic<bool> connected{false};
    std::atomic<int> tid{0};
};

// A trader logged in through its own relay, on its own task thread.
struct CLoggedIn {
    BenchTrader trader;
    CRelay relay;
    std::thread loop;
    bool ok = false;

    CLoggedIn(zqxsim::CSimServer& sim, const char* account, uint32_t busyMicros) : trader(account) {
        const uint16_t port = relay.Start(sim.Port());
        if (port == 0) return;
        const std::vector<unsigned char> der = sim.PublicKeyDer();
        trader.SetLoginServerKey(der.data(), static_cast<int>(der.size()));
        trader.SetBroker("8888");
        trader.AddTradeServer(("127.0.0.1:" + std::to_string(port)).c_str());
        trader.SetBusyWaitMicros(busyMicros);
        loop = std::thread([this] { CRavuZaduve::TaskThread(&trader); });
        TaskInfo login;
        std::memset(&login, 0, sizeof(login));
        login.taskType = ZQX_TASK_LOGIN;
        std::strcpy(login.params[0], kPassword);
        trader.AddTask(&login);
        for (int i = 0; i < 300 && !trader.connected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ok = trader.connected && trader.tid != 0;
    }
    ~CLoggedIn() {
        trader.RequestStop();
        if (loop.joinable()) loop.join();
        trader.Close();
    }
};

// The floor: a thread asleep in a poll on its socket and a bare eventfd; woken, it frames and
// sends the request as the bare send does, then takes the wake-up's signal.
class CFloor {
public:
    CFloor(BenchTrader& framer) : trader(framer) {}
    bool Start() {
        wake = ZqxTestBareWakeCreate();
        if (wake < 0 || !pair.Open()) return false;
        reader.reset(new CReader(pair.server, ZQX_INVALID_SOCKET));
        thread = std::thread([this] {
            while (ZqxTestBareWait(pair.client, wake) == 2 && !done) {
                trader.BareSend(pair.client);
                ZqxTestBareWakeDrain(wake);
            }
        });
        return true;
    }
    ~CFloor() {
        done = true;
        if (wake >= 0) ZqxTestBareWakeSignal(wake);
        if (thread.joinable()) thread.join();
        ZqxShutdownSend(pair.client);
        reader.reset();
        pair.Close();
        ZqxTestBareWakeClose(wake);
    }
    void Signal() { ZqxTestBareWakeSignal(wake); }
    CArrival& Arrivals() { return reader->arrivals; }

private:
    BenchTrader& trader;
    int wake = -1;
    CPair pair;
    std::unique_ptr<CReader> reader;
    std::atomic<bool> done{false};
    std::thread thread;
};

struct Figures {
    double p50 = 0, p90 = 0, p99 = 0;
};

Figures Of(std::vector<double> us) {
    Figures f;
    if (us.empty()) return f;
    std::sort(us.begin(), us.end());
    auto at = [&](size_t per) { return us[std::min(us.size() - 1, us.size() * per / 100)]; };
    f.p50 = at(50);
    f.p90 = at(90);
    f.p99 = at(99);
    return f;
}

enum Variant { kTask, kBare, kFloor, kBusy, kAnswer, kAnswerBase, kVariants };
const char* const kNames[kVariants] = {"task",      "bare_send", "floor",
                                       "busy_task", "answer",    "answer_base"};

void BM_WireLatency(benchmark::State& state) {
    zqxsim::CSimServer sim;
    if (sim.Start() == 0) return state.SkipWithError("no server");
    for (const char* account : {kAccount, kBusyAccount}) {
        zqxsim::SimAccount a;
        a.password = kPassword;
        sim.SetAccount(account, a);
    }
    sim.SetRequestHandler([](const zqxsim::SimRequest& r, zqxsim::SimOutlet& out) {
        out.Send(r.connection, {"A|6012|" + std::to_string(r.requestNo) + "|0|"});
    });
    CLoggedIn plain(sim, kAccount, 0);
    CLoggedIn busy(sim, kBusyAccount, kBusyMicros);
    if (!plain.ok || !busy.ok) return state.SkipWithError("no logged-in traders");
    CFloor floor(plain.trader);
    CPair answerBase;
    if (!floor.Start() || !answerBase.Open()) return state.SkipWithError("no floor");
    std::unique_ptr<CReader> answerReader(new CReader(answerBase.server, ZQX_INVALID_SOCKET));
    const std::vector<unsigned char> answer = plain.trader.AnswerFrame();

    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    task.taskType = ZQX_TASK_QUERY_ACCOUNT;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pause(0, kMaxPauseMicros);
    auto Pause = [&] { std::this_thread::sleep_for(std::chrono::microseconds(pause(rng))); };

    // One request until it arrives (and, for the traders, until its answer is handled, so the
    // next sample finds the trader asleep or looking, with nothing pending).
    auto Request = [&](CLoggedIn& t, CArrival& arrivals, auto send, double* us) {
        const uint64_t seen = arrivals.Count();
        const uint64_t answered = t.trader.answers.Count();
        const Clock::time_point start = Clock::now();
        if (!send()) return false;
        Clock::time_point arrived;
        if (!arrivals.Wait(seen, &arrived)) return false;
        *us = Micros(arrived - start);
        Clock::time_point ignored;
        return t.trader.answers.Wait(answered, &ignored);
    };
    auto Write = [&](ZQX_SOCKET sock, CArrival& arrivals, double* us) {
        const uint64_t seen = arrivals.Count();
        const Clock::time_point start = Clock::now();
        if (ZqxSend(sock, answer.data(), static_cast<int>(answer.size())) !=
            static_cast<int>(answer.size()))
            return false;
        Clock::time_point arrived;
        if (!arrivals.Wait(seen, &arrived)) return false;
        *us = Micros(arrived - start);
        return true;
    };

    const int samples = Samples();
    std::vector<double> us[kVariants];
    double busyCpu = 0;
    double busyWall = 0;
    std::vector<int> order = {kTask, kBare, kFloor, kBusy, kAnswer, kAnswerBase};
    for (auto _ : state) {
        for (int round = 0; round < samples; ++round) {
            std::shuffle(order.begin(), order.end(), rng);
            for (int v : order) {
                double took = 0;
                bool ok = true;
                switch (v) {
                    case kTask:
                        Pause();
                        ok = Request(
                            plain, plain.relay.Requests(),
                            [&] { return plain.trader.AddTask(&task), true; }, &took);
                        break;
                    case kBare:
                        Pause();
                        ok = Request(
                            plain, plain.relay.Requests(), [&] { return plain.trader.BareSend(); },
                            &took);
                        break;
                    case kFloor: {
                        Pause();
                        CArrival& arrivals = floor.Arrivals();
                        const uint64_t seen = arrivals.Count();
                        const Clock::time_point start = Clock::now();
                        floor.Signal();
                        Clock::time_point arrived;
                        ok = arrivals.Wait(seen, &arrived);
                        took = Micros(arrived - start);
                        break;
                    }
                    case kBusy: {
                        // Its last work: a request and its answer; the order then comes within
                        // the busy time.
                        double ignored = 0;
                        ok = Request(
                            busy, busy.relay.Requests(),
                            [&] { return busy.trader.AddTask(&task), true; }, &ignored);
                        const double cpu = ThreadCpuSeconds(busy.trader.tid);
                        const Clock::time_point from = Clock::now();
                        Pause();
                        ok = ok && Request(
                                       busy, busy.relay.Requests(),
                                       [&] { return busy.trader.AddTask(&task), true; }, &took);
                        // Its look after this work ends before the next sample.
                        std::this_thread::sleep_for(std::chrono::microseconds(kBusyMicros + 1000));
                        busyCpu += ThreadCpuSeconds(busy.trader.tid) - cpu;
                        busyWall += std::chrono::duration<double>(Clock::now() - from).count();
                        break;
                    }
                    case kAnswer:
                        Pause();
                        ok = Write(plain.relay.TraderSide(), plain.trader.answers, &took);
                        break;
                    default:
                        Pause();
                        ok = Write(answerBase.client, answerReader->arrivals, &took);
                        break;
                }
                if (!ok) return state.SkipWithError(kNames[v]);
                us[v].push_back(took);
            }
        }
        state.SetIterationTime(1);
    }
    // Once its time is over, the busy trader costs nothing.
    const double idleFrom = ThreadCpuSeconds(busy.trader.tid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double idleCpu = ThreadCpuSeconds(busy.trader.tid) - idleFrom;

    Figures f[kVariants];
    std::printf("\n%-12s %10s %10s %10s   (us, %d samples each)\n", "variant", "p50", "p90", "p99",
                samples);
    for (int v = 0; v < kVariants; ++v) {
        f[v] = Of(us[v]);
        std::printf("%-12s %10.1f %10.1f %10.1f\n", kNames[v], f[v].p50, f[v].p90, f[v].p99);
        state.counters[std::string(kNames[v]) + "_p50"] = f[v].p50;
        state.counters[std::string(kNames[v]) + "_p99"] = f[v].p99;
    }
    auto Ratio = [&](const char* name, Variant a, Variant b) {
        const double p50 = f[a].p50 / f[b].p50;
        const double p99 = f[a].p99 / f[b].p99;
        std::printf("%-22s p50 %.2fx  p99 %.2fx\n", name, p50, p99);
        state.counters[std::string(name) + "_p50x"] = p50;
        state.counters[std::string(name) + "_p99x"] = p99;
    };
    Ratio("task/floor", kTask, kFloor);
    Ratio("task/bare", kTask, kBare);
    Ratio("floor/bare", kFloor, kBare);
    Ratio("busy/bare", kBusy, kBare);
    Ratio("answer/base", kAnswer, kAnswerBase);
    const double looking = busyWall > 0 ? 100.0 * busyCpu / busyWall : 0;
    std::printf("busy trader: %.1f %% of a core while looking, %.3f %% in the second after\n",
                looking, 100.0 * idleCpu);
    state.counters["busy_cpu_pct"] = looking;
    state.counters["busy_after_cpu_pct"] = 100.0 * idleCpu;
    ZqxShutdownSend(answerBase.client);
    answerReader.reset();
    answerBase.Close();
}
BENCHMARK(BM_WireLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
