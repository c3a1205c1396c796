// Growth of heap blocks, with the test control that makes it fail.
#include <atomic>
#include <cstdlib>

#include "platform/test_countdown.h"
#include "platform/zqx_memory.h"
#include "platform/zqx_testhooks.h"

namespace {
std::atomic<int> g_growthsBeforeFailure{-1};  // negative: never fail
}  // namespace

void* ZqxReallocBlock(void* block, size_t bytes) {
    if (bytes == 0 || !zqx::TakeCountdown(g_growthsBeforeFailure)) return nullptr;
    return std::realloc(block, bytes);
}

void ZqxTestFailBlockGrowthAfter(int successes) {
    g_growthsBeforeFailure.store(successes < 0 ? -1 : successes, std::memory_order_relaxed);
}
