// Failure injection points of the platform layer. Nothing that ships sets a probe, so a point
// costs one read of a null pointer; the test support library sets them (its controls are in
// zqx_testhooks.h).
#pragma once

#include <cstddef>

enum class ZqxFault {
    kPageAlloc,    // ZqxPageAlloc
    kBlockGrowth,  // ZqxReallocBlock
    kFileReplace,  // ZqxReplaceFile, before its first byte
};

// true when the call at fault is to fail.
typedef bool (*ZqxFaultProbe)(ZqxFault fault);
// The bytes a file replacement may write before it fails as on a full disk; -1 for no limit.
typedef long long (*ZqxWriteLimitProbe)();

// Installs the probes (NULL: none).
void ZqxSetFaultProbes(ZqxFaultProbe fail, ZqxWriteLimitProbe writeLimit);

bool ZqxFaultInjected(ZqxFault fault);
// How many of chunk bytes a file replacement may write once done bytes went out: all of them
// without a limit; under a limit what is left of it (0 once it is used up).
size_t ZqxFileWriteAllowed(size_t done, size_t chunk);

// Pause points: places where a test holds one thread while others go on, to put a race in a
// fixed order. Nothing that ships sets the probe.
enum class ZqxPause {
    kStopStored,  // a stop word was stored; its wake-up not yet given
};
typedef void (*ZqxPauseProbe)(ZqxPause point);
void ZqxSetPauseProbe(ZqxPauseProbe probe);
void ZqxPauseAt(ZqxPause point);
