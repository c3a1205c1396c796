// The wait for a socket or an event: the socket's read and close events selected into an event
// object (WSAEventSelect), waited on together with the auto-reset event in one
// WaitForMultipleObjects, the socket first so that a readable socket wins and the event keeps
// its signal.
#include <windows.h>
#include <winsock2.h>

#include <atomic>

#include "platform/win32/socket_mode.h"
#include "platform/zqx_wait.h"

namespace {

// Set by the first move of the test clock: from then on timed waits look at the clock this
// often, so a move ends them as the moved clock says.
std::atomic<bool> g_clockUnderTest{false};
constexpr DWORD kTestClockSliceMs = 5;

// Milliseconds left of a wait of ms from start on the platform clock; INFINITE without limit.
DWORD Left(uint32_t start, uint32_t ms) {
    if (ms == ZQX_WAIT_FOREVER) return INFINITE;
    const uint32_t passed = ZqxGetTickCount() - start;
    return passed >= ms ? 0 : ms - passed;
}

// 1 when the socket can be read now (bytes, the peer's close or an error), 0 when not, -1 when
// it is no socket (the socket error then says why).
int ReadableNow(SOCKET s) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval now = {0, 0};
    const int r = ::select(0, &readable, nullptr, nullptr, &now);
    return r == SOCKET_ERROR ? -1 : (r > 0 ? 1 : 0);
}

// Selects the socket's read and close events into an event object for the length of one wait;
// afterwards the socket is in the mode it was in before (the selection makes it non-blocking).
class SocketEvents {
public:
    SocketEvents(SOCKET socket, long events) : s(socket), event(WSACreateEvent()) {
        if (event == WSA_INVALID_EVENT) return;
        if (WSAEventSelect(s, event, events) != 0) {
            WSACloseEvent(event);
            event = WSA_INVALID_EVENT;
        }
    }
    ~SocketEvents() {
        if (event == WSA_INVALID_EVENT) return;
        const int error = WSAGetLastError();
        WSAEventSelect(s, nullptr, 0);
        WSACloseEvent(event);
        if (!zqx::IsNonBlocking(s)) {
            u_long blocking = 0;
            ioctlsocket(s, FIONBIO, &blocking);
        }
        WSASetLastError(error);
    }
    SocketEvents(const SocketEvents&) = delete;
    SocketEvents& operator=(const SocketEvents&) = delete;

    bool Ready() const { return event != WSA_INVALID_EVENT; }
    HANDLE Handle() const { return event; }

private:
    SOCKET s;
    WSAEVENT event;
};

ZQX_WAIT_RESULT WaitOn(const HANDLE* handles, DWORD count, bool withSocket, uint32_t start,
                       uint32_t ms) {
    for (;;) {
        DWORD timeout = Left(start, ms);
        if (g_clockUnderTest.load(std::memory_order_acquire) && timeout > kTestClockSliceMs)
            timeout = kTestClockSliceMs;
        DWORD r = WAIT_TIMEOUT;
        if (count > 0) {
            r = WaitForMultipleObjects(count, handles, FALSE, timeout);
        } else {
            Sleep(timeout);
        }
        if (r == WAIT_TIMEOUT) {
            if (Left(start, ms) == 0) return ZQX_WAIT_TIMEOUT;
            continue;
        }
        if (r == WAIT_OBJECT_0 && withSocket) return ZQX_WAIT_READABLE;
        if (r < WAIT_OBJECT_0 + count) return ZQX_WAIT_EVENT;
        return ZQX_WAIT_FAILED;
    }
}

}  // namespace

ZQX_WAIT_RESULT ZqxWaitSocketOrEvent(ZQX_SOCKET sock, ZQX_HANDLE event, uint32_t ms) {
    const uint32_t start = ZqxGetTickCount();
    if (sock == ZQX_INVALID_SOCKET) {
        HANDLE handles[1] = {event};
        return WaitOn(handles, event ? 1 : 0, false, start, ms);
    }
    const SOCKET s = static_cast<SOCKET>(static_cast<uint32_t>(sock));
    // Readiness is level-triggered: what is there already counts at once.
    const int now = ReadableNow(s);
    if (now < 0) return ZQX_WAIT_FAILED;
    if (now > 0) return ZQX_WAIT_READABLE;
    if (ms == 0) {
        if (event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return ZQX_WAIT_EVENT;
        return ZQX_WAIT_TIMEOUT;
    }
    SocketEvents selected(s, FD_READ | FD_CLOSE);
    if (!selected.Ready()) return ZQX_WAIT_FAILED;
    HANDLE handles[2] = {selected.Handle(), event};
    return WaitOn(handles, event ? 2 : 1, true, start, ms);
}

ZQX_WAIT_RESULT ZqxConnectOrEvent(ZQX_SOCKET sock, uint32_t address, uint16_t port,
                                  ZQX_HANDLE event, uint32_t ms) {
    const uint32_t start = ZqxGetTickCount();
    const SOCKET s = static_cast<SOCKET>(static_cast<uint32_t>(sock));
    // The selection makes the socket non-blocking for the connect; its end restores the mode.
    SocketEvents selected(s, FD_CONNECT);
    if (!selected.Ready()) return ZQX_WAIT_FAILED;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) return ZQX_WAIT_READABLE;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return ZQX_WAIT_FAILED;
    HANDLE handles[2] = {selected.Handle(), event};
    const ZQX_WAIT_RESULT result = WaitOn(handles, event ? 2 : 1, true, start, ms);
    if (result == ZQX_WAIT_TIMEOUT) WSASetLastError(WSAETIMEDOUT);
    if (result != ZQX_WAIT_READABLE) return result;
    WSANETWORKEVENTS happened;
    if (WSAEnumNetworkEvents(s, selected.Handle(), &happened) != 0) return ZQX_WAIT_FAILED;
    const int error = happened.iErrorCode[FD_CONNECT_BIT];
    if (error != 0) {
        WSASetLastError(error);
        return ZQX_WAIT_FAILED;
    }
    return ZQX_WAIT_READABLE;
}

void ZqxWakeClockSleepers() {
    g_clockUnderTest.store(true, std::memory_order_release);
}
