// Thin wrappers over the platform's critical sections and events.
#include "ZqxSync.h"

// The lock lasts from here to the end of the object's scope, on every way out of it, so the
// section must outlive the object.
CAutoLock::CAutoLock(CRITICAL_SECTION* section) : cs(section) {
    ZqxEnterLock(cs);
}

CAutoLock::~CAutoLock() {
    ZqxLeaveLock(cs);
}

CAutoResetEvent::CAutoResetEvent() : handle(ZqxCreateEvent()) {}

CAutoResetEvent::~CAutoResetEvent() {
    if (handle) ZqxCloseEvent(handle);
}

int CAutoResetEvent::Set() {
    return ZqxSetEvent(handle);
}

int CAutoResetEvent::Reset() {
    return ZqxResetEvent(handle);
}

unsigned long CAutoResetEvent::Wait(unsigned long ms) {
    // A missing handle fails at once, with a last error to explain WAIT_FAILED.
    if (!handle) {
        ZqxSetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return ZqxWaitEvent(handle, ms);
}
