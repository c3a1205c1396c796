// The demo's command line.
#pragma once

#include <string>

#include "RavuZaduve.h"

struct DemoOptions {
    std::string server;            // HOST:PORT; empty: the embedded trading simulator on loopback
    std::string keyFile;           // the server's public key (DER), needed with --server
    std::string proxy;             // socks4|socks5|http:HOST:PORT[:USER:PASSWORD]
    CZqxProxy proxySettings = {};  // proxy as parsed; all zero without one
    std::string account = "8800123";
    std::string password = "demo-pass";
    std::string log = "zqx-demo.log";
    int steps = 0;  // further random orders after the scripted ones
    bool quiet = false;
};

// 0: run with the options; -1: done (help or version printed), exit 0; otherwise the exit
// status of a bad command line, whose reason went to standard error.
int ParseDemoOptions(int argc, char** argv, DemoOptions* out);
// "socks5:127.0.0.1:1080[:user:password]" into the proxy record; false with why set.
bool ParseDemoProxy(const std::string& text, CZqxProxy* proxy, std::string* why);
// The proxy for people: type, host and port, and the user, never the password.
std::string DemoProxyText(const CZqxProxy& proxy);
