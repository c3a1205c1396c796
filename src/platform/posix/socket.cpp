// BSD sockets behind the library's socket calls.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/posix/socket_error.h"
#include "platform/zqx_socket.h"

namespace {

// Written only by Fail, so a later success does not clear it. Paths that return an error without
// calling Fail, such as a negative length, leave the older code in place.
thread_local int t_socketError = 0;

// Winsock numbering for the codes the library tells apart; others as 10000 + errno.
int Fail() {
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        t_socketError = ZQX_WOULD_BLOCK;
    } else if (errno == ECONNRESET) {
        t_socketError = ZQX_CONNECTION_RESET;
    } else {
        // EPIPE, 32 on Linux, is stored as 10032. Fail has to run before any other call can change
        // errno.
        t_socketError = 10000 + errno;
    }
    return -1;
}

// 1500 ms becomes 1 s and 500000 us. Zero gives an all-zero timeval, which the socket options take
// as no time-out.
timeval Millis(int ms) {
    timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

}  // namespace

int zqx::SocketFailFromErrno() {
    return Fail();
}

ZQX_SOCKET ZqxTcpSocket() {
    // Close-on-exec is set as the socket is created, so a child that another thread starts at that
    // moment cannot inherit it.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) {
        Fail();
        return ZQX_INVALID_SOCKET;
    }
    return s;
}

int ZqxCloseSocket(ZQX_SOCKET s) {
    // Not repeated on EINTR: Linux has already released the descriptor by then, and its number may
    // belong to another thread's file.
    return s < 0 ? -1 : ::close(s);
}

int ZqxSend(ZQX_SOCKET s, const void* data, int len) {
    if (len < 0) return -1;
    ssize_t n;
    do {
        // Without MSG_NOSIGNAL, sending to a peer that has gone would raise SIGPIPE and by default
        // end the process; this way it is an EPIPE error. Fewer than len bytes may be taken, so
        // callers go on from the returned count.
        n = ::send(s, data, static_cast<size_t>(len), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? Fail() : static_cast<int>(n);
}

int ZqxRecv(ZQX_SOCKET s, void* buffer, int len) {
    if (len < 0) return -1;
    ssize_t n;
    do {
        n = ::recv(s, buffer, static_cast<size_t>(len), 0);
    } while (n < 0 && errno == EINTR);
    // For a len above zero, 0 means the peer has closed its sending side; it is not an error and
    // sets no code.
    return n < 0 ? Fail() : static_cast<int>(n);
}

int ZqxSetSocketTimeouts(ZQX_SOCKET s, int sendMs, int recvMs) {
    timeval snd = Millis(sendMs);
    timeval rcv = Millis(recvMs);
    if (::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &snd, sizeof(snd)) != 0) return Fail();
    if (::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &rcv, sizeof(rcv)) != 0) return Fail();
    return 0;
}

int ZqxSetNonBlocking(ZQX_SOCKET s, int on) {
    // The present flags are read first so that changing O_NONBLOCK keeps the others.
    int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0) return Fail();
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(s, F_SETFL, flags) == 0 ? 0 : Fail();
}

int ZqxSetNoDelay(ZQX_SOCKET s, int on) {
    int value = on ? 1 : 0;
    return ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &value, sizeof(value)) == 0 ? 0 : Fail();
}

uint32_t ZqxInetAddr(const char* text) {
    if (!text) return ZQX_INADDR_NONE;
    // inet_addr's reading: "127.1", hexadecimal and octal parts are addresses too.
    in_addr a;
    if (::inet_aton(text, &a) == 0) return ZQX_INADDR_NONE;
    // Already in network byte order, the form ZqxConnectIPv4 expects, so it must not be swapped
    // again.
    return a.s_addr;
}

int ZqxResolveIPv4(const char* host, uint32_t* address) {
    if (!host || !*host || !address) return 0;
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Success is 1 here and failure 0, unlike the calls that return 0 or -1. Resolver errors have
    // their own numbering and do not reach t_socketError. Of several addresses the first is taken.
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
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) return 0;
    // On a non-blocking socket EINPROGRESS also leaves here as a failure, with the connection
    // still being made.
    if (errno != EINTR) return Fail();
    // An interrupted connect goes on in the background: wait for it (within the send time-out,
    // if one is set) and take its outcome, instead of connecting a second time.
    timeval limit{};
    socklen_t limitSize = sizeof(limit);
    ::getsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, &limitSize);
    // A limit of 2 s and 500000 us gives 2500 ms. With no limit, -1 makes poll wait until the
    // connect ends.
    const int ms = (limit.tv_sec || limit.tv_usec)
                       ? static_cast<int>(limit.tv_sec * 1000 + limit.tv_usec / 1000)
                       : -1;
    pollfd p{s, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        // A poll that times out sets no errno, so Fail needs one supplied.
        errno = ready == 0 ? ETIMEDOUT : errno;
        return Fail();
    }
    // Writable only says that the attempt has ended; SO_ERROR says whether it succeeded.
    int error = 0;
    socklen_t errorSize = sizeof(error);
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &errorSize) != 0) return Fail();
    if (error != 0) {
        errno = error;
        return Fail();
    }
    return 0;
}

int ZqxGetSockName(ZQX_SOCKET s, unsigned char address[16]) {
    std::memset(address, 0, 16);
    sockaddr_in local;
    socklen_t size = sizeof(local);
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&local), &size) != 0) return Fail();
    // A socket of another family, such as one from ZqxSocketPair, succeeds with all 16 bytes zero.
    if (local.sin_family != AF_INET) return 0;
    address[0] = 2;  // the family as a little-endian 16-bit value
    // Port and address are copied in network order: port 8080 is stored as the bytes 0x1F, 0x90.
    std::memcpy(address + 2, &local.sin_port, 2);
    std::memcpy(address + 4, &local.sin_addr.s_addr, 4);
    return 0;
}

int ZqxWaitReadable(ZQX_SOCKET s, uint32_t ms) {
    pollfd p;
    p.fd = s;
    p.events = POLLIN;
    p.revents = 0;
    int r = ::poll(&p, 1, static_cast<int>(ms));
    // A signal counts as "nothing yet", so 0 can come before ms has passed.
    if (r < 0) return errno == EINTR ? 0 : Fail();
    // A handle that is no open socket makes the wait itself fail, as a select on it would.
    if (r > 0 && (p.revents & POLLNVAL)) {
        errno = EBADF;
        return Fail();
    }
    return r > 0 ? 1 : 0;
}

ZQX_SOCKET ZqxListenLoopback(uint16_t* port, int backlog) {
    if (!port) return ZQX_INVALID_SOCKET;
    ZQX_SOCKET s = ZqxTcpSocket();
    if (s == ZQX_INVALID_SOCKET) return s;
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in at;
    std::memset(&at, 0, sizeof(at));
    at.sin_family = AF_INET;
    // Port 0 lets the system choose a free one; getsockname then reads it back for the caller.
    at.sin_port = htons(*port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(at);
    if (::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0 || ::listen(s, backlog) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        // Comes before close, which could overwrite the errno of the call that failed.
        Fail();
        ::close(s);
        return ZQX_INVALID_SOCKET;
    }
    *port = ntohs(at.sin_port);
    return s;
}

ZQX_SOCKET ZqxAccept(ZQX_SOCKET listener, uint32_t ms) {
    // With ms 0 there is no wait here, and accept itself blocks unless the listener is
    // non-blocking. A time-out returns the invalid socket without setting an error code.
    if (ms > 0 && ZqxWaitReadable(listener, ms) != 1) return ZQX_INVALID_SOCKET;
    int s;
    do {
        s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    if (s < 0) {
        Fail();
        return ZQX_INVALID_SOCKET;
    }
    return s;
}

int ZqxSocketPair(ZQX_SOCKET pair[2]) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return Fail();
    pair[0] = fds[0];
    pair[1] = fds[1];
    return 0;
}

int ZqxShutdownSend(ZQX_SOCKET s) {
    return ::shutdown(s, SHUT_WR) == 0 ? 0 : Fail();
}

int ZqxResetOnClose(ZQX_SOCKET s) {
    linger immediate;
    immediate.l_onoff = 1;
    // Lingering for zero seconds makes close drop unsent data and reset the TCP connection instead
    // of ending it in the normal way.
    immediate.l_linger = 0;
    return ::setsockopt(s, SOL_SOCKET, SO_LINGER, &immediate, sizeof(immediate)) == 0 ? 0 : Fail();
}

int ZqxSocketLastError() {
    return t_socketError;
}

void ZqxSocketErrorText(int code, char* out, uint32_t size) {
    if (!out || size == 0) return;
    // Back through Fail's numbering: the codes it renames first, then 10000 + errno.
    const int e = code == ZQX_WOULD_BLOCK        ? EAGAIN
                  : code == ZQX_CONNECTION_RESET ? ECONNRESET
                  : code > 10000                 ? code - 10000
                                                 : 0;
    std::snprintf(out, size, "%s", e ? std::strerror(e) : "no system error");
}
