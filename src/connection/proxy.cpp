// Proxy tunnels: SOCKS4 (IPv4 targets only), SOCKS5 (no authentication, or user name and
// password) and HTTP CONNECT (optionally with Basic authentication).
#include "connection/proxy.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>

#include "ZqxTextFields.h"
#include "foundation/request_text.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_socket.h"

namespace {

const int kResolveTries = 3;
// The pause falls between tries only, so a name that never resolves costs 2 * 500 = 1000 ms on top
// of the lookups.
const uint32_t kResolvePauseMs = 500;
// Longest "user:password" text the Basic header carries.
const size_t kMaxCredentialsLength = 127;
// Longest user name, password and target name that SOCKS5 can carry (one length byte).
const size_t kMaxSocksField = 255;
const int kHttpRequestBytes = 512;
const int kHttpReplyBytes = 511;
// "HTTP/1.0 200" is 12 characters long, so a shorter reply cannot hold a complete status.
const int kHttpMinReply = 12;

// What this thread's connection attempt saw, for ConnectFailureDetail (ASCII): where it was
// (the server, or the proxy and the target) and what the last exchange with it gave.
thread_local char t_where[160];
thread_local char t_seen[160];
thread_local char t_detail[336];  // where, ": ", what was seen

void Seen(const char* what, int error) {
    char reason[96] = "";
    if (error != 0) ZqxSocketErrorText(error, reason, sizeof(reason));
    std::snprintf(t_seen, sizeof(t_seen), "%s%s%s", what, error != 0 ? ": " : "", reason);
}

// true when the field's text (up to its first NUL or its width) holds no control character.
bool NoControl(const char* field, size_t width) {
    const size_t length = strnlen(field, width);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

int Fail(char* message, const char* reason) {
    if (message) CopyText(message, ZQX_CONNECT_MESSAGE_BYTES, reason);
    std::snprintf(t_detail, sizeof(t_detail), "%s: %s", t_where,
                  t_seen[0] != '\0' ? t_seen : "the request cannot be made for this target");
    return 0;
}

// A reply as the log shows it: the status line of an HTTP reply, else the first bytes in hex.
void SeenReply(const unsigned char* reply, int n, bool http) {
    char shown[64] = "";
    if (http) {
        int end = 0;
        while (end < n && end < 60 && reply[end] >= 0x20 && reply[end] < 0x7F)
            ++end;
        std::snprintf(shown, sizeof(shown), "\"%.*s\"", end, reinterpret_cast<const char*>(reply));
    } else {
        for (int i = 0; i < n && i < 8; ++i)
            std::snprintf(shown + 3 * i, sizeof(shown) - 3 * i, "%02x ", reply[i]);
    }
    char text[96];
    std::snprintf(text, sizeof(text), "the proxy answered %s", shown);
    Seen(text, 0);
}

// A receive of one proxy reply, noting what came (or why nothing did) for the log.
int RecvReply(ZQX_SOCKET sock, void* reply, int size, bool http = false) {
    const int n = ZqxRecv(sock, reply, size);
    if (n > 0)
        SeenReply(static_cast<const unsigned char*>(reply), n, http);
    else if (n == 0)
        Seen("the proxy closed the connection", 0);
    else
        Seen("no reply", ZqxSocketLastError());
    return n;
}

// Each array is one byte longer than the proxy record's field, which leaves room for a NUL after a
// completely filled field. The password lies here in plain text until ConnectServer wipes it.
struct Credentials {
    char user[sizeof(CZqxProxy::ProxyUser) + 1];
    char password[sizeof(CZqxProxy::ProxyPassword) + 1];
    size_t userLength;
    size_t passwordLength;
};

void ReadCredentials(const CZqxProxy& proxy, Credentials* c) {
    // The host's fields may fill their arrays without a NUL.
    zqx::CopyBounded(c->user, proxy.ProxyUser, sizeof(proxy.ProxyUser));
    zqx::CopyBounded(c->password, proxy.ProxyPassword, sizeof(proxy.ProxyPassword));
    c->userLength = std::strlen(c->user);
    c->passwordLength = std::strlen(c->password);
}

bool SendAll(ZQX_SOCKET sock, const void* data, int length) {
    const int sent = ZqxSend(sock, data, length);
    if (sent != length) Seen("send to the proxy", sent < 0 ? ZqxSocketLastError() : 0);
    return sent == length;
}

// Writes the port high byte first, as the SOCKS requests need it: 8080 is 0x1F90 and becomes 0x1F,
// 0x90.
void PutPort(unsigned char* at, int port) {
    at[0] = static_cast<unsigned char>((port >> 8) & 0xFF);
    at[1] = static_cast<unsigned char>(port & 0xFF);
}

int ConnectDirect(ZQX_SOCKET sock, const char* host, int port, char* message) {
    std::snprintf(t_where, sizeof(t_where), "trade server %s:%d", host ? host : "", port);
    t_seen[0] = '\0';
    if (!host) return Fail(message, kZqxTextResolveFailed);
    uint32_t address = ZqxInetAddr(host);
    if (address == ZQX_INADDR_NONE) {
        bool resolved = false;
        for (int attempt = 0; attempt < kResolveTries && !resolved; ++attempt) {
            if (attempt > 0) ZqxSleep(kResolvePauseMs);
            resolved = ZqxResolveIPv4(host, &address) == 1;
        }
        if (!resolved) {
            Seen("the name has no IPv4 address, or the look-up failed", 0);
            return Fail(message, kZqxTextResolveFailed);
        }
    }
    if (ZqxConnectIPv4(sock, address, static_cast<uint16_t>(port)) != 0) {
        Seen("connect", ZqxSocketLastError());
        return Fail(message, kZqxTextServerConnectFailed);
    }
    return 1;
}

int TunnelSocks4(ZQX_SOCKET sock, const char* host, int port, char* message) {
    if (!host) return Fail(message, kZqxTextProxyTunnelFailed);
    uint32_t address = ZqxInetAddr(host);
    if (address == ZQX_INADDR_NONE) return Fail(message, kZqxTextSocks4NoNames);
    unsigned char request[9] = {0x04, 0x01};
    PutPort(request + 2, port);
    std::memcpy(request + 4, &address, 4);  // already in network order
    request[8] = 0x00;
    if (!SendAll(sock, request, sizeof(request))) return Fail(message, kZqxTextProxyTunnelFailed);
    unsigned char reply[8];
    int n = RecvReply(sock, reply, sizeof(reply));
    if (n < 2 || reply[1] != 0x5A) return Fail(message, kZqxTextProxyTunnelFailed);
    return 1;
}

int TunnelSocks5(ZQX_SOCKET sock, const char* host, int port, const Credentials& c, char* message) {
    if (!host) return Fail(message, kZqxTextProxyTunnelFailed);
    if (c.userLength > kMaxSocksField || c.passwordLength > kMaxSocksField)
        return Fail(message, kZqxTextProxyTunnelFailed);
    const bool offerPassword = c.userLength > 0;
    const unsigned char greeting[3] = {0x05, 0x01,
                                       static_cast<unsigned char>(offerPassword ? 2 : 0)};
    if (!SendAll(sock, greeting, sizeof(greeting))) return Fail(message, kZqxTextProxyTunnelFailed);
    unsigned char choice[2];
    // Both bytes are needed: the second is the method the proxy chose.
    if (RecvReply(sock, choice, sizeof(choice)) < 2 || choice[0] != 0x05)
        return Fail(message, kZqxTextProxyTunnelFailed);

    if (choice[1] == 0x02) {
        if (!offerPassword) return Fail(message, kZqxTextSocksAuthRequired);
        unsigned char auth[3 + 2 * kMaxSocksField];
        size_t at = 0;
        auth[at++] = 0x01;
        auth[at++] = static_cast<unsigned char>(c.userLength);
        std::memcpy(auth + at, c.user, c.userLength);
        at += c.userLength;
        auth[at++] = static_cast<unsigned char>(c.passwordLength);
        std::memcpy(auth + at, c.password, c.passwordLength);
        at += c.passwordLength;
        const bool sent = SendAll(sock, auth, static_cast<int>(at));
        OPENSSL_cleanse(auth, sizeof(auth));  // it held the password
        if (!sent) return Fail(message, kZqxTextProxyTunnelFailed);
        unsigned char verdict[2];
        if (RecvReply(sock, verdict, sizeof(verdict)) < 2 || verdict[0] != 0x01 ||
            verdict[1] != 0x00)
            return Fail(message, kZqxTextProxyTunnelFailed);
    } else if (choice[1] != 0x00) {
        return Fail(message, kZqxTextProxyTunnelFailed);
    }

    unsigned char request[7 + kMaxSocksField] = {0x05, 0x01, 0x00};
    size_t at = 3;
    uint32_t address = ZqxInetAddr(host);
    if (address != ZQX_INADDR_NONE) {
        request[at++] = 0x01;
        std::memcpy(request + at, &address, 4);
        at += 4;
    } else {
        size_t length = std::strlen(host);
        if (length > kMaxSocksField) return Fail(message, kZqxTextProxyTunnelFailed);
        request[at++] = 0x03;
        request[at++] = static_cast<unsigned char>(length);
        std::memcpy(request + at, host, length);
        at += length;
    }
    PutPort(request + at, port);
    at += 2;
    if (!SendAll(sock, request, static_cast<int>(at)))
        return Fail(message, kZqxTextProxyTunnelFailed);
    unsigned char reply[10];
    int n = RecvReply(sock, reply, sizeof(reply));
    if (n < 2 || reply[1] != 0x00) return Fail(message, kZqxTextProxyTunnelFailed);
    return 1;
}

// Finds needle in the first length bytes of text (which may hold NUL bytes).
bool Contains(const char* text, size_t length, const char* needle) {
    size_t n = std::strlen(needle);
    // Written as i + n <= length because length - n would wrap around, being unsigned, when needle
    // is longer than the text.
    for (size_t i = 0; i + n <= length; ++i)
        if (std::memcmp(text + i, needle, n) == 0) return true;
    return false;
}

int TunnelHttp(ZQX_SOCKET sock, const char* host, int port, const Credentials& c, char* message) {
    if (!host) return Fail(message, kZqxTextProxyTunnelFailed);
    char request[kHttpRequestBytes];
    int length = std::snprintf(request, sizeof(request), "CONNECT %s:%u HTTP/1.0\r\n", host,
                               static_cast<unsigned>(port));
    if (length < 0 || length >= kHttpRequestBytes) return Fail(message, kZqxTextProxyTunnelFailed);
    if (c.userLength > 0) {
        if (c.userLength + 1 + c.passwordLength > kMaxCredentialsLength)
            return Fail(message, kZqxTextProxyTunnelFailed);
        char plain[kMaxCredentialsLength + 1];
        std::snprintf(plain, sizeof(plain), "%s:%s", c.user, c.password);
        char encoded[4 * ((kMaxCredentialsLength + 2) / 3) + 1];
        Base64Encode(plain, encoded);
        int more = std::snprintf(request + length, sizeof(request) - length,
                                 "Proxy-Authorization:Basic %s\r\n", encoded);
        OPENSSL_cleanse(plain, sizeof(plain));
        OPENSSL_cleanse(encoded, sizeof(encoded));
        if (more < 0 || length + more >= kHttpRequestBytes)
            return Fail(message, kZqxTextProxyTunnelFailed);
        length += more;
    }
    if (length + 2 >= kHttpRequestBytes) return Fail(message, kZqxTextProxyTunnelFailed);
    request[length++] = '\r';
    request[length++] = '\n';
    request[length] = '\0';
    const bool sent = SendAll(sock, request, length);
    OPENSSL_cleanse(request, sizeof(request));  // the credentials, if any, were in it
    if (!sent) return Fail(message, kZqxTextProxyTunnelFailed);

    char reply[kHttpReplyBytes + 1];
    int n = RecvReply(sock, reply, kHttpReplyBytes, true);
    if (n < kHttpMinReply) return Fail(message, kZqxTextProxyTunnelFailed);
    for (int i = 0; i < n; ++i)
        if (reply[i] >= 'a' && reply[i] <= 'z') reply[i] = static_cast<char>(reply[i] - 'a' + 'A');
    reply[n] = '\0';
    const size_t got = static_cast<size_t>(n);
    if (Contains(reply, got, "HTTP/1.0 407") || Contains(reply, got, "HTTP/1.1 407"))
        return Fail(message, c.userLength > 0 ? kZqxTextHttpAuthFailed : kZqxTextHttpAuthRequired);
    if (Contains(reply, got, "HTTP/1.0 200") || Contains(reply, got, "HTTP/1.1 200")) return 1;
    return Fail(message, kZqxTextProxyTunnelFailed);
}

}  // namespace

bool ZqxProxyTextsArePlain(const CZqxProxy& proxy) {
    return NoControl(proxy.ProxyHost, sizeof(proxy.ProxyHost)) &&
           NoControl(proxy.ProxyUser, sizeof(proxy.ProxyUser)) &&
           NoControl(proxy.ProxyPassword, sizeof(proxy.ProxyPassword));
}

int ConnectServer(ZQX_SOCKET sock, const char* host, int port, CZqxProxy* proxy, char* message) {
    t_detail[0] = '\0';
    t_seen[0] = '\0';
    const bool plainHost = host && NoControl(host, std::strlen(host)) && !std::strchr(host, ' ');
    std::snprintf(t_where, sizeof(t_where), "trade server %s:%d",
                  plainHost ? host : "(a name with control characters or spaces)", port);
    if (host && !plainHost) return Fail(message, kZqxTextBadTradeServer);
    if (port <= 0 || port > 65535) {
        Seen("the port is not a number from 1 to 65535", 0);
        return Fail(message, kZqxTextServerConnectFailed);
    }
    const bool tunnelled = proxy && proxy->ProxyType != ZQX_PROXY_NONE;
    if (tunnelled && !ZqxProxyTextsArePlain(*proxy)) {
        Seen("the proxy's host, user or password holds control characters", 0);
        return Fail(message, kZqxTextBadProxySettings);
    }
    if (!tunnelled) return ConnectDirect(sock, host, port, message);

    // The proxy is given by address only; a name there is never looked up.
    char proxyHost[sizeof(proxy->ProxyHost) + 1];
    zqx::CopyBounded(proxyHost, proxy->ProxyHost, sizeof(proxy->ProxyHost));
    uint32_t proxyAddress = ZqxInetAddr(proxyHost);
    static const char* const kKinds[] = {"", "socks4", "socks5", "http"};
    const unsigned kind = static_cast<unsigned>(proxy->ProxyType);
    std::snprintf(t_where, sizeof(t_where), "%s proxy %s:%d, to %s:%d",
                  kind < 4 ? kKinds[kind] : "http", proxyHost, proxy->ProxyPort & 0xFFFF,
                  host ? host : "", port);
    t_seen[0] = '\0';
    if (proxyAddress == ZQX_INADDR_NONE) {
        Seen("the proxy host is no IPv4 address text (proxies are given by address)", 0);
        return Fail(message, kZqxTextProxyConnectFailed);
    }
    if (ZqxConnectIPv4(sock, proxyAddress, static_cast<uint16_t>(proxy->ProxyPort & 0xFFFF)) != 0) {
        Seen("connect to the proxy", ZqxSocketLastError());
        return Fail(message, kZqxTextProxyConnectFailed);
    }

    Credentials credentials;
    ReadCredentials(*proxy, &credentials);
    int result;
    switch (proxy->ProxyType) {
        case ZQX_PROXY_SOCKS4:
            result = TunnelSocks4(sock, host, port, message);
            break;
        case ZQX_PROXY_SOCKS5:
            result = TunnelSocks5(sock, host, port, credentials, message);
            break;
        default:
            result = TunnelHttp(sock, host, port, credentials, message);
            break;
    }
    OPENSSL_cleanse(&credentials, sizeof(credentials));
    return result;
}

const char* ConnectFailureDetail() {
    return t_detail;
}

// Every started group of three bytes becomes four characters: "a:b" gives "YTpi", and a 7-byte
// text needs 12 characters plus the NUL.
void Base64Encode(const char* text, char* out) {
    if (!out) return;
    if (!text) {
        out[0] = '\0';
        return;
    }
    // Writes the padded encoding without line breaks and ends it with a NUL.
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out),
                    reinterpret_cast<const unsigned char*>(text),
                    static_cast<int>(std::strlen(text)));
}
