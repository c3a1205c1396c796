// Auto-reset event. A signal with threads waiting releases exactly one of them; with none
// waiting it leaves the event signalled for exactly one later wait. Releases are counted, so two
// signals for two blocked waiters wake both (a single flag would let one of them sleep on).
// The waits themselves are in wait_posix.cpp; an eventfd lets them poll the event together
// with a socket.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <new>

#include "platform/posix/event.h"

namespace zqx {

void Sync(EventImpl* e) {
    const bool wanted = e->signalled || e->releases > 0 || e->clockMoved;
    if (wanted == e->fdReadable) return;
    uint64_t value = 1;
    ssize_t done =
        wanted ? ::write(e->fd, &value, sizeof(value)) : ::read(e->fd, &value, sizeof(value));
    // A non-blocking eventfd that holds at most 1 takes an 8-byte write and gives an 8-byte
    // read whenever the flag says so; nothing else touches it.
    if (done == static_cast<ssize_t>(sizeof(value))) e->fdReadable = wanted;
}

void LeaveWithoutSignal(EventImpl* e) {
    --e->waiting;
    if (e->releases > e->waiting) {
        e->releases = e->waiting;
        e->signalled = true;
    }
}

}  // namespace zqx

using zqx::EventImpl;
using zqx::Impl;

extern "C" ZQX_HANDLE ZqxCreateEvent(void) {
    EventImpl* e = new (std::nothrow) EventImpl;
    if (!e) return nullptr;
    e->fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (e->fd < 0) {
        delete e;
        return nullptr;
    }
    return e;
}

extern "C" int ZqxSetEvent(ZQX_HANDLE h) {
    if (!h) {
        ZqxSetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    EventImpl* e = Impl(h);
    std::lock_guard<std::mutex> guard(e->mutex);
    if (e->waiting > e->releases) {
        ++e->releases;
    } else {
        e->signalled = true;
    }
    zqx::Sync(e);
    return 1;
}

extern "C" int ZqxResetEvent(ZQX_HANDLE h) {
    if (!h) {
        ZqxSetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    EventImpl* e = Impl(h);
    std::lock_guard<std::mutex> guard(e->mutex);
    e->signalled = false;
    zqx::Sync(e);
    return 1;
}

extern "C" int ZqxCloseEvent(ZQX_HANDLE h) {
    if (!h) {
        ZqxSetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    EventImpl* e = Impl(h);
    ::close(e->fd);
    delete e;
    return 1;
}
