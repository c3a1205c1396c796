// Page allocation for the block pool's slabs: committed at once, placed top-down so the
// long-lived slabs stay out of the way of the heap's growth.
#include <windows.h>

#include <atomic>

#include "platform/test_countdown.h"
#include "platform/zqx_testhooks.h"

namespace {
std::atomic<int> g_allocsBeforeFailure{-1};  // negative: never fail
}  // namespace

extern "C" void* ZqxPageAlloc(size_t bytes) {
    if (bytes == 0 || !zqx::TakeCountdown(g_allocsBeforeFailure)) return nullptr;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
}

extern "C" void ZqxPageFree(void* pages, size_t bytes) {
    if (pages && bytes) VirtualFree(pages, 0, MEM_RELEASE);
}

void ZqxTestFailPageAllocAfter(int successes) {
    g_allocsBeforeFailure.store(successes < 0 ? -1 : successes, std::memory_order_relaxed);
}
