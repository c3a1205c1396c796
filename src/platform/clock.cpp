// Tick counter and local time as the library reads them: the system's, unless a test moved or
// fixed them.
#include <atomic>
#include <mutex>

#include "platform/zqx_clock.h"
#include "platform/zqx_testhooks.h"
#include "platform/zqx_wait.h"

namespace {

// Tick reads return either a frozen value or the system's ticks plus an offset, and each function
// that changes these wakes the clock's sleepers afterwards. Local time is overridden separately,
// under a mutex, because its flag and structure must be read together.
std::atomic<uint32_t> g_tickOffset{0};
std::atomic<bool> g_ticksFrozen{false};
std::atomic<uint32_t> g_frozenTicks{0};

std::mutex g_timeMutex;
bool g_timeFixed = false;
ZQX_SYSTEMTIME g_fixedTime;

}  // namespace

extern "C" uint32_t ZqxGetTickCount(void) {
    // The acquire pairs with the release in ZqxTestFreezeTicks, which stores the value before the
    // flag, so a reader that sees the flag also sees that value.
    if (g_ticksFrozen.load(std::memory_order_acquire))
        return g_frozenTicks.load(std::memory_order_relaxed);
    return ZqxSystemTicks() + g_tickOffset.load(std::memory_order_relaxed);
}

void ZqxTestSetTickCount(uint32_t now) {
    g_ticksFrozen.store(false, std::memory_order_release);
    // Unsigned wraparound allows setting the clock back: with system ticks at 5000 and now at 100,
    // the offset is 2^32 - 4900 and the sum wraps to 100.
    g_tickOffset.store(now - ZqxSystemTicks(), std::memory_order_relaxed);
    ZqxWakeClockSleepers();
}

void ZqxTestFreezeTicks(uint32_t now) {
    g_frozenTicks.store(now, std::memory_order_relaxed);
    g_ticksFrozen.store(true, std::memory_order_release);
    ZqxWakeClockSleepers();
}

// Moves both values, so the step counts whether the ticks are frozen or running.
void ZqxTestAdvanceTicks(uint32_t ms) {
    g_frozenTicks.fetch_add(ms, std::memory_order_relaxed);
    g_tickOffset.fetch_add(ms, std::memory_order_relaxed);
    ZqxWakeClockSleepers();
}

void ZqxTestResetTicks() {
    g_ticksFrozen.store(false, std::memory_order_release);
    g_tickOffset.store(0, std::memory_order_relaxed);
    ZqxWakeClockSleepers();
}

extern "C" void ZqxGetLocalTime(ZQX_SYSTEMTIME* out) {
    if (!out) return;
    {
        std::lock_guard<std::mutex> guard(g_timeMutex);
        if (g_timeFixed) {
            *out = g_fixedTime;
            return;
        }
    }
    ZqxSystemLocalTime(out);
}

// Null returns to the system's time; otherwise the structure is copied, so the caller's need not
// outlive the call.
void ZqxTestSetLocalTime(const ZQX_SYSTEMTIME* fixed) {
    std::lock_guard<std::mutex> guard(g_timeMutex);
    g_timeFixed = fixed != nullptr;
    if (fixed) g_fixedTime = *fixed;
}
