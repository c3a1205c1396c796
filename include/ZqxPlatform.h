/// @file
/// The few operating-system primitives that the public interface names: a re-entrant critical
/// section with a spin count, an auto-reset event handle, the thread's last error, the 32-bit
/// millisecond tick counter, local time, sleeping and page allocation. Hosts on any system use
/// these instead of the native calls, so one host source builds everywhere.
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
/// Opaque storage for a re-entrant lock; only the platform layer looks inside.
struct CRITICAL_SECTION {
    /// Storage for the system lock; only the platform layer reads it.
    alignas(16) unsigned char opaque[96];
};

/// An event handle (the system HANDLE on Windows).
typedef void* ZQX_HANDLE;

#ifndef WAIT_OBJECT_0
/// A wait ended because the event was set.
#define WAIT_OBJECT_0 0x00000000UL
#endif
#ifndef WAIT_TIMEOUT
/// A wait ended because its time ran out.
#define WAIT_TIMEOUT 0x00000102UL
#endif
#ifndef WAIT_FAILED
/// A wait failed (bad handle).
#define WAIT_FAILED 0xFFFFFFFFUL
#endif
#ifndef INFINITE
/// Wait without a time limit.
#define INFINITE 0xFFFFFFFFUL
#endif
#ifndef ERROR_INVALID_HANDLE
/// The last error after an operation on a handle that is not an event's.
#define ERROR_INVALID_HANDLE 6UL
#endif

/// Local calendar time, field for field the Windows SYSTEMTIME.
struct ZQX_SYSTEMTIME {
    /// Year, e.g. 2024.
    uint16_t wYear;
    /// Month, 1 to 12.
    uint16_t wMonth;
    /// Day of the week, 0 Sunday to 6 Saturday.
    uint16_t wDayOfWeek;
    /// Day of the month, 1 to 31.
    uint16_t wDay;
    /// Hour, 0 to 23.
    uint16_t wHour;
    /// Minute, 0 to 59.
    uint16_t wMinute;
    /// Second, 0 to 59.
    uint16_t wSecond;
    /// Millisecond, 0 to 999.
    uint16_t wMilliseconds;
};
#endif

/// A socket handle: 32 bits wide on every system (a Windows SOCKET is too, in a 32-bit
/// process); -1 for none.
typedef int32_t ZQX_SOCKET;
/// The socket value of no connection.
#define ZQX_INVALID_SOCKET (-1)

extern "C" {

// Critical sections: re-entrant by the owning thread; Enter spins up to the count with a try
// before it blocks. Init returns nonzero on success.
/// Makes a re-entrant lock that spins spinCount times before it sleeps.
ZQX_API int ZqxInitLock(CRITICAL_SECTION* cs, uint32_t spinCount);
/// Takes the lock (again, when this thread holds it already).
ZQX_API void ZqxEnterLock(CRITICAL_SECTION* cs);
/// Takes the lock if no other thread holds it: nonzero when taken.
ZQX_API int ZqxTryEnterLock(CRITICAL_SECTION* cs);
/// Gives the lock back once (as often as it was taken).
ZQX_API void ZqxLeaveLock(CRITICAL_SECTION* cs);
/// Ends a lock nobody holds.
ZQX_API void ZqxDeleteLock(CRITICAL_SECTION* cs);

// Auto-reset events. Create returns NULL on failure. Wait returns WAIT_OBJECT_0, WAIT_TIMEOUT or
// WAIT_FAILED (with the last error set); ms may be INFINITE.
/// A new auto-reset event, not set; NULL when none can be made.
ZQX_API ZQX_HANDLE ZqxCreateEvent(void);
/// Sets the event: one waiter (now or the next) goes on, and the event resets.
ZQX_API int ZqxSetEvent(ZQX_HANDLE event);
/// Clears the event.
ZQX_API int ZqxResetEvent(ZQX_HANDLE event);
/// Waits up to ms milliseconds (INFINITE: no limit): WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
ZQX_API unsigned long ZqxWaitEvent(ZQX_HANDLE event, unsigned long ms);
/// Ends the event.
ZQX_API int ZqxCloseEvent(ZQX_HANDLE event);

// The calling thread's last error code.
/// This thread's last error code, as the platform functions leave it.
ZQX_API uint32_t ZqxGetLastError(void);
/// Sets this thread's last error code.
ZQX_API void ZqxSetLastError(uint32_t code);

// Milliseconds since an arbitrary start, wrapping at 2^32 (about every 49.7 days).
/// Milliseconds since an arbitrary start, wrapping modulo 2^32 (compare with TickElapsed).
ZQX_API uint32_t ZqxGetTickCount(void);
/// The local date and time.
ZQX_API void ZqxGetLocalTime(ZQX_SYSTEMTIME* out);
/// Sleeps ms milliseconds.
ZQX_API void ZqxSleep(uint32_t ms);

// The GBK text as UTF-8 in out (size bytes, always NUL-terminated, cut at a whole character):
// the system's texts are GBK, terminals and most files of a Linux host want UTF-8. A byte that
// is no GBK is kept as it is. Returns the number of bytes written before the NUL.
/// Converts GBK text to UTF-8 into out (size bytes, NUL-terminated, cut at a whole character);
/// returns the bytes written without the NUL.
ZQX_API size_t ZqxGbkToUtf8(const char* gbk, char* out, size_t size);

// Committed read-write pages, zero-filled; NULL on failure. Free takes the size given to Alloc.
/// Zero-filled pages of at least bytes bytes from the system; NULL when none are left.
ZQX_API void* ZqxPageAlloc(size_t bytes);
/// Returns pages from ZqxPageAlloc (bytes as given there).
ZQX_API void ZqxPageFree(void* pages, size_t bytes);
}
