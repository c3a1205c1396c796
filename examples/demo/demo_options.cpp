#include "demo_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

void PrintDemoUsage() {
    std::fprintf(stderr,
                 "usage: zqx-demo [--server HOST:PORT --key-file DER] [--proxy "
                 "socks4|socks5|http:HOST:PORT[:USER:PASSWORD]]\n"
                 "                [--account ID] [--password PW] [--steps N] [--quiet] "
                 "[--log FILE]\n"
                 "Without --server the demo runs the trading simulator on 127.0.0.1.\n");
}

bool ParseDemoOptions(int argc, char** argv, DemoOptions* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quiet") {
            o->quiet = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") return false;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "zqx-demo: %s needs a value\n", arg.c_str());
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--server") {
            o->server = value;
        } else if (arg == "--key-file") {
            o->keyFile = value;
        } else if (arg == "--proxy") {
            o->proxy = value;
        } else if (arg == "--account") {
            o->account = value;
        } else if (arg == "--password") {
            o->password = value;
        } else if (arg == "--log") {
            o->log = value;
        } else if (arg == "--steps") {
            char* end = nullptr;
            long n = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || n < 0 || n > 10000) {
                std::fprintf(stderr, "zqx-demo: --steps takes 0 to 10000\n");
                return false;
            }
            o->steps = static_cast<int>(n);
        } else {
            std::fprintf(stderr, "zqx-demo: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    if (!o->server.empty() && o->keyFile.empty()) {
        std::fprintf(stderr, "zqx-demo: --server needs --key-file with the server's key\n");
        return false;
    }
    // Checked here, before anything starts: a bad proxy is a bad command line.
    if (!o->proxy.empty() && !ParseDemoProxy(o->proxy, &o->proxySettings)) {
        std::fprintf(stderr, "zqx-demo: bad --proxy %s\n", o->proxy.c_str());
        return false;
    }
    if (o->account.empty() || o->account.size() > 31 || o->password.size() > 31) {
        std::fprintf(stderr, "zqx-demo: account and password take 1 to 31 characters\n");
        return false;
    }
    return true;
}

bool ParseDemoProxy(const std::string& text, CZqxProxy* proxy) {
    std::memset(proxy, 0, sizeof(*proxy));
    std::vector<std::string> p;
    size_t start = 0;
    for (size_t at; (at = text.find(':', start)) != std::string::npos; start = at + 1)
        p.push_back(text.substr(start, at - start));
    p.push_back(text.substr(start));
    if (p.size() != 3 && p.size() != 5) return false;
    if (p[0] == "socks4")
        proxy->ProxyType = ZQX_PROXY_SOCKS4;
    else if (p[0] == "socks5")
        proxy->ProxyType = ZQX_PROXY_SOCKS5;
    else if (p[0] == "http")
        proxy->ProxyType = ZQX_PROXY_HTTP;
    else
        return false;
    int port = std::atoi(p[2].c_str());
    if (port <= 0 || port > 65535) return false;
    CopyText(proxy->ProxyHost, sizeof(proxy->ProxyHost), p[1].c_str());
    proxy->ProxyPort = port;
    if (p.size() == 5) {
        CopyText(proxy->ProxyUser, sizeof(proxy->ProxyUser), p[3].c_str());
        CopyText(proxy->ProxyPassword, sizeof(proxy->ProxyPassword), p[4].c_str());
    }
    return true;
}
