// zqx-sim: the test trade server as a program, on 127.0.0.1 only (see kHelp and PROTOCOL.md).
//
// Behind it runs the trading simulator (market/, TRADING.md): every --account gets the default
// funds and trading codes, the prices move one step every --step-ms along the path that --seed
// fixes. It serves until SIGINT or SIGTERM; standard input is not read, so a script may start
// it in the background. What connections do goes to standard error, one line each.
#include <getopt.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ZqxPlatform.h"
#include "platform/zqx_socket.h"
#include "sim_faults.h"
#include "sim_market.h"
#include "sim_server.h"
#include "zqx_cli.h"

namespace {

const char kTool[] = "zqx-sim";

// Set by the signal handler and polled by the loop in main; volatile sig_atomic_t is a type a
// handler may store to.
volatile std::sig_atomic_t g_signalled = 0;

// Only raises the flag, because stopping the server needs calls that are not allowed inside a
// signal handler. The loop in main notices it after its current sleep.
extern "C" void OnSignal(int) {
    g_signalled = 1;
}

// The ranges and defaults in this text are typed by hand. They repeat the initial values in
// Options and the limits in ParseOptions, so change them together.
const char kHelp[] =
    "usage: zqx-sim [--port N] [--account ACCOUNT=PASSWORD]... [--key-file PATH] [--seed N]\n"
    "               [--step-ms N] [--quiet] [--fault NAME] [--fault-connections N]\n"
    "               [--slow-answer-ms N] [--split-sends N[:MS]] [--on-request CODE=ACTION]...\n"
    "\n"
    "The test trade server: speaks the trade connection from the server side on 127.0.0.1\n"
    "only, with a trading simulator behind it (accounts with funds, contracts on SHFE,\n"
    "CFFEX, CZCE and a stock board, a seeded price path, order matching, notices).\n"
    "\n"
    "  --port N                  listen on port N (default 0: any free port)\n"
    "  --account ACCOUNT=PW      accept this account (repeatable); it gets default funds\n"
    "  --key-file PATH           where to write the public key, DER (zqx-sim-key.der)\n"
    "  --seed N                  the price path's seed (default 1)\n"
    "  --step-ms N               one price step every N ms, 0 to 86400000 (default 1000;\n"
    "                            0: the prices never move)\n"
    "  --quiet                   do not log connections, logins and drops on standard error\n"
    "  --help, --version\n"
    "\n"
    "Scripted faults, for trying an adapter against a server that misbehaves:\n"
    "  --fault NAME              what connections do differently during the handshake:\n"
    "                            close-on-accept, close-after-opening, close-after-ack,\n"
    "                            close-after-login (drop before the login answer),\n"
    "                            reset-on-accept, reset-after-opening, reset-after-ack,\n"
    "                            reset-after-login (the same steps with a reset),\n"
    "                            silent-ack (silence: no acknowledgement), wrong-ack, long-ack,\n"
    "                            compressed-ack (valid), undecodable-ack,\n"
    "                            undecodable-login-answer (garbage), slow-login-answer, none\n"
    "  --fault-connections N     only the next N connections get the fault (default: all)\n"
    "  --slow-answer-ms N        the delay of slow-login-answer, 0 to 600000 (default 2000)\n"
    "  --split-sends N[:MS]      send every frame in pieces of N bytes, MS ms apart (default 1)\n"
    "  --on-request CODE=ACTION  after the login, a request of CODE (a number, or any) gets\n"
    "                            ACTION instead of its answer: drop (the server closes the\n"
    "                            connection), reset (closes it with a reset), silence (no\n"
    "                            answer), garbage (a frame that does not decode), illegal (a\n"
    "                            frame header above 4096 bytes); repeatable, a code's own\n"
    "                            ACTION before the one for any\n"
    "\n"
    "Prints \"port N\" and \"key PATH\" once it listens, then serves until SIGINT or SIGTERM\n"
    "(standard input is not read: `zqx-sim ... &` works). Point a trader at it with\n"
    "AddTradeServer(\"tcp://127.0.0.1:N\") and SetLoginServerKey(the key file's bytes). Wire:\n"
    "PROTOCOL.md; answers and notices: TRADING.md (both with the documentation).\n";

// The initial values are what holds for an option that is not given; ParseOptions overwrites only
// what the command line names.
struct Options {
    zqxsim::SimFault fault = zqxsim::SimFault::kNone;
    // -1 stands for no limit given. --fault-connections accepts 1 and up, so the command line
    // cannot produce it.
    int faultConnections = -1;
    uint32_t slowAnswerMs = 2000;
    // 0 means --split-sends was not given; the option itself starts at 1.
    uint32_t splitChunk = 0;
    uint32_t splitPauseMs = 1;
    std::vector<zqxsim::SimRequestFault> requestFaults;
    uint16_t port = 0;
    std::string keyFile = "zqx-sim-key.der";
    uint32_t stepMs = 1000;
    bool quiet = false;
    // Filled in two stages: --seed changes it during parsing, and main adds the accounts before
    // the engine is built from it.
    zqxsim::SimMarketConfig market = zqxsim::SimDefaultMarketConfig();
    std::vector<std::pair<std::string, std::string>> accounts;
};

// 0: go on; otherwise the exit status (help, version, a bad command line).
int ParseOptions(int argc, char** argv, Options* o) {
    // The values from 1000 up lie above every character code, so they cannot collide with 'h' or
    // with the ':' and '?' that getopt_long returns for errors. The letters of kPort, kAccount and
    // kKeyFile are mere identifiers: the short option string holds only h, so -p is refused.
    enum {
        kPort = 'p',
        kAccount = 'a',
        kKeyFile = 'k',
        kSeed = 1000,
        kStepMs,
        kQuiet,
        kIgnoreStdin,
        kFault,
        kFaultConnections,
        kSlowAnswerMs,
        kSplitSends,
        kOnRequest,
        kVersion,
        kHelpOpt = 'h'
    };
    static const option kLong[] = {
        {"port", required_argument, nullptr, kPort},
        {"account", required_argument, nullptr, kAccount},
        {"key-file", required_argument, nullptr, kKeyFile},
        {"seed", required_argument, nullptr, kSeed},
        {"step-ms", required_argument, nullptr, kStepMs},
        {"quiet", no_argument, nullptr, kQuiet},
        // Standard input is no longer watched; old scripts pass this.
        {"ignore-stdin", no_argument, nullptr, kIgnoreStdin},
        {"fault", required_argument, nullptr, kFault},
        {"fault-connections", required_argument, nullptr, kFaultConnections},
        {"slow-answer-ms", required_argument, nullptr, kSlowAnswerMs},
        {"split-sends", required_argument, nullptr, kSplitSends},
        {"on-request", required_argument, nullptr, kOnRequest},
        {"version", no_argument, nullptr, kVersion},
        {"help", no_argument, nullptr, kHelpOpt},
        {nullptr, 0, nullptr, 0}};
    // Keeps getopt_long from printing its own messages; the default case below words the problem
    // instead.
    opterr = 0;
    std::string why;
    long long n = 0;
    // The leading colon makes a missing argument come back as ':' rather than '?', so the default
    // case can pass on which of the two went wrong.
    for (int c; (c = getopt_long(argc, argv, ":h", kLong, nullptr)) != -1;) {
        switch (c) {
            case kPort:
                // Numbers are read into the wide n and checked against a range that fits the
                // target field, so the casts here and in the cases below lose nothing.
                if (!zqxcli::ParseInteger("--port", optarg, 0, 65535, &n, &why))
                    return zqxcli::BadUsage(kTool, why);
                o->port = static_cast<uint16_t>(n);
                break;
            case kAccount: {
                // Splits at the first '=', so a password may contain more of them: "a=b=c" is
                // account "a" with password "b=c". An empty account name is refused, an empty
                // password is not.
                const char* eq = std::strchr(optarg, '=');
                if (!eq || eq == optarg)
                    return zqxcli::BadUsage(
                        kTool,
                        std::string("--account takes ACCOUNT=PASSWORD, not \"") + optarg + "\"");
                o->accounts.emplace_back(std::string(optarg, static_cast<size_t>(eq - optarg)),
                                         std::string(eq + 1));
                break;
            }
            case kKeyFile:
                o->keyFile = optarg;
                break;
            case kSeed:
                // The upper limit is that of the signed n, so half of the range of the unsigned
                // seed can be reached.
                if (!zqxcli::ParseInteger("--seed", optarg, 0, INT64_MAX, &n, &why))
                    return zqxcli::BadUsage(kTool, why);
                o->market.seed = static_cast<uint64_t>(n);
                break;
            case kStepMs:
                if (!zqxcli::ParseInteger("--step-ms", optarg, 0, 86400000, &n, &why))
                    return zqxcli::BadUsage(kTool, why);
                o->stepMs = static_cast<uint32_t>(n);
                break;
            case kQuiet:
                o->quiet = true;
                break;
            case kIgnoreStdin:
                break;
            case kFault:
                if (!zqxsim::SimFaultByName(optarg, &o->fault))
                    return zqxcli::BadUsage(kTool, std::string("--fault does not know \"") +
                                                       optarg + "\" (see --help)");
                break;
            case kFaultConnections:
                if (!zqxcli::ParseInteger("--fault-connections", optarg, 1, 1000000, &n, &why))
                    return zqxcli::BadUsage(kTool, why);
                o->faultConnections = static_cast<int>(n);
                break;
            case kSlowAnswerMs:
                if (!zqxcli::ParseInteger("--slow-answer-ms", optarg, 0, 600000, &n, &why))
                    return zqxcli::BadUsage(kTool, why);
                o->slowAnswerMs = static_cast<uint32_t>(n);
                break;
            case kSplitSends: {
                const std::string text = optarg;
                // "512:20" gives pieces of 512 bytes with 20 ms between them. With "512" alone
                // colon is npos, substr takes the whole text and the pause keeps its default of 1
                // ms.
                const size_t colon = text.find(':');
                const std::string chunk = text.substr(0, colon);
                if (!zqxcli::ParseInteger("--split-sends", chunk.c_str(), 1, 4096, &n, &why))
                    return zqxcli::BadUsage(kTool, why);
                o->splitChunk = static_cast<uint32_t>(n);
                if (colon != std::string::npos) {
                    const std::string pause = text.substr(colon + 1);
                    if (!zqxcli::ParseInteger("--split-sends pause", pause.c_str(), 0, 10000, &n,
                                              &why))
                        return zqxcli::BadUsage(kTool, why);
                    o->splitPauseMs = static_cast<uint32_t>(n);
                }
                break;
            }
            case kOnRequest: {
                zqxsim::SimRequestFault fault;
                if (!zqxsim::ParseSimRequestFault(optarg, &fault, &why))
                    return zqxcli::BadUsage(kTool, why);
                // Entries keep their order on the command line, which decides between two for the
                // same code, since WithRequestFaults plays the first match.
                o->requestFaults.push_back(fault);
                break;
            }
            case kVersion:
                zqxcli::PrintVersion(kTool);
                // -1 tells main that the work is done without an error; options after this one are
                // not looked at.
                return -1;
            case kHelpOpt:
                std::fputs(kHelp, stdout);
                return -1;
            default:
                return zqxcli::BadUsage(kTool, zqxcli::GetoptProblem(c, argv));
        }
    }
    // getopt_long has consumed the options by now, so whatever is left is a stray word, and the
    // first one is reported.
    if (optind < argc)
        return zqxcli::BadUsage(kTool, std::string("unexpected argument \"") + argv[optind] + "\"");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Turns the -1 of help and version into exit status 0 and passes a usage error's status on.
    if (const int rc = ParseOptions(argc, argv, &o)) return rc < 0 ? 0 : rc;

    zqxsim::CSimServer server;
    // Each account goes to two places: the server checks the login, the market configuration gives
    // it books. This has to happen before the engine is constructed from o.market below.
    for (const auto& account : o.accounts) {
        zqxsim::SimAccount data;
        data.password = account.second;
        server.SetAccount(account.first, data);
        o.market.accounts.push_back(zqxsim::SimDefaultAccount(account.first, account.second));
    }
    // Only a warning: the program goes on, which still allows trying the handshake.
    if (o.accounts.empty())
        std::fprintf(stderr, "%s: warning: no --account given, every login will be refused\n",
                     kTool);
    // Shared by all calls of the listener, so that events reported from different threads are
    // written one after the other.
    std::mutex logMutex;
    if (!o.quiet)
        server.SetEventListener([&logMutex](const std::string& event) {
            std::lock_guard<std::mutex> guard(logMutex);
            std::fprintf(stderr, "%s: %s\n", kTool, event.c_str());
        });

    // Checked first, so that a failed key generation is reported as such and no key file is
    // written for it.
    if (server.PublicKeyDer().empty()) {
        std::fprintf(stderr, "%s: RSA key generation failed\n", kTool);
        return 1;
    }
    // Written before the server listens, so the file is complete by the time a script reads "port
    // N" and connects.
    if (!server.WritePublicKey(o.keyFile)) {
        std::fprintf(stderr, "%s: cannot write the key file %s: %s\n", kTool, o.keyFile.c_str(),
                     std::strerror(errno));
        return 1;
    }
    zqxsim::CSimMarket engine(o.market);
    // A changed trading password is the one the next login must give.
    engine.SetPasswordListener([&server](const std::string& account, const std::string& password) {
        zqxsim::SimAccount data;
        data.password = password;
        server.SetAccount(account, data);
    });
    // Faults, delays and the handler are set before Start, so the very first connection already
    // meets them.
    server.SetFault(o.fault, o.faultConnections);
    server.SetSlowAnswerDelay(o.slowAnswerMs);
    server.SetSplitSends(o.splitChunk, o.splitPauseMs);
    // With request faults the engine's handler becomes the inner one: a request that draws a fault
    // never reaches the engine, so it changes no order or position there.
    server.SetRequestHandler(
        o.requestFaults.empty()
            ? engine.Handler()
            : zqxsim::WithRequestFaults(server, o.requestFaults, engine.Handler()));
    // Returns the port really bound, which differs from o.port when that is 0 and the system picks
    // one; 0 means failure.
    const uint16_t bound = server.Start(o.port);
    if (bound == 0) {
        char reason[128];
        ZqxSocketErrorText(ZqxSocketLastError(), reason, sizeof(reason));
        std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%u: %s\n", kTool,
                     static_cast<unsigned>(o.port), reason);
        return 1;
    }
    std::printf("port %u\nkey %s\n", static_cast<unsigned>(bound), o.keyFile.c_str());
    // Standard output is fully buffered when it goes to a pipe or file, so without the flush a
    // waiting script would not see the port while the server runs.
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    uint32_t lastStep = ZqxGetTickCount();
    while (!g_signalled) {
        // Sleeps at most 50 ms so that a signal is noticed soon even with long steps. A step of 20
        // ms sleeps 20 ms; steps of 1000 ms, or 0 for fixed prices, sleep 50 ms.
        ZqxSleep(o.stepMs > 0 && o.stepMs < 50 ? o.stepMs : 50);
        if (o.stepMs > 0 && ZqxGetTickCount() - lastStep >= o.stepMs) {
            // Counts from now rather than from when the step was due, so a late step delays the
            // following ones instead of causing a burst to catch up.
            lastStep = ZqxGetTickCount();
            // Runs on the main thread while session threads may be in Handle; the engine's own
            // lock keeps the two apart.
            engine.Step(server.Outlet());
        }
    }
    // Stop comes first so that the sessions end before their callbacks go. The handler and the
    // listener refer to engine and logMutex, which are declared after server and so destroyed
    // before it; clearing both leaves server with no reference to them.
    server.Stop();
    server.SetRequestHandler(nullptr);
    server.SetEventListener(nullptr);
    return 0;
}
