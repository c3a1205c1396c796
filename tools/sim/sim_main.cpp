// zqx-sim: the test trade server as a program, on 127.0.0.1 only.
//
//   zqx-sim [--port N] [--account ACCOUNT=PASSWORD]... [--key-file PATH] [--ignore-stdin]
//           [--seed N] [--step-ms N]
//
// Behind it runs the trading simulator (market/, TRADING.md): every --account gets the default
// funds and trading codes, the prices move one step every --step-ms (default 1000; 0: never)
// along the path that --seed (default 1) fixes.
// Prints "port N" and "key PATH" (the public key, DER) on standard output once it listens, then
// serves until SIGINT or SIGTERM, or until standard input closes (so a parent that dies takes
// it along); --ignore-stdin leaves only the signals.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ZqxPlatform.h"
#include "sim_market.h"
#include "sim_server.h"

namespace {

volatile std::sig_atomic_t g_signalled = 0;
std::atomic<bool> g_stdinClosed{false};

extern "C" void OnSignal(int) {
    g_signalled = 1;
}

const char kUsage[] =
    "usage: zqx-sim [--port N] [--account ACCOUNT=PASSWORD]... [--key-file PATH]"
    " [--ignore-stdin] [--seed N] [--step-ms N]\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "\n"
        "The test trade server: speaks the trade connection from the server side on 127.0.0.1\n"
        "only, with a trading simulator behind it (accounts with funds, contracts on SHFE,\n"
        "CFFEX, CZCE and a stock board, a seeded price path, order matching, notices).\n"
        "\n"
        "  --port N                  listen on port N (default: any free port)\n"
        "  --account ACCOUNT=PW      accept this account (repeatable); it gets default funds\n"
        "  --key-file PATH           where to write the public key, DER (zqx-sim-key.der)\n"
        "  --seed N                  the price path's seed (default 1)\n"
        "  --step-ms N               one price step every N ms (default 1000; 0: never)\n"
        "  --ignore-stdin            keep serving when standard input closes\n"
        "\n"
        "Prints \"port N\" and \"key PATH\" once it listens; serves until SIGINT or SIGTERM, or\n"
        "until standard input closes. Point a trader at it with "
        "AddTradeServer(\"tcp://127.0.0.1:N\")\n"
        "and SetLoginServerKey(the key file's bytes). Wire: tools/sim/PROTOCOL.md; answers and\n"
        "notices: tools/sim/TRADING.md.\n",
        stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long port = 0;
    std::string keyFile = "zqx-sim-key.der";
    bool watchStdin = true;
    unsigned long stepMs = 1000;
    zqxsim::SimMarketConfig market = zqxsim::SimDefaultMarketConfig();
    zqxsim::CSimServer server;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") return Help();
        if (arg == "--port" && hasValue) {
            char* end = nullptr;
            port = std::strtoul(argv[++i], &end, 10);
            if (!end || *end != '\0' || port > 65535) return Usage();
        } else if (arg == "--account" && hasValue) {
            const std::string pair = argv[++i];
            const size_t eq = pair.find('=');
            if (eq == std::string::npos || eq == 0) return Usage();
            zqxsim::SimAccount account;
            account.password = pair.substr(eq + 1);
            server.SetAccount(pair.substr(0, eq), account);
            market.accounts.push_back(
                zqxsim::SimDefaultAccount(pair.substr(0, eq), account.password));
        } else if (arg == "--key-file" && hasValue) {
            keyFile = argv[++i];
        } else if (arg == "--ignore-stdin") {
            watchStdin = false;
        } else if ((arg == "--seed" || arg == "--step-ms") && hasValue) {
            char* end = nullptr;
            const unsigned long long value = std::strtoull(argv[++i], &end, 10);
            if (!end || *end != '\0') return Usage();
            if (arg == "--seed")
                market.seed = value;
            else
                stepMs = static_cast<unsigned long>(value);
        } else {
            return Usage();
        }
    }

    if (server.PublicKeyDer().empty()) {
        std::fprintf(stderr, "zqx-sim: RSA key generation failed\n");
        return 1;
    }
    if (!server.WritePublicKey(keyFile)) {
        std::fprintf(stderr, "zqx-sim: cannot write %s\n", keyFile.c_str());
        return 1;
    }
    zqxsim::CSimMarket engine(market);
    // A changed trading password is the one the next login must give.
    engine.SetPasswordListener([&server](const std::string& account, const std::string& password) {
        zqxsim::SimAccount data;
        data.password = password;
        server.SetAccount(account, data);
    });
    server.SetRequestHandler(engine.Handler());
    const uint16_t bound = server.Start(static_cast<uint16_t>(port));
    if (bound == 0) {
        std::fprintf(stderr, "zqx-sim: cannot listen on 127.0.0.1:%lu\n", port);
        return 1;
    }
    std::printf("port %u\nkey %s\n", static_cast<unsigned>(bound), keyFile.c_str());
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (watchStdin) {
        // Left blocked in its read when a signal ends the program; exit does not wait for it.
        std::thread([] {
            while (std::getchar() != EOF) {
            }
            g_stdinClosed = true;
        }).detach();
    }
    uint32_t lastStep = ZqxGetTickCount();
    while (!g_signalled && !g_stdinClosed) {
        ZqxSleep(stepMs > 0 && stepMs < 50 ? static_cast<uint32_t>(stepMs) : 50);
        if (stepMs > 0 && ZqxGetTickCount() - lastStep >= stepMs) {
            lastStep = ZqxGetTickCount();
            engine.Step(server.Outlet());
        }
    }
    server.Stop();
    server.SetRequestHandler(nullptr);
    return 0;
}
