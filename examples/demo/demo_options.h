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

// False (and a message on stderr) for an unknown option or a missing value.
bool ParseDemoOptions(int argc, char** argv, DemoOptions* out);
void PrintDemoUsage();
// "socks5:127.0.0.1:1080[:user:password]" into the proxy record.
bool ParseDemoProxy(const std::string& text, CZqxProxy* proxy);
