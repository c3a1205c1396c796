/// @file
/// Scoped critical-section lock and an owned auto-reset event.
#pragma once

#include "ZqxExport.h"
#include "ZqxPlatform.h"

/// Enters the critical section for the lifetime of the object. Re-entry by the thread that
/// already holds the section is allowed, as the section itself allows it.
class ZQX_API CAutoLock {
public:
    /// Takes cs (which may be NULL: nothing is taken) until the end of the scope.
    explicit CAutoLock(CRITICAL_SECTION* cs);
    ~CAutoLock();
    /// A copy would leave the section twice.
    ///@{
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;
    ///@}

private:
    CRITICAL_SECTION* cs;
};

/// Owns one unnamed auto-reset event, created not signalled. A signal given while nobody waits
/// releases exactly one later Wait; several such signals count as one.
class ZQX_API CAutoResetEvent {
public:
    CAutoResetEvent();
    ~CAutoResetEvent();
    /// A copy would close the handle twice.
    ///@{
    CAutoResetEvent(const CAutoResetEvent&) = delete;
    CAutoResetEvent& operator=(const CAutoResetEvent&) = delete;
    ///@}

    /// Nonzero on success.
    ///@{
    int Set();
    int Reset();
    ///@}
    /// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED; ms may be INFINITE. Without a handle the
    /// thread's last error becomes ERROR_INVALID_HANDLE and the result is WAIT_FAILED.
    unsigned long Wait(unsigned long ms);

    /// NULL when the event could not be created.
    ZQX_HANDLE handle;
};
