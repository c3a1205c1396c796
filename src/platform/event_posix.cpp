// Auto-reset event: a flag under a mutex; a signal releases one waiter and clears itself.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "ZqxPlatform.h"

namespace {

struct EventImpl {
    std::mutex mutex;
    std::condition_variable cond;
    bool signalled = false;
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
        e->signalled = true;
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
    // The Windows wait takes a 32-bit count, so anything from INFINITE up (a -1 included) waits
    // without limit; such counts would also overflow the clock arithmetic of a timed wait.
    if (ms >= INFINITE) {
        e->cond.wait(guard, [e] { return e->signalled; });
    } else if (!e->cond.wait_for(guard, std::chrono::milliseconds(ms),
                                 [e] { return e->signalled; })) {
        return WAIT_TIMEOUT;
    }
    e->signalled = false;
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
