// The system clock, sleeping and the thread's last error are the system's own.
#include <windows.h>

#include "platform/zqx_clock.h"

// Thin calls to the system's clocks, sleep and last-error value; the tick count is in milliseconds
// and wraps to 0 after about 49.7 days.
uint32_t ZqxSystemTicks() {
    return GetTickCount();
}

uint64_t ZqxSystemMicros() {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    const uint64_t f = static_cast<uint64_t>(frequency.QuadPart);
    const uint64_t n = static_cast<uint64_t>(now.QuadPart);
    // Whole seconds and remainder are scaled apart so that n * 1000000 can't overflow: n = 25, f =
    // 10 gives 2000000 + 500000.
    return n / f * 1000000u + n % f * 1000000u / f;
}

void ZqxSystemLocalTime(ZQX_SYSTEMTIME* out) {
    GetLocalTime(out);
}

extern "C" void ZqxSleep(uint32_t ms) {
    Sleep(ms);
}

extern "C" uint32_t ZqxGetLastError(void) {
    return GetLastError();
}

extern "C" void ZqxSetLastError(uint32_t code) {
    SetLastError(code);
}
