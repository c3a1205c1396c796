// The system's own clock, beneath the test controls that clock.cpp puts over it.
#pragma once

#include <cstdint>

#include "ZqxPlatform.h"

// The real 32-bit millisecond tick counter.
uint32_t ZqxSystemTicks();
// The real monotonic clock in microseconds, for short spans the tick counter cannot measure
// (tests never move it).
uint64_t ZqxSystemMicros();
// The real local time.
void ZqxSystemLocalTime(ZQX_SYSTEMTIME* out);
