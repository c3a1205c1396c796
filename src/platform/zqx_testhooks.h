// Test controls of the platform layer. Only tests and benchmarks call these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZqxPlatform.h"

// Every move of the counter is seen at once by the platform-clock waits in progress
// (zqx_wait.h); a test takes the counter over (set or freeze) before it starts threads that wait.
// Moves the tick counter so that it reads now from this moment on (it keeps running).
void ZqxTestSetTickCount(uint32_t now);
// Stops the tick counter at now: it reads now until moved by ZqxTestAdvanceTicks.
void ZqxTestFreezeTicks(uint32_t now);
// Moves the tick counter (running or frozen) forward by ms.
void ZqxTestAdvanceTicks(uint32_t ms);
// Back to the real, running counter.
void ZqxTestResetTicks();

// Fixes what ZqxGetLocalTime reports; NULL returns to the real local time.
void ZqxTestSetLocalTime(const ZQX_SYSTEMTIME* fixed);

// Lets the next `successes` page allocations succeed and fails every one after them;
// a negative value turns the failure off.
void ZqxTestFailPageAllocAfter(int successes);
// The same for the growth of heap blocks (ZqxReallocBlock, and so every item buffer's growth).
void ZqxTestFailBlockGrowthAfter(int successes);
// After successes more file replacements (ZqxReplaceFile, and so every INI write), each fails
// as on a full disk, leaving the old file; -1 lets them succeed again.
void ZqxTestFailFileWritesAfter(int successes);
// Every file replacement writes at most bytes bytes and then fails as on a full disk (the old
// file stays); -1 lifts the limit.
void ZqxTestFailFileBytesAfter(long long bytes);

// Runs hook on the stopping thread between a stop word's store and its wake-up of the task
// thread (every store, from any thread); an empty hook ends it.
void ZqxTestAfterStopStore(std::function<void()> hook);

// Message boxes (ZqxMessageBox) recorded instead of shown.
struct ZqxTestMessageBox {
    std::string text;
    std::string caption;
    unsigned flags;
};
// true: from now on boxes are recorded, not shown; false: shown again. Clears the record.
void ZqxTestCaptureMessageBoxes(bool capture);
// The boxes recorded since capturing began, in order.
std::vector<ZqxTestMessageBox> ZqxTestCapturedMessageBoxes();
