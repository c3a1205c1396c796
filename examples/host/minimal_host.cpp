// A complete, minimal host: one account, logged in through the sample adapter, its funds and
// book printed, then a clean stop. It uses only what the installed library offers and shows
// what a host provides: the block pool, the logger, the account folders, the server key, the
// capability bits and the task thread.
//
//   zqx-minimal-host HOST:PORT KEY.der ACCOUNT PASSWORD [WORKDIR]
//
// Try it against the test trade server of the tools package:
//   zqx-sim --account 8800123=pw --key-file key.der &     (prints "port N")
//   zqx-minimal-host 127.0.0.1:N key.der 8800123 pw
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RavuZaduve.h"
#include "sample_adapter.h"

namespace {

// The few things the sample adapter tells its host, kept for the main thread to wait on.
class Host : public SampleHost {
public:
    void OnResult(SampleTopic topic, const CZqxError& error, const void*, int id,
                  int last) override {
        if (!last || id == 0) return;  // list records are in the book; id 0: the adapter's own
        std::lock_guard<std::mutex> lock(mutex);
        results.push_back({topic, id, error.ErrorCode, error.ErrorMsg});
        changed.notify_all();
    }
    void OnConnection(bool up) override {
        std::lock_guard<std::mutex> lock(mutex);
        connected = up;
        changed.notify_all();
    }
    void OnBookLoaded() override {
        std::lock_guard<std::mutex> lock(mutex);
        bookLoaded = true;
        changed.notify_all();
    }
    // Comes with the trader's queryLock held: never wait here.
    void OnBookChanged(SampleBookPart) override {}
    void OnProblem(const CZqxError& error) override {
        std::fprintf(stderr, "problem %d: %s\n", error.ErrorCode, error.ErrorMsg);
    }

    struct Result {
        SampleTopic topic;
        int id;
        int32_t code;
        std::string message;  // GBK
    };
    bool WaitResult(int id, Result* out) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kWait, [&] {
            for (const Result& r : results)
                if (r.id == id) return *out = r, true;
            return false;
        });
    }
    bool WaitBookLoaded() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kWait, [&] { return bookLoaded; });
    }

private:
    static constexpr std::chrono::seconds kWait{15};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Result> results;
    bool connected = false;
    bool bookLoaded = false;
};

// Logs in, waits for the book and prints it; 0 on success. Tasks come from the builders of
// ZqxTaskBuilders.h: the trader's account, the type, the host's requestID and the fields by name.
int Session(SampleAdapter& trader, Host& host, const char* password) {
    TaskInfo login = ZqxLoginTask(trader, 1, password);
    trader.AddTask(&login);
    Host::Result r;
    if (!host.WaitResult(login.requestID, &r)) return std::fprintf(stderr, "no login answer\n"), 1;
    if (r.code != 0) {
        std::fprintf(stderr, "login failed: %d %s (see the log)\n", r.code, r.message.c_str());
        return 1;
    }
    // The adapter queries the book after every login and calls LoginCompleted at the end.
    if (!host.WaitBookLoaded()) return std::fprintf(stderr, "the book did not load\n"), 1;
    std::printf("logged in; trading day %d; %u contracts, %u positions, %u orders, %u trades\n",
                trader.GetTradeDate(), trader.GetContractList(nullptr, 0),
                trader.GetPositionList(nullptr, 0), trader.GetOrderList(nullptr, 0),
                trader.GetTradeList(nullptr, 0));

    TaskInfo account = ZqxQueryAccountTask(trader, 2);
    trader.AddTask(&account);
    if (!host.WaitResult(account.requestID, &r) || r.code != 0)
        return std::fprintf(stderr, "the account query failed\n"), 1;
    CZqxAccountSummary funds;
    trader.GetAccountSummary(&funds);
    std::printf("balance %.2f, margin %.2f\n", funds.Balance, funds.Margin);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr,
                     "usage: zqx-minimal-host HOST:PORT KEY.der ACCOUNT PASSWORD [WORKDIR]\n");
        return 2;
    }
    const std::string server = argv[1];
    const char* account = argv[3];
    const char* password = argv[4];
    const std::filesystem::path work = argc == 6 ? argv[5] : ".";

    // Compiled against one version, running with the library actually loaded.
    int major = 0;
    std::printf("library %s (built against %s)\n", ZqxGetVersion(&major, nullptr, nullptr),
                ZQX_VERSION_TEXT);
    if (major != ZQX_VERSION_MAJOR) return std::fprintf(stderr, "wrong library version\n"), 1;

    std::ifstream keyFile(argv[2], std::ios::binary);
    const std::vector<unsigned char> key((std::istreambuf_iterator<char>(keyFile)),
                                         std::istreambuf_iterator<char>());

    // The library creates no folders: the account's folder "<work>/hsf_<account>" (platform
    // name, account) and its "stop" folder are the host's.
    std::error_code ec;
    std::filesystem::create_directories(work / ("hsf_" + std::string(account)) / "stop", ec);
    if (ec) return std::fprintf(stderr, "cannot create the account folder\n"), 1;

    // One pool and one logger for all traders of the process; both outlive the traders.
    EBufferPool* pool = ZqxCreatePool();
    if (!pool) return std::fprintf(stderr, "cannot build the block pool\n"), 1;
    int rc = 1;
    {
        // Binds to the logger library installed beside RavuZaduve (else the one the system's
        // search finds); without it the trader runs and logs nothing (the places it looked
        // are on standard error). ZQLOG_APPEND keeps the earlier runs' lines.
        CZqxLogger logger;
        logger.Open((work / "host.log").string().c_str(), ZQLOG_APPEND);
        CZqxOptions options;
        std::memset(&options, 0, sizeof(options));
        Host host;
        // ZQX_CAP_LOCAL_CALC: the back end gives trade parameters, margin rates and position
        // details, so the book recomputes positions and funds from the notices by itself.
        SampleAdapter trader(ZQX_PLATFORM_HSF, account, ZQX_CAP_LOCAL_CALC, pool, &logger, &host);
        trader.SetOptions(&options);
        trader.SetWorkingPath(work.string().c_str());
        trader.AddTradeServer(("tcp://" + server).c_str());
        if (!trader.SetLoginServerKey(key.data(), static_cast<int>(key.size()))) {
            std::fprintf(stderr, "the server key %s is not usable\n", argv[2]);
        } else {
            // The host starts the task thread; the library starts none of its own.
            std::thread taskThread(&CRavuZaduve::TaskThread, &trader);
            rc = Session(trader, host, password);
            trader.RequestStop();
            taskThread.join();
        }
        trader.Close();
    }
    ZqxDestroyPool(pool);
    std::printf("%s\n", rc == 0 ? "host finished" : "host FAILED");
    return rc;
}
