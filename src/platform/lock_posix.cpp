// Re-entrant lock with a spin phase, the behaviour of a critical section with a spin count.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <new>

#include "ZqxPlatform.h"

namespace {

struct LockImpl {
    pthread_mutex_t mutex;
    std::atomic<const void*> owner;  // token of the holding thread, NULL when free
    uint32_t depth;                  // re-entries of the holder
    uint32_t spin;
};
static_assert(sizeof(LockImpl) <= sizeof(CRITICAL_SECTION::opaque), "lock storage too small");
static_assert(alignof(LockImpl) <= alignof(CRITICAL_SECTION), "lock storage misaligned");

// The address of a thread-local is unique among the live threads.
const void* SelfToken() {
    static thread_local char token;
    return &token;
}

LockImpl* Impl(CRITICAL_SECTION* cs) {
    return reinterpret_cast<LockImpl*>(cs->opaque);
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void Acquired(LockImpl* lock, const void* self) {
    lock->owner.store(self, std::memory_order_relaxed);
    lock->depth = 1;
}

}  // namespace

extern "C" int ZqxInitLock(CRITICAL_SECTION* cs, uint32_t spinCount) {
    if (!cs) return 0;
    LockImpl* lock = new (cs->opaque) LockImpl;
    if (pthread_mutex_init(&lock->mutex, nullptr) != 0) return 0;
    lock->owner.store(nullptr, std::memory_order_relaxed);
    lock->depth = 0;
    lock->spin = spinCount;
    return 1;
}

extern "C" void ZqxEnterLock(CRITICAL_SECTION* cs) {
    LockImpl* lock = Impl(cs);
    const void* self = SelfToken();
    if (lock->owner.load(std::memory_order_relaxed) == self) {
        ++lock->depth;
        return;
    }
    // Spin on a plain read and try only when the lock looks free, so waiters do not keep
    // stealing the cache line from the holder.
    for (uint32_t i = 0; i < lock->spin; ++i) {
        if (lock->owner.load(std::memory_order_relaxed) == nullptr &&
            pthread_mutex_trylock(&lock->mutex) == 0) {
            Acquired(lock, self);
            return;
        }
        CpuRelax();
    }
    pthread_mutex_lock(&lock->mutex);
    Acquired(lock, self);
}

extern "C" int ZqxTryEnterLock(CRITICAL_SECTION* cs) {
    LockImpl* lock = Impl(cs);
    const void* self = SelfToken();
    if (lock->owner.load(std::memory_order_relaxed) == self) {
        ++lock->depth;
        return 1;
    }
    if (pthread_mutex_trylock(&lock->mutex) != 0) return 0;
    Acquired(lock, self);
    return 1;
}

extern "C" void ZqxLeaveLock(CRITICAL_SECTION* cs) {
    LockImpl* lock = Impl(cs);
    if (--lock->depth == 0) {
        lock->owner.store(nullptr, std::memory_order_relaxed);
        pthread_mutex_unlock(&lock->mutex);
    }
}

extern "C" void ZqxDeleteLock(CRITICAL_SECTION* cs) {
    if (!cs) return;
    LockImpl* lock = Impl(cs);
    pthread_mutex_destroy(&lock->mutex);
    lock->~LockImpl();
}
