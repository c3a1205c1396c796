// The demo host: what a terminal does with one account. By default it starts the trading
// simulator on loopback, builds the block pool, the reference logger and a trader with the
// sample adapter, runs the trader's task thread, logs in, loads the book, trades, and prints
// the book. Options point it at another server or through a proxy (see --help).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "RavuZaduve.h"
#include "ZqxHostPool.h"
#include "demo_host.h"
#include "demo_options.h"
#include "demo_session.h"
#include "demo_sim.h"
#include "sample_adapter.h"
#include "sample_folder.h"

namespace fs = std::filesystem;

namespace {

// The whole key file; false with the system's reason (or "empty") when there is none to use.
bool ReadKeyFile(const std::string& path, std::vector<unsigned char>* key, std::string* why) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *why = std::strerror(errno);
        return false;
    }
    unsigned char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        key->insert(key->end(), chunk, chunk + n);
    const bool failed = std::ferror(f) != 0;
    const int error = errno;
    std::fclose(f);
    if (failed) {
        *why = std::strerror(error);
        return false;
    }
    if (key->empty()) {
        *why = "the file is empty";
        return false;
    }
    return true;
}

// The account's folder with "stop" below it (sample_folder.h).
bool PrepareAccountFolder(const fs::path& work, const std::string& account, bool fresh) {
    std::error_code ec;
    // The embedded simulator starts a new trading day every run: yesterday's files would
    // only describe orders and positions it never had.
    if (fresh) fs::remove_all(SampleAccountFolder(work, account), ec);
    SampleMakeAccountFolder(work, account, ec);
    return !ec;
}

// One trader's life. What the trader borrows (the pool, the logger, the host options, the
// proxy settings) and the host it tells are declared before it, so they outlive it.
int RunTrader(const DemoOptions& o, const std::string& server,
              const std::vector<unsigned char>& key, const fs::path& logPath, const fs::path& work,
              EBufferPool* pool) {
    auto say = [&](const std::string& text) {
        if (!o.quiet) std::printf("%s\n", text.c_str());
    };
    CZqxLogger logger;
    if (logger.Open(logPath.string().c_str(), ZQLOG_TRUNCATE) != 0) {
        std::fprintf(stderr, "zqx-demo: cannot open the log %s\n", logPath.string().c_str());
        return 1;
    }
    CZqxOptions options;
    std::memset(&options, 0, sizeof(options));
    CZqxProxy proxy = o.proxySettings;
    DemoHost host;
    SampleAdapter trader(ZQX_PLATFORM_HSF, o.account.c_str(), ZQX_CAP_LOCAL_CALC, pool, &logger,
                         &host);
    trader.SetOptions(&options);
    trader.SetBroker("demo-broker");
    trader.SetWorkingPath(work.string().c_str());
    trader.AddTradeServer(("tcp://" + server).c_str());
    if (!trader.SetLoginServerKey(key.data(), static_cast<int>(key.size()))) {
        std::fprintf(stderr, "zqx-demo: the login key is not usable\n");
        trader.Close();
        return 1;
    }
    if (!o.proxy.empty()) trader.SetProxy(&proxy);
    say("[ 0] trader for " + o.account + " at " + server +
        (o.proxy.empty() ? "" : " through the " + DemoProxyText(proxy)) + ", files in " +
        work.string());

    // The host owns the task thread: the library starts none of its own.
    std::thread taskThread(&CRavuZaduve::TaskThread, &trader);
    int rc = DemoSession(o, server, trader, host).Run();

    trader.RequestStop();
    taskThread.join();
    trader.Close();
    if (rc == 0 && trader.SkippedLines() != 0) {
        std::fprintf(stderr, "zqx-demo: the adapter skipped %d unreadable lines\n",
                     trader.SkippedLines());
        rc = 1;
    }
    if (trader.UnknownContractTrades() != 0)
        say("     " + std::to_string(trader.UnknownContractTrades()) +
            " trades of contracts the contract query did not give (kept, no position moved)");
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    DemoOptions o;
    if (const int rc = ParseDemoOptions(argc, argv, &o)) return rc < 0 ? 0 : rc;
    auto say = [&](const std::string& text) {
        if (!o.quiet) std::printf("%s\n", text.c_str());
    };

    std::vector<unsigned char> key;
    DemoSim sim;
    std::string server = o.server;
    if (server.empty()) {
        uint16_t port = sim.Start(o.account, o.password, 200);
        if (port == 0) {
            std::fprintf(stderr, "zqx-demo: cannot start the trading simulator on 127.0.0.1\n");
            return 1;
        }
        server = "127.0.0.1:" + std::to_string(port);
        key = sim.PublicKey();
        say("[ 0] trading simulator on " + server + " (prices move every 200 ms)");
    } else {
        std::string why;
        if (!ReadKeyFile(o.keyFile, &key, &why)) {
            std::fprintf(stderr, "zqx-demo: cannot read the key file %s: %s\n", o.keyFile.c_str(),
                         why.c_str());
            return 1;
        }
    }

    fs::path logPath = fs::absolute(o.log);
    fs::path work = logPath.parent_path() / "zqx-demo-data";
    if (!PrepareAccountFolder(work, o.account, o.server.empty())) {
        std::fprintf(stderr, "zqx-demo: cannot create %s\n", work.string().c_str());
        return 1;
    }

    EBufferPool* pool = ZqxCreatePool();
    if (pool == nullptr) {
        std::fprintf(stderr, "zqx-demo: cannot build the block pool\n");
        return 1;
    }
    // The pool outlives the trader that borrows it.
    int rc = RunTrader(o, server, key, logPath, work, pool);
    ZqxDestroyPool(pool);
    sim.Stop();
    std::printf("%s; log file %s\n", rc == 0 ? "demo finished" : "demo FAILED",
                logPath.string().c_str());
    return rc;
}
