// Windows Sockets behind the library's socket calls. Winsock is started once on first use: the
// host normally has done so already, and a second start only counts up the library's users.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/win32/socket_mode.h"
#include "platform/win32/system_text.h"
#include "platform/zqx_socket.h"

namespace {

// The sockets made non-blocking: Windows has no call that tells a socket's mode, and a wait
// (WSAEventSelect) must put the mode back as it found it.
std::mutex g_modeMutex;
std::set<SOCKET> g_nonBlocking;

void SetModeRecord(SOCKET s, bool nonBlocking) {
    std::lock_guard<std::mutex> guard(g_modeMutex);
    if (nonBlocking) {
        g_nonBlocking.insert(s);
    } else {
        g_nonBlocking.erase(s);
    }
}

bool StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET Native(ZQX_SOCKET s) {
    return static_cast<SOCKET>(static_cast<uint32_t>(s));
}

// A new handle starts blocking, whatever a closed socket of the same value was.
ZQX_SOCKET Ours(SOCKET s) {
    if (s == INVALID_SOCKET) return ZQX_INVALID_SOCKET;
    SetModeRecord(s, false);
    return static_cast<ZQX_SOCKET>(s);
}

// Waits for the socket to become readable (or writable) within its time-out option, if it has
// one: Wine leaves a blocking call with SO_RCVTIMEO or SO_SNDTIMEO waiting without limit, and on
// Windows this gives the same outcome. false (WSAETIMEDOUT) when the time ran out.
bool WaitWithinTimeout(SOCKET s, int option, bool forWriting) {
    DWORD ms = 0;
    int size = sizeof(ms);
    if (::getsockopt(s, SOL_SOCKET, option, reinterpret_cast<char*>(&ms), &size) != 0 || ms == 0)
        return true;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval limit;
    limit.tv_sec = static_cast<long>(ms / 1000);
    limit.tv_usec = static_cast<long>(ms % 1000) * 1000;
    const int r =
        ::select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &limit);
    if (r == 0) {
        WSASetLastError(WSAETIMEDOUT);
        return false;
    }
    return true;  // ready, or an error that the call itself reports
}

}  // namespace

namespace zqx {

bool IsNonBlocking(SOCKET s) {
    std::lock_guard<std::mutex> guard(g_modeMutex);
    return g_nonBlocking.count(s) != 0;
}

}  // namespace zqx

ZQX_SOCKET ZqxTcpSocket() {
    StartWinsock();
    // Not inherited: a child process must not keep the trader's connection open.
    SOCKET s =
        WSASocketA(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return Ours(s);
}

int ZqxCloseSocket(ZQX_SOCKET s) {
    if (s == ZQX_INVALID_SOCKET) return -1;
    if (::closesocket(Native(s)) != 0) return -1;
    SetModeRecord(Native(s), false);
    return 0;
}

int ZqxSend(ZQX_SOCKET s, const void* data, int len) {
    if (len < 0) return -1;
    if (!WaitWithinTimeout(Native(s), SO_SNDTIMEO, true)) return -1;
    int n = ::send(Native(s), static_cast<const char*>(data), len, 0);
    return n == SOCKET_ERROR ? -1 : n;
}

int ZqxRecv(ZQX_SOCKET s, void* buffer, int len) {
    if (len < 0) return -1;
    if (!WaitWithinTimeout(Native(s), SO_RCVTIMEO, false)) return -1;
    int n = ::recv(Native(s), static_cast<char*>(buffer), len, 0);
    return n == SOCKET_ERROR ? -1 : n;
}

int ZqxSetSocketTimeouts(ZQX_SOCKET s, int sendMs, int recvMs) {
    DWORD snd = static_cast<DWORD>(sendMs < 0 ? 0 : sendMs);
    DWORD rcv = static_cast<DWORD>(recvMs < 0 ? 0 : recvMs);
    if (::setsockopt(Native(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&snd),
                     sizeof(snd)) != 0)
        return -1;
    if (::setsockopt(Native(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&rcv),
                     sizeof(rcv)) != 0)
        return -1;
    return 0;
}

int ZqxSetNonBlocking(ZQX_SOCKET s, int on) {
    u_long value = on ? 1 : 0;
    if (::ioctlsocket(Native(s), FIONBIO, &value) != 0) return -1;
    SetModeRecord(Native(s), on != 0);
    // A call that never waits has no use for a time-out; dropping them keeps the waits above
    // from holding up a non-blocking socket.
    return on ? ZqxSetSocketTimeouts(s, 0, 0) : 0;
}

int ZqxSetNoDelay(ZQX_SOCKET s, int on) {
    BOOL value = on ? TRUE : FALSE;
    return ::setsockopt(Native(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&value),
                        sizeof(value)) == 0
               ? 0
               : -1;
}

uint32_t ZqxInetAddr(const char* text) {
    if (!text || !*text) return ZQX_INADDR_NONE;
    return ::inet_addr(text);
}

int ZqxResolveIPv4(const char* host, uint32_t* address) {
    if (!host || !*host || !address) return 0;
    StartWinsock();
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return 0;
    *address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return 1;
}

int ZqxConnectIPv4(ZQX_SOCKET s, uint32_t address, uint16_t port) {
    sockaddr_in to;
    std::memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    return ::connect(Native(s), reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 ? 0 : -1;
}

int ZqxGetSockName(ZQX_SOCKET s, unsigned char address[16]) {
    std::memset(address, 0, 16);
    sockaddr_in local;
    int size = sizeof(local);
    if (::getsockname(Native(s), reinterpret_cast<sockaddr*>(&local), &size) != 0) return -1;
    if (local.sin_family != AF_INET) return 0;
    address[0] = 2;  // the family as a little-endian 16-bit value
    std::memcpy(address + 2, &local.sin_port, 2);
    std::memcpy(address + 4, &local.sin_addr.s_addr, 4);
    return 0;
}

int ZqxWaitReadable(ZQX_SOCKET s, uint32_t ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Native(s), &readable);
    timeval limit;
    limit.tv_sec = static_cast<long>(ms / 1000);
    limit.tv_usec = static_cast<long>(ms % 1000) * 1000;
    int r = ::select(0, &readable, nullptr, nullptr, &limit);
    if (r == SOCKET_ERROR) return -1;
    return r > 0 ? 1 : 0;
}

ZQX_SOCKET ZqxListenLoopback(uint16_t* port, int backlog) {
    if (!port) return ZQX_INVALID_SOCKET;
    ZQX_SOCKET s = ZqxTcpSocket();
    if (s == ZQX_INVALID_SOCKET) return s;
    // Windows lets a second socket bind a port in use when SO_REUSEADDR is set; the exclusive
    // option keeps a test server's port its own.
    BOOL on = TRUE;
    ::setsockopt(Native(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                 sizeof(on));
    sockaddr_in at;
    std::memset(&at, 0, sizeof(at));
    at.sin_family = AF_INET;
    at.sin_port = htons(*port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(at);
    if (::bind(Native(s), reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0 ||
        ::listen(Native(s), backlog) != 0 ||
        ::getsockname(Native(s), reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        const int error = WSAGetLastError();
        ::closesocket(Native(s));
        WSASetLastError(error);
        return ZQX_INVALID_SOCKET;
    }
    *port = ntohs(at.sin_port);
    return s;
}

ZQX_SOCKET ZqxAccept(ZQX_SOCKET listener, uint32_t ms) {
    if (ms > 0 && ZqxWaitReadable(listener, ms) != 1) return ZQX_INVALID_SOCKET;
    return Ours(::accept(Native(listener), nullptr, nullptr));
}

int ZqxSocketPair(ZQX_SOCKET pair[2]) {
    // No local stream pairs here: a loopback connection serves the same purpose.
    uint16_t port = 0;
    ZQX_SOCKET listener = ZqxListenLoopback(&port, 1);
    if (listener == ZQX_INVALID_SOCKET) return -1;
    ZQX_SOCKET client = ZqxTcpSocket();
    ZQX_SOCKET server = ZQX_INVALID_SOCKET;
    if (client != ZQX_INVALID_SOCKET && ZqxConnectIPv4(client, htonl(INADDR_LOOPBACK), port) == 0)
        server = ZqxAccept(listener, 5000);
    ZqxCloseSocket(listener);
    if (server == ZQX_INVALID_SOCKET) {
        ZqxCloseSocket(client);
        return -1;
    }
    pair[0] = client;
    pair[1] = server;
    return 0;
}

int ZqxShutdownSend(ZQX_SOCKET s) {
    return ::shutdown(Native(s), SD_SEND) == 0 ? 0 : -1;
}

int ZqxResetOnClose(ZQX_SOCKET s) {
    linger immediate;
    immediate.l_onoff = 1;
    immediate.l_linger = 0;
    return ::setsockopt(Native(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&immediate),
                        sizeof(immediate)) == 0
               ? 0
               : -1;
}

int ZqxSocketLastError() {
    return WSAGetLastError();
}

void ZqxSocketErrorText(int code, char* out, uint32_t size) {
    if (!out || size == 0) return;
    if (code == 0) {
        std::snprintf(out, size, "no system error");
        return;
    }
    zqx::SystemErrorText(static_cast<uint32_t>(code), out, size);
}
