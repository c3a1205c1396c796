// Re-entrant lock with a spin phase, the behaviour of a critical section with a spin count:
// a futex word (0 free, 1 held, 2 held with sleepers) plus the holder's token and depth.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "ZqxPlatform.h"

namespace {

struct LockImpl {
    std::atomic<int> state;
    uint32_t spin;
    std::atomic<const void*> owner;  // token of the holding thread, NULL when free
    uint32_t depth;                  // entries of the holder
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

void FutexWait(std::atomic<int>* word, int expected) {
    syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr,
            0);
}

void FutexWake(std::atomic<int>* word) {
    syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool TryAcquire(LockImpl* lock) {
    int expected = 0;
    return lock->state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                               std::memory_order_relaxed);
}

void Acquire(LockImpl* lock) {
    if (TryAcquire(lock)) return;
    // Spin on a plain read and try only when the lock looks free, so waiters do not keep
    // stealing the cache line from the holder.
    for (uint32_t i = 0; i < lock->spin; ++i) {
        if (lock->state.load(std::memory_order_relaxed) == 0 && TryAcquire(lock)) return;
        CpuRelax();
    }
    // Sleep until woken; a state of 2 tells the holder that someone waits.
    while (lock->state.exchange(2, std::memory_order_acquire) != 0)
        FutexWait(&lock->state, 2);
}

}  // namespace

extern "C" int ZqxInitLock(CRITICAL_SECTION* cs, uint32_t spinCount) {
    if (!cs) return 0;
    LockImpl* lock = new (cs->opaque) LockImpl;
    lock->state.store(0, std::memory_order_relaxed);
    lock->spin = spinCount;
    lock->owner.store(nullptr, std::memory_order_relaxed);
    lock->depth = 0;
    return 1;
}

extern "C" void ZqxEnterLock(CRITICAL_SECTION* cs) {
    LockImpl* lock = Impl(cs);
    const void* self = SelfToken();
    if (lock->owner.load(std::memory_order_relaxed) == self) {
        ++lock->depth;
        return;
    }
    Acquire(lock);
    lock->owner.store(self, std::memory_order_relaxed);
    lock->depth = 1;
}

extern "C" int ZqxTryEnterLock(CRITICAL_SECTION* cs) {
    LockImpl* lock = Impl(cs);
    const void* self = SelfToken();
    if (lock->owner.load(std::memory_order_relaxed) == self) {
        ++lock->depth;
        return 1;
    }
    if (!TryAcquire(lock)) return 0;
    lock->owner.store(self, std::memory_order_relaxed);
    lock->depth = 1;
    return 1;
}

extern "C" void ZqxLeaveLock(CRITICAL_SECTION* cs) {
    LockImpl* lock = Impl(cs);
    if (--lock->depth != 0) return;
    lock->owner.store(nullptr, std::memory_order_relaxed);
    if (lock->state.exchange(0, std::memory_order_release) == 2) FutexWake(&lock->state);
}

extern "C" void ZqxDeleteLock(CRITICAL_SECTION* cs) {
    if (!cs) return;
    Impl(cs)->~LockImpl();
}
