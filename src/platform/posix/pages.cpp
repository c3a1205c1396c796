// Page allocation for the block pool's slabs.
#include <sys/mman.h>

#include <atomic>

#include "platform/test_countdown.h"
#include "platform/zqx_testhooks.h"

namespace {
std::atomic<int> g_allocsBeforeFailure{-1};  // negative: never fail
}  // namespace

extern "C" void* ZqxPageAlloc(size_t bytes) {
    // The size test comes first, so a request for zero bytes does not use up one of the
    // countdown's successes.
    if (bytes == 0 || !zqx::TakeCountdown(g_allocsBeforeFailure)) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// The caller must remember the size it asked for: munmap works on an address range, and no length
// is stored with the pages.
extern "C" void ZqxPageFree(void* pages, size_t bytes) {
    if (pages && bytes) munmap(pages, bytes);
}

void ZqxTestFailPageAllocAfter(int successes) {
    g_allocsBeforeFailure.store(successes < 0 ? -1 : successes, std::memory_order_relaxed);
}
