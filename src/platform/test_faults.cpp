// The tests' failure countdowns behind the platform's injection points (zqx_faults.h). Part of
// the test support library only.
#include <atomic>
#include <functional>
#include <mutex>

#include "platform/zqx_faults.h"
#include "platform/zqx_testhooks.h"

namespace {

// Successes left before each point fails; negative: never fail.
std::atomic<int> g_pageAllocs{-1};
std::atomic<int> g_blockGrowths{-1};
std::atomic<int> g_fileReplaces{-1};
std::atomic<long long> g_byteLimit{-1};

// Takes one of the successes left: false once none is left (0), true while some are left
// (counting one down) or when the countdown is off (negative).
bool TakeCountdown(std::atomic<int>& left) {
    int now = left.load();
    while (now >= 0) {
        if (now == 0) return false;
        if (left.compare_exchange_weak(now, now - 1)) return true;
    }
    return true;
}

bool Fail(ZqxFault fault) {
    switch (fault) {
        case ZqxFault::kPageAlloc:
            return !TakeCountdown(g_pageAllocs);
        case ZqxFault::kBlockGrowth:
            return !TakeCountdown(g_blockGrowths);
        case ZqxFault::kFileReplace:
            return !TakeCountdown(g_fileReplaces);
    }
    return false;
}

long long WriteLimit() {
    return g_byteLimit.load();
}

void Arm(std::atomic<int>& countdown, int successes) {
    countdown.store(successes < 0 ? -1 : successes);
    ZqxSetFaultProbes(&Fail, &WriteLimit);
}

}  // namespace

void ZqxTestFailPageAllocAfter(int successes) {
    Arm(g_pageAllocs, successes);
}

void ZqxTestFailBlockGrowthAfter(int successes) {
    Arm(g_blockGrowths, successes);
}

void ZqxTestFailFileWritesAfter(int successes) {
    Arm(g_fileReplaces, successes);
}

void ZqxTestFailFileBytesAfter(long long bytes) {
    g_byteLimit.store(bytes < 0 ? -1 : bytes);
    ZqxSetFaultProbes(&Fail, &WriteLimit);
}

namespace {

std::mutex g_pauseMutex;
std::function<void()> g_afterStopStore;

void Pause(ZqxPause point) {
    if (point != ZqxPause::kStopStored) return;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(g_pauseMutex);
        hook = g_afterStopStore;
    }
    if (hook) hook();
}

}  // namespace

void ZqxTestAfterStopStore(std::function<void()> hook) {
    {
        std::lock_guard<std::mutex> guard(g_pauseMutex);
        g_afterStopStore = std::move(hook);
    }
    ZqxSetPauseProbe(&Pause);
}
