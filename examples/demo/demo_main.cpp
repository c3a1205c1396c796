// The demo host: what a terminal does with one account, step by step. By default it starts the
// test trade server on loopback, builds a block pool, a logger bound to the reference logger
// library and a trader (the sample adapter), logs in and shows what the adapter and the log
// heard. Options point it at another server or through a proxy.
//
//   zqx-demo [--server HOST:PORT --key-file DER] [--account ID --password PW]
//            [--proxy socks4|socks5|http:HOST:PORT[:USER:PASSWORD]] [--log FILE]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RavuZaduve.h"
#include "ZqxHostPool.h"
#include "sample_adapter.h"
#include "sim_server.h"

namespace {

struct Options {
    std::string server;  // empty: the embedded test trade server
    std::string keyFile;
    std::string account = "8800123";
    std::string password = "demo-pass";
    std::string proxy;
    std::string log = "zqx-demo.log";
};

int Usage() {
    std::fprintf(
        stderr,
        "usage: zqx-demo [--server HOST:PORT --key-file DER] [--account ID --password PW]\n"
        "                [--proxy socks4|socks5|http:HOST:PORT[:USER:PASSWORD]]"
        " [--log FILE]\n");
    return 2;
}

bool ParseArgs(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (arg == "--server")
            o->server = value;
        else if (arg == "--key-file")
            o->keyFile = value;
        else if (arg == "--account")
            o->account = value;
        else if (arg == "--password")
            o->password = value;
        else if (arg == "--proxy")
            o->proxy = value;
        else if (arg == "--log")
            o->log = value;
        else
            return false;
    }
    return o->server.empty() || !o->keyFile.empty();
}

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

bool ParseProxy(const std::string& text, CZqxProxy* proxy) {
    std::memset(proxy, 0, sizeof(*proxy));
    std::vector<std::string> p = Split(text, ':');
    if (p.size() != 3 && p.size() != 5) return false;
    if (p[0] == "socks4")
        proxy->ProxyType = ZQX_PROXY_SOCKS4;
    else if (p[0] == "socks5")
        proxy->ProxyType = ZQX_PROXY_SOCKS5;
    else if (p[0] == "http")
        proxy->ProxyType = ZQX_PROXY_HTTP;
    else
        return false;
    CopyText(proxy->ProxyHost, sizeof(proxy->ProxyHost), p[1].c_str());
    proxy->ProxyPort = std::atoi(p[2].c_str());
    if (p.size() == 5) {
        CopyText(proxy->ProxyUser, sizeof(proxy->ProxyUser), p[3].c_str());
        CopyText(proxy->ProxyPassword, sizeof(proxy->ProxyPassword), p[4].c_str());
    }
    return true;
}

void Step(const char* what) {
    std::printf("\n== %s\n", what);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, &o)) return Usage();

    std::vector<unsigned char> key;
    zqxsim::CSimServer sim;
    if (o.server.empty()) {
        Step("starting the test trade server on loopback");
        zqxsim::SimAccount account;
        account.password = o.password;
        sim.SetAccount(o.account, account);
        uint16_t port = sim.Start(0);
        if (port == 0) {
            std::fprintf(stderr, "cannot start the test trade server\n");
            return 1;
        }
        o.server = "127.0.0.1:" + std::to_string(port);
        key = sim.PublicKeyDer();
        std::printf("   listening on %s, login key %zu bytes\n", o.server.c_str(), key.size());
    } else {
        std::ifstream in(o.keyFile, std::ios::binary);
        key.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Step("building the host's block pool and logger");
    EBufferPool* pool = ZqxCreatePool();
    if (!pool) return 1;
    CZqxLogger logger;
    int opened = logger.Open(o.log.c_str(), 1);
    std::printf("   pool of %u blocks; log %s (%s)\n", pool->totalBlocks, o.log.c_str(),
                opened == 0 ? "open" : "no logger library");

    int rc = 0;
    {
        Step("configuring the trader");
        SampleAdapter trader(ZQX_PLATFORM_HSF, o.account.c_str(), ZQX_CAP_LOCAL_CALC, pool,
                             &logger);
        trader.SetBroker("demo-broker");
        trader.AddTradeServer(("tcp://" + o.server).c_str());
        trader.SetLoginServerKey(key.data(), static_cast<int>(key.size()));
        CZqxProxy proxy;
        if (!o.proxy.empty()) {
            if (!ParseProxy(o.proxy, &proxy)) return Usage();
            trader.SetProxy(&proxy);
        }
        std::printf("   account %s at %s%s%s\n", trader.GetAccountID(), o.server.c_str(),
                    o.proxy.empty() ? "" : " through ", o.proxy.c_str());

        Step("logging in");
        TaskInfo task;
        std::memset(&task, 0, sizeof(task));
        task.taskType = ZQX_TASK_LOGIN;
        task.requestID = 1;
        CopyText(task.params[0], sizeof(task.params[0]), o.password.c_str());
        ZQX_SOCKET sock = ZQX_INVALID_SOCKET;
        TRT result = trader.TaskLogin(&sock, 0, &task);
        std::printf("   login %s; trading day %d, previous %d, holder %s\n",
                    result == TRT_DONE ? "accepted" : "failed", trader.GetTradeDate(),
                    trader.GetLastTradeDate(), GbkToUtf8(trader.GetAccountName()).c_str());
        if (result != TRT_DONE) rc = 1;
        if (sock != ZQX_INVALID_SOCKET) {
            Step("closing the connection");
            ZqxSleep(50);  // let the server see the session before it ends
        }
        // The socket belongs to the task thread's loop once it exists; here the demo hands it
        // back to the trader so Close ends it.
        trader.AdoptSocket(sock);
        trader.Close();
    }
    logger.Close();

    Step("what the log recorded");
    std::ifstream in(o.log);
    for (std::string line; std::getline(in, line);)
        std::printf("   %s\n", GbkToUtf8(line.c_str()).c_str());

    ZqxDestroyPool(pool);
    sim.Stop();
    std::printf("\n%s\n", rc == 0 ? "demo finished" : "demo found a fault");
    return rc;
}
