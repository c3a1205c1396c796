// Real proxy servers (danted, microsocks, tinyproxy) started by a test on a free loopback port
// and stopped by the process id it started, with the configurations they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/zqx_testprocess.h"

// A loopback port that was free a moment ago.
uint16_t FreePort();
// Whether something accepts connections on 127.0.0.1:port.
bool CanConnect(uint16_t port);

class ProxyProcess {
public:
    ~ProxyProcess();
    // Starts the program with the arguments that make(port) gives, on a free port, and waits
    // until the port accepts connections. A port taken by someone else in between makes the
    // program exit; then it is tried again on another port.
    template <typename MakeArgs>
    bool Start(const std::string& program, MakeArgs make) {
        dir = ZqxTestMakeTempDir("zqx-proxy");
        if (dir.empty()) return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            port = FreePort();
            std::vector<std::string> args = make(port);
            if (Launch(program, args)) return true;
        }
        return false;
    }
    std::string Log() const;
    std::string WriteFile(const std::string& name, const std::string& text) const;

    std::string dir;
    uint16_t port = 0;
    int pid = -1;

private:
    bool Launch(const std::string& program, const std::vector<std::string>& args);
};

// Skips the test when the program is not installed (tools/setup-deps.sh installs it).
#define REQUIRE_PROGRAM(var, name)                               \
    const std::string var = ZqxTestFindProgram(name);            \
    if (var.empty())                                             \
    GTEST_SKIP() << name                                         \
        " is not installed (tools/setup-deps.sh tests installs " \
        "it); skipping the tests against it"

// danted answering SOCKS4 and SOCKS5 without authentication on 127.0.0.1:port.
std::string DantedConfig(uint16_t port);
// tinyproxy on 127.0.0.1:port, with "BasicAuth alice s3cret" when basicAuth.
std::string TinyproxyConfig(const std::string& dir, uint16_t port, bool basicAuth);

// The three programs started the usual way for the tests; false when it did not come up.
bool StartDanted(ProxyProcess* proxy, const std::string& program);
bool StartMicrosocks(ProxyProcess* proxy, const std::string& program, bool withUser);
bool StartTinyproxy(ProxyProcess* proxy, const std::string& program, bool basicAuth);
