// Critical sections are the system's own: the public CRITICAL_SECTION is the real one.
#include <windows.h>

#include "ZqxPlatform.h"

extern "C" int ZqxInitLock(CRITICAL_SECTION* cs, uint32_t spinCount) {
    if (!cs) return 0;
    return InitializeCriticalSectionAndSpinCount(cs, spinCount) ? 1 : 0;
}

extern "C" void ZqxEnterLock(CRITICAL_SECTION* cs) {
    EnterCriticalSection(cs);
}

extern "C" int ZqxTryEnterLock(CRITICAL_SECTION* cs) {
    return TryEnterCriticalSection(cs) ? 1 : 0;
}

extern "C" void ZqxLeaveLock(CRITICAL_SECTION* cs) {
    LeaveCriticalSection(cs);
}

extern "C" void ZqxDeleteLock(CRITICAL_SECTION* cs) {
    if (cs) DeleteCriticalSection(cs);
}
