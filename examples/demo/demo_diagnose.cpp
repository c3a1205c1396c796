#include "demo_diagnose.h"

#include "demo_options.h"
#include "platform/zqx_socket.h"

namespace {

// A first hop that does not answer at all is given up after this.
constexpr int kProbeTimeoutMs = 3000;

// Connects to host:port once; empty when it worked, else what went wrong.
std::string Probe(const std::string& host, uint16_t port) {
    uint32_t address = ZqxInetAddr(host.c_str());
    if (address == ZQX_INADDR_NONE && !ZqxResolveIPv4(host.c_str(), &address))
        return "cannot resolve the name " + host;
    const ZQX_SOCKET s = ZqxTcpSocket();
    if (s == ZQX_INVALID_SOCKET) return "cannot create a socket";
    ZqxSetSocketTimeouts(s, kProbeTimeoutMs, kProbeTimeoutMs);
    std::string problem;
    if (ZqxConnectIPv4(s, address, port) != 0) {
        char reason[128];
        ZqxSocketErrorText(ZqxSocketLastError(), reason, sizeof(reason));
        problem = "cannot connect to " + host + ":" + std::to_string(port) + ": " + reason;
    }
    ZqxCloseSocket(s);
    return problem;
}

}  // namespace

std::string DemoLoginFailure(const std::string& server, const CZqxProxy* proxy, int32_t code,
                             const std::string& message) {
    const std::string said = " (" + std::to_string(code) + " " + message + ")";
    if (code == 8) return "refused by the server " + server + ": " + message;
    if (code == 1) return "key: the login key is not usable" + said;
    if (code == 3) return "no trade server given" + said;
    if (code != 14) return "login failed" + said;
    const size_t colon = server.rfind(':');
    const std::string host = server.substr(0, colon);
    const uint16_t port = static_cast<uint16_t>(std::stoi(server.substr(colon + 1)));
    if (proxy) {
        const std::string problem =
            Probe(proxy->ProxyHost, static_cast<uint16_t>(proxy->ProxyPort));
        if (!problem.empty())
            return "proxy: " + problem + " (the " + DemoProxyText(*proxy) + ")" + said;
        return "proxy or key: the " + DemoProxyText(*proxy) +
               " takes connections, but the login to " + server +
               " through it failed; check the proxy's rules and that --key-file is this "
               "server's key" +
               said;
    }
    const std::string problem = Probe(host, port);
    if (!problem.empty()) return "network: " + problem + said;
    // The server took the connection and then ended the exchange: the usual cause is an
    // opening block it cannot decrypt.
    return "key: " + server +
           " takes connections but ended the login exchange; is --key-file "
           "the key of this server?" +
           said;
}
