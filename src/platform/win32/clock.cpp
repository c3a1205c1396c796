// The system clock, sleeping and the thread's last error are the system's own.
#include <windows.h>

#include "platform/zqx_clock.h"

uint32_t ZqxSystemTicks() {
    return GetTickCount();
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
