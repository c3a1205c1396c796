// Tick counter, local time, sleeping and the thread's last error.
#include <time.h>

#include <atomic>
#include <mutex>

#include "platform/zqx_testhooks.h"
#include "platform/zqx_wait.h"

namespace {

// Supplies ticks, local time, sleeping and a per-thread error code, with test overrides for the
// first two. A tick read returns the frozen value while the flag is set, else the monotonic clock
// plus an offset. Each function that changes the ticks stores the new state first and then calls
// ZqxWakeClockSleepers. ZqxSleep follows neither override.
std::atomic<uint32_t> g_tickOffset{0};
std::atomic<bool> g_ticksFrozen{false};
std::atomic<uint32_t> g_frozenTicks{0};

std::mutex g_timeMutex;
bool g_timeFixed = false;
ZQX_SYSTEMTIME g_fixedTime;

thread_local uint32_t t_lastError = 0;

uint32_t RealTicks() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // The cast wraps the count to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(ms);
}

}  // namespace

extern "C" uint32_t ZqxGetTickCount(void) {
    if (g_ticksFrozen.load(std::memory_order_acquire))
        return g_frozenTicks.load(std::memory_order_relaxed);
    return RealTicks() + g_tickOffset.load(std::memory_order_relaxed);
}

void ZqxTestSetTickCount(uint32_t now) {
    g_ticksFrozen.store(false, std::memory_order_release);
    // Unsigned wrap makes a backward move work: with real ticks 1000 and now 200, the offset is
    // 4294966496 and the sum wraps to 200.
    g_tickOffset.store(now - RealTicks(), std::memory_order_relaxed);
    ZqxWakeClockSleepers();
}

void ZqxTestFreezeTicks(uint32_t now) {
    g_frozenTicks.store(now, std::memory_order_relaxed);
    // Released after the value is stored, so a reader that sees the flag also sees these ticks.
    g_ticksFrozen.store(true, std::memory_order_release);
    ZqxWakeClockSleepers();
}

void ZqxTestAdvanceTicks(uint32_t ms) {
    // Both values advance, so the call works whether or not the ticks are frozen.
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
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    out->wYear = static_cast<uint16_t>(local.tm_year + 1900);
    out->wMonth = static_cast<uint16_t>(local.tm_mon + 1);
    out->wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
    out->wDay = static_cast<uint16_t>(local.tm_mday);
    out->wHour = static_cast<uint16_t>(local.tm_hour);
    out->wMinute = static_cast<uint16_t>(local.tm_min);
    out->wSecond = static_cast<uint16_t>(local.tm_sec);
    out->wMilliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

void ZqxTestSetLocalTime(const ZQX_SYSTEMTIME* fixed) {
    std::lock_guard<std::mutex> guard(g_timeMutex);
    g_timeFixed = fixed != nullptr;
    if (fixed) g_fixedTime = *fixed;
}

extern "C" void ZqxSleep(uint32_t ms) {
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // An interrupted nanosleep writes the remaining time back to ts, so the retry sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

extern "C" uint32_t ZqxGetLastError(void) {
    return t_lastError;
}

extern "C" void ZqxSetLastError(uint32_t code) {
    t_lastError = code;
}
