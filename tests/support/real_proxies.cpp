/*
 * Runs a proxy program as a child process for a test and writes the settings it needs. Each Start
 * function passes Start a callback that builds the arguments for one port; Launch then runs the
 * program and polls the port until it answers. Configuration, pid files and log share the
 * temporary directory made by Start, so WriteFile, Log and Launch depend on dir being set first.
 */
#include "support/real_proxies.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/zqx_socket.h"

// Listening with port 0 lets the system choose the number; closing the socket frees it for the
// proxy.
uint16_t FreePort() {
    uint16_t port = 0;
    ZQX_SOCKET s = ZqxListenLoopback(&port, 1);
    ZqxCloseSocket(s);
    return port;
}

bool CanConnect(uint16_t port) {
    ZQX_SOCKET s = ZqxTcpSocket();
    ZqxSetSocketTimeouts(s, 3000, 3000);
    bool ok = ZqxConnectIPv4(s, ZqxInetAddr("127.0.0.1"), port) == 0;
    ZqxCloseSocket(s);
    return ok;
}

// The process is stopped first because its log and pid file live in dir. The error code keeps
// remove_all from throwing out of a destructor.
ProxyProcess::~ProxyProcess() {
    ZqxTestStopProcess(pid, 3000);
    if (!dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

bool ProxyProcess::Launch(const std::string& program, const std::vector<std::string>& args) {
    pid = ZqxTestStartProcess(program.c_str(), args, (dir + "/proxy.log").c_str());
    if (pid < 0) return false;
    // Gives up after 5000 ms of sleeping, or sooner when the process exits, as it does when its
    // port is taken. Time spent connecting is not counted.
    for (int waited = 0; waited < 5000 && ZqxTestProcessRunning(pid); waited += 10) {
        if (CanConnect(port)) return true;
        ZqxSleep(10);
    }
    // Clears the failed process away so that the next attempt, or the destructor, does not meet
    // it.
    ZqxTestStopProcess(pid, 3000);
    pid = -1;
    return false;
}

std::string ProxyProcess::Log() const {
    std::ifstream in(dir + "/proxy.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ProxyProcess::WriteFile(const std::string& name, const std::string& text) const {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;  // the servers read LF lines only
    return path;
}

std::string DantedConfig(uint16_t port) {
    std::string c =
        "logoutput: stderr\n"
        "internal: 127.0.0.1 port = " +
        std::to_string(port) +
        "\n"
        "external: 127.0.0.1\n"
        "clientmethod: none\n"
        "socksmethod: none\n";
    // The account lines are added only when the test runs as administrator, since switching users
    // needs that right.
    if (ZqxTestIsAdministrator()) c += "user.privileged: root\nuser.unprivileged: nobody\n";
    c += "client pass {\n"
         "    from: 127.0.0.0/8 to: 0.0.0.0/0\n"
         "}\n"
         "socks pass {\n"
         "    from: 127.0.0.0/8 to: 0.0.0.0/0\n"
         "    command: connect\n"
         "    log: error connect\n"
         "}\n";
    return c;
}

std::string TinyproxyConfig(const std::string& dir, uint16_t port, bool basicAuth) {
    std::string c = "Port " + std::to_string(port) +
                    "\n"
                    "Listen 127.0.0.1\n"
                    "Timeout 60\n"
                    "LogLevel Notice\n"
                    "MaxClients 50\n"
                    "Allow 127.0.0.1\n"
                    "PidFile \"" +
                    dir + "/tp.pid\"\n";
    if (ZqxTestIsAdministrator()) c += "User nobody\nGroup nogroup\n";
    if (basicAuth) c += "BasicAuth alice s3cret\n";
    return c;
}

bool StartDanted(ProxyProcess* proxy, const std::string& program) {
    // The configuration is written inside the callback because each attempt gets a new port.
    return proxy->Start(program, [proxy](uint16_t port) {
        std::string conf = proxy->WriteFile("danted.conf", DantedConfig(port));
        return std::vector<std::string>{"-f", conf, "-p", proxy->dir + "/danted.pid", "-N", "1"};
    });
}

bool StartMicrosocks(ProxyProcess* proxy, const std::string& program, bool withUser) {
    // Everything goes on the command line here, so no file is written.
    return proxy->Start(program, [withUser](uint16_t port) {
        std::vector<std::string> args{"-i", "127.0.0.1", "-p", std::to_string(port)};
        if (withUser) args.insert(args.end(), {"-u", "alice", "-P", "s3cret"});
        return args;
    });
}

bool StartTinyproxy(ProxyProcess* proxy, const std::string& program, bool basicAuth) {
    return proxy->Start(program, [proxy, basicAuth](uint16_t port) {
        std::string conf =
            proxy->WriteFile("tp.conf", TinyproxyConfig(proxy->dir, port, basicAuth));
        return std::vector<std::string>{"-d", "-c", conf};
    });
}
