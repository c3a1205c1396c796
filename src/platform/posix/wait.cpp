// The waits on an auto-reset event: the event's own (on the real clock, as the event's users
// expect) and the wait for a socket or the event (on the platform clock, which tests move).
// Both poll the event's eventfd; see event.h for how it mirrors the event's state.
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>

#include "platform/posix/event.h"
#include "platform/posix/socket_error.h"
#include "platform/zqx_clock.h"
#include "platform/zqx_wait.h"

using zqx::EventImpl;

namespace {

// Set by the first move of the test clock; until then no wait registers for the moves.
std::atomic<bool> g_clockUnderTest{false};
// Events with a platform-clock wait in progress, while tests drive the clock.
std::mutex g_sleepersMutex;
EventImpl* g_sleepers = nullptr;

// A socket wait without an event cannot be told that the clock moved: it looks again this often.
constexpr int kSocketOnlySliceMs = 5;

// The end of a wait, on the real clock or on the platform clock.
class Deadline {
public:
    Deadline(uint32_t ms, bool platformClock)
        : ms(ms), platformClock(platformClock), start(Now()) {}

    bool OnPlatformClock() const { return platformClock; }

    // Milliseconds left (0 when the time is up), -1 without limit.
    int Left() const {
        if (ms == ZQX_WAIT_FOREVER) return -1;
        const uint32_t passed = Now() - start;
        if (passed >= ms) return 0;
        const uint32_t left = ms - passed;
        return left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }

private:
    uint32_t Now() const { return platformClock ? ZqxGetTickCount() : ZqxSystemTicks(); }

    uint32_t ms;
    bool platformClock;
    uint32_t start;
};

// Keeps the event on the test-clock list for the length of one wait.
class SleeperScope {
public:
    explicit SleeperScope(EventImpl* event) : e(event) {
        if (!e) return;
        std::lock_guard<std::mutex> guard(g_sleepersMutex);
        if (e->sleeperRefs++ == 0) {
            e->nextSleeper = g_sleepers;
            g_sleepers = e;
        }
    }
    ~SleeperScope() {
        if (!e) return;
        std::lock_guard<std::mutex> guard(g_sleepersMutex);
        if (--e->sleeperRefs != 0) return;
        for (EventImpl** at = &g_sleepers; *at; at = &(*at)->nextSleeper) {
            if (*at == e) {
                *at = e->nextSleeper;
                break;
            }
        }
        // A move that came after the wait ended is no business of the next wait.
        std::lock_guard<std::mutex> event(e->mutex);
        e->clockMoved = false;
        zqx::Sync(e);
    }
    SleeperScope(const SleeperScope&) = delete;
    SleeperScope& operator=(const SleeperScope&) = delete;

private:
    EventImpl* e;
};

// Under e->mutex, for a waiter counted in e->waiting: takes a release or the kept signal.
bool TakeSignal(EventImpl* e) {
    if (e->releases > 0) {
        --e->releases;
    } else if (e->signalled) {
        e->signalled = false;
    } else {
        return false;
    }
    --e->waiting;
    zqx::Sync(e);
    return true;
}

void Leave(EventImpl* e) {
    if (!e) return;
    std::lock_guard<std::mutex> guard(e->mutex);
    zqx::LeaveWithoutSignal(e);
    zqx::Sync(e);
}

// sockEvents: POLLIN for a readable socket, POLLOUT for a connect's outcome.
ZQX_WAIT_RESULT Wait(ZQX_SOCKET sock, short sockEvents, EventImpl* e, const Deadline& deadline) {
    pollfd fds[2];
    int count = 0;
    if (sock != ZQX_INVALID_SOCKET) fds[count++] = pollfd{sock, sockEvents, 0};
    if (e) fds[count++] = pollfd{e->fd, POLLIN, 0};
    const bool underTest =
        deadline.OnPlatformClock() && g_clockUnderTest.load(std::memory_order_acquire);
    SleeperScope sleeper(underTest ? e : nullptr);
    if (e) {
        std::lock_guard<std::mutex> guard(e->mutex);
        ++e->waiting;
    }
    for (;;) {
        int timeout = deadline.Left();
        if (underTest && !e && (timeout < 0 || timeout > kSocketOnlySliceMs))
            timeout = kSocketOnlySliceMs;
        const int ready = ::poll(fds, static_cast<nfds_t>(count), timeout);
        if (ready < 0 && errno != EINTR) {
            zqx::SocketFailFromErrno();
            Leave(e);
            return ZQX_WAIT_FAILED;
        }
        if (ready > 0 && sock != ZQX_INVALID_SOCKET && fds[0].revents != 0) {
            Leave(e);
            if (fds[0].revents & POLLNVAL) {
                // A handle that is no open socket fails the wait, as a select on it would.
                errno = EBADF;
                zqx::SocketFailFromErrno();
                return ZQX_WAIT_FAILED;
            }
            return ZQX_WAIT_READABLE;
        }
        if (e) {
            std::lock_guard<std::mutex> guard(e->mutex);
            if (TakeSignal(e)) return ZQX_WAIT_EVENT;
            // Nothing to take: a move of the clock, or a Set's write that came after its
            // signal was taken (event.h). Either way the eventfd is drained here, or the
            // next poll would return at once, again and again.
            e->clockMoved = false;
            zqx::Sync(e);
            if (deadline.Left() == 0) {
                zqx::LeaveWithoutSignal(e);
                zqx::Sync(e);
                return ZQX_WAIT_TIMEOUT;
            }
        } else if (deadline.Left() == 0) {
            return ZQX_WAIT_TIMEOUT;
        }
    }
}

}  // namespace

extern "C" unsigned long ZqxWaitEvent(ZQX_HANDLE h, unsigned long ms) {
    if (!h) {
        ZqxSetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    EventImpl* e = zqx::Impl(h);
    {
        std::lock_guard<std::mutex> guard(e->mutex);
        if (e->signalled) {
            e->signalled = false;
            zqx::Sync(e);
            return WAIT_OBJECT_0;
        }
        if (ms == 0) return WAIT_TIMEOUT;
    }
    // The Windows wait takes a 32-bit count, so anything from INFINITE up (a -1 included) waits
    // without limit.
    const uint32_t limit = ms >= INFINITE ? ZQX_WAIT_FOREVER : static_cast<uint32_t>(ms);
    switch (Wait(ZQX_INVALID_SOCKET, POLLIN, e, Deadline(limit, false))) {
        case ZQX_WAIT_EVENT:
            return WAIT_OBJECT_0;
        case ZQX_WAIT_TIMEOUT:
            return WAIT_TIMEOUT;
        default:
            return WAIT_FAILED;
    }
}

ZQX_WAIT_RESULT ZqxWaitSocketOrEvent(ZQX_SOCKET sock, ZQX_HANDLE event, uint32_t ms) {
    return Wait(sock, POLLIN, zqx::Impl(event), Deadline(ms, true));
}

ZQX_WAIT_RESULT ZqxConnectOrEvent(ZQX_SOCKET sock, uint32_t address, uint16_t port,
                                  ZQX_HANDLE event, uint32_t ms) {
    const Deadline deadline(ms, true);
    const int flags = ::fcntl(sock, F_GETFL, 0);
    if (flags < 0 || ::fcntl(sock, F_SETFL, flags | O_NONBLOCK) != 0) {
        zqx::SocketFailFromErrno();
        return ZQX_WAIT_FAILED;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    ZQX_WAIT_RESULT result = ZQX_WAIT_READABLE;
    if (::connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        if (errno != EINPROGRESS) {
            zqx::SocketFailFromErrno();
            result = ZQX_WAIT_FAILED;
        } else {
            result = Wait(sock, POLLOUT, zqx::Impl(event), deadline);
        }
    }
    if (result == ZQX_WAIT_READABLE) {
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            if (error != 0) errno = error;
            zqx::SocketFailFromErrno();
            result = ZQX_WAIT_FAILED;
        }
    } else if (result == ZQX_WAIT_TIMEOUT) {
        errno = ETIMEDOUT;
        zqx::SocketFailFromErrno();
    }
    ::fcntl(sock, F_SETFL, flags);
    return result;
}

void ZqxWakeClockSleepers() {
    g_clockUnderTest.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> guard(g_sleepersMutex);
    for (EventImpl* e = g_sleepers; e; e = e->nextSleeper) {
        std::lock_guard<std::mutex> event(e->mutex);
        e->clockMoved = true;
        zqx::Sync(e);
    }
}
