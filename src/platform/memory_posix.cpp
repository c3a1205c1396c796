// Growth of heap blocks, with the test control that makes it fail.
#include <atomic>
#include <cstdlib>

#include "platform/zqx_memory.h"
#include "platform/zqx_testhooks.h"

namespace {
std::atomic<int> g_growthsBeforeFailure{-1};  // negative: never fail

bool InjectedFailure() {
    int left = g_growthsBeforeFailure.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) return true;
        if (g_growthsBeforeFailure.compare_exchange_weak(left, left - 1)) return false;
    }
    return false;
}
}  // namespace

void* ZqxReallocBlock(void* block, size_t bytes) {
    if (bytes == 0 || InjectedFailure()) return nullptr;
    return std::realloc(block, bytes);
}

void ZqxTestFailBlockGrowthAfter(int successes) {
    g_growthsBeforeFailure.store(successes < 0 ? -1 : successes, std::memory_order_relaxed);
}
