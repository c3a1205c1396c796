// The few operating-system primitives that the public interface names: a re-entrant critical
// section with a spin count, an auto-reset event handle, the thread's last error, the 32-bit
// millisecond tick counter, local time, sleeping and page allocation. Hosts on any system use
// these instead of the native calls, so one host source builds everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZqxExport.h"

#if defined(_WIN32)
// The system's own names: a host that includes <windows.h> itself sees the same types.
#include <windows.h>

typedef HANDLE ZQX_HANDLE;
typedef SYSTEMTIME ZQX_SYSTEMTIME;
#else
// Opaque storage for a re-entrant lock; only the platform layer looks inside.
struct CRITICAL_SECTION {
    alignas(16) unsigned char opaque[96];
};

typedef void* ZQX_HANDLE;

#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0x00000000UL
#endif
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 0x00000102UL
#endif
#ifndef WAIT_FAILED
#define WAIT_FAILED 0xFFFFFFFFUL
#endif
#ifndef INFINITE
#define INFINITE 0xFFFFFFFFUL
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6UL
#endif

// Local calendar time, field for field the Windows SYSTEMTIME.
struct ZQX_SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
#endif

// A socket handle: 32 bits wide on every system (a Windows SOCKET is too, in a 32-bit
// process); -1 for none.
typedef int32_t ZQX_SOCKET;
#define ZQX_INVALID_SOCKET (-1)

extern "C" {

// Critical sections: re-entrant by the owning thread; Enter spins up to the count with a try
// before it blocks. Init returns nonzero on success.
ZQX_API int ZqxInitLock(CRITICAL_SECTION* cs, uint32_t spinCount);
ZQX_API void ZqxEnterLock(CRITICAL_SECTION* cs);
ZQX_API int ZqxTryEnterLock(CRITICAL_SECTION* cs);
ZQX_API void ZqxLeaveLock(CRITICAL_SECTION* cs);
ZQX_API void ZqxDeleteLock(CRITICAL_SECTION* cs);

// Auto-reset events. Create returns NULL on failure. Wait returns WAIT_OBJECT_0, WAIT_TIMEOUT or
// WAIT_FAILED (with the last error set); ms may be INFINITE.
ZQX_API ZQX_HANDLE ZqxCreateEvent(void);
ZQX_API int ZqxSetEvent(ZQX_HANDLE event);
ZQX_API int ZqxResetEvent(ZQX_HANDLE event);
ZQX_API unsigned long ZqxWaitEvent(ZQX_HANDLE event, unsigned long ms);
ZQX_API int ZqxCloseEvent(ZQX_HANDLE event);

// The calling thread's last error code.
ZQX_API uint32_t ZqxGetLastError(void);
ZQX_API void ZqxSetLastError(uint32_t code);

// Milliseconds since an arbitrary start, wrapping at 2^32 (about every 49.7 days).
ZQX_API uint32_t ZqxGetTickCount(void);
ZQX_API void ZqxGetLocalTime(ZQX_SYSTEMTIME* out);
ZQX_API void ZqxSleep(uint32_t ms);

// The GBK text as UTF-8 in out (size bytes, always NUL-terminated, cut at a whole character):
// the system's texts are GBK, terminals and most files of a Linux host want UTF-8. A byte that
// is no GBK is kept as it is. Returns the number of bytes written before the NUL.
ZQX_API size_t ZqxGbkToUtf8(const char* gbk, char* out, size_t size);

// Committed read-write pages, zero-filled; NULL on failure. Free takes the size given to Alloc.
ZQX_API void* ZqxPageAlloc(size_t bytes);
ZQX_API void ZqxPageFree(void* pages, size_t bytes);
}
