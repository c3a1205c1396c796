// Auto-reset event. A signal with threads waiting releases exactly one of them; with none
// waiting it leaves the event signalled for exactly one later wait. Releases are counted, so two
// signals for two blocked waiters wake both (a single flag would let one of them sleep on).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "ZqxPlatform.h"

namespace {

struct EventImpl {
    std::mutex mutex;
    std::condition_variable cond;
    bool signalled = false;  // set while nobody waits
    int waiting = 0;         // threads blocked in a wait
    int releases = 0;        // signals handed to blocked threads, not yet taken
};

EventImpl* Impl(ZQX_HANDLE h) {
    return static_cast<EventImpl*>(h);
}

}  // namespace

extern "C" ZQX_HANDLE ZqxCreateEvent(void) {
    return new (std::nothrow) EventImpl;
}

extern "C" int ZqxSetEvent(ZQX_HANDLE h) {
    if (!h) {
        ZqxSetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    EventImpl* e = Impl(h);
    {
        std::lock_guard<std::mutex> guard(e->mutex);
        if (e->waiting > e->releases) {
            ++e->releases;
        } else {
            e->signalled = true;
        }
    }
    e->cond.notify_one();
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
    return 1;
}

extern "C" unsigned long ZqxWaitEvent(ZQX_HANDLE h, unsigned long ms) {
    if (!h) {
        ZqxSetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    EventImpl* e = Impl(h);
    std::unique_lock<std::mutex> guard(e->mutex);
    if (e->signalled) {
        e->signalled = false;
        return WAIT_OBJECT_0;
    }
    if (ms == 0) return WAIT_TIMEOUT;
    ++e->waiting;
    auto released = [e] { return e->releases > 0; };
    // The Windows wait takes a 32-bit count, so anything from INFINITE up (a -1 included) waits
    // without limit; such counts would also overflow the clock arithmetic of a timed wait.
    bool got = true;
    if (ms >= INFINITE) {
        e->cond.wait(guard, released);
    } else {
        got = e->cond.wait_for(guard, std::chrono::milliseconds(ms), released);
    }
    --e->waiting;
    if (!got) return WAIT_TIMEOUT;
    --e->releases;
    return WAIT_OBJECT_0;
}

extern "C" int ZqxCloseEvent(ZQX_HANDLE h) {
    if (!h) {
        ZqxSetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    delete Impl(h);
    return 1;
}
