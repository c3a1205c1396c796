// Auto-reset event. A signal with threads waiting releases exactly one of them; with none
// waiting it leaves the event signalled for exactly one later wait. Releases are counted, so two
// signals for two blocked waiters wake both (a single flag would let one of them sleep on).
// The waits themselves are in wait.cpp; an eventfd lets them poll the event together
// with a socket.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <new>

#include "platform/posix/event.h"

namespace zqx {

bool SyncLeavingWrite(EventImpl* e) {
    const bool wanted = e->signalled || e->releases > 0 || e->clockMoved;
    if (wanted == e->fdReadable) return false;
    e->fdReadable = wanted;
    if (wanted) return true;
    uint64_t value = 0;
    // Nothing to read yet: the write decided before is still on its way (see the header).
    if (::read(e->fd, &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value)))
        e->fdReadable = true;
    return false;
}

void WriteFd(EventImpl* e) {
    // The eventfd holds at most 1 (only one write is ever on its way), so this cannot block.
    const uint64_t value = 1;
    const ssize_t done = ::write(e->fd, &value, sizeof(value));
    (void)done;
}

void Sync(EventImpl* e) {
    if (SyncLeavingWrite(e)) WriteFd(e);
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
    bool write;
    {
        std::lock_guard<std::mutex> guard(e->mutex);
        if (e->waiting > e->releases) {
            ++e->releases;
        } else {
            e->signalled = true;
        }
        write = zqx::SyncLeavingWrite(e);
    }
    // Outside the lock: the thread this wakes takes the mutex first thing.
    if (write) zqx::WriteFd(e);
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
