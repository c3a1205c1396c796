// Auto-reset events are the system's own.
#include <windows.h>

#include "ZqxPlatform.h"

// Creates events that start unsignalled and reset themselves when a wait takes the signal, and
// maps the system's results to 1 or 0. A null handle is turned away before the system call, with
// ERROR_INVALID_HANDLE as the last error.
extern "C" ZQX_HANDLE ZqxCreateEvent(void) {
    return CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

extern "C" int ZqxSetEvent(ZQX_HANDLE event) {
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return SetEvent(event) ? 1 : 0;
}

extern "C" int ZqxResetEvent(ZQX_HANDLE event) {
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return ResetEvent(event) ? 1 : 0;
}

extern "C" unsigned long ZqxWaitEvent(ZQX_HANDLE event, unsigned long ms) {
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // The system's result passes through unchanged; an ms of 0 only tests the event.
    return WaitForSingleObject(event, ms);
}

extern "C" int ZqxCloseEvent(ZQX_HANDLE event) {
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return CloseHandle(event) ? 1 : 0;
}
