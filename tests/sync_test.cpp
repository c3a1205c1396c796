// Scoped lock and auto-reset event.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ZqxSync.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MillisSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(AutoResetEventTest, SignalsBeforeAWaitCountAsOne) {
    CAutoResetEvent event;
    ASSERT_NE(event.handle, nullptr);
    EXPECT_NE(event.Set(), 0);
    EXPECT_NE(event.Set(), 0);
    EXPECT_EQ(event.Wait(1000), WAIT_OBJECT_0);

    Clock::time_point start = Clock::now();
    EXPECT_EQ(event.Wait(100), 0x102UL);
    int64_t waited = MillisSince(start);
    EXPECT_GE(waited, 90);
    EXPECT_LT(waited, 2000);
}

TEST(AutoResetEventTest, ResetDropsAPendingSignal) {
    CAutoResetEvent event;
    ASSERT_NE(event.handle, nullptr);
    EXPECT_NE(event.Set(), 0);
    EXPECT_NE(event.Reset(), 0);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

TEST(AutoResetEventTest, WithoutHandleWaitFailsWithInvalidHandle) {
    CAutoResetEvent event;
    ZqxCloseEvent(event.handle);
    event.handle = nullptr;  // as if creation had failed; the destructor must not close it

    ZqxSetLastError(0);
    EXPECT_EQ(event.Wait(0), WAIT_FAILED);
    EXPECT_EQ(ZqxGetLastError(), 6u);
    ZqxSetLastError(0);
    EXPECT_EQ(event.Wait(INFINITE), WAIT_FAILED);
    EXPECT_EQ(ZqxGetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(event.Set(), 0);
    EXPECT_EQ(event.Reset(), 0);
}

// A waiter blocks until signalled, also with the all-ones count that means INFINITE to the
// 32-bit Windows wait (it must not turn into an immediate time-out on a 64-bit long).
TEST(AutoResetEventThreadedTest, SetReleasesABlockedWaiter) {
    const unsigned long counts[] = {INFINITE, static_cast<unsigned long>(-1), 60000};
    for (unsigned long ms : counts) {
        SCOPED_TRACE(ms);
        CAutoResetEvent event;
        std::atomic<bool> returned{false};
        unsigned long result = 0xDEAD;
        std::thread waiter([&] {
            result = event.Wait(ms);
            returned = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(returned.load());
        EXPECT_NE(event.Set(), 0);
        waiter.join();
        EXPECT_EQ(result, WAIT_OBJECT_0);
        EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);  // the release consumed the signal
    }
}

// Each signal given while threads wait releases one of them: two signals for two blocked
// waiters wake both, however quickly they follow each other.
TEST(AutoResetEventThreadedTest, TwoSignalsReleaseTwoBlockedWaiters) {
    for (int round = 0; round < 100; ++round) {
        CAutoResetEvent event;
        std::atomic<int> blocked{0};
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int w = 0; w < 2; ++w) {
            waiters.emplace_back([&] {
                ++blocked;
                if (event.Wait(5000) == WAIT_OBJECT_0) ++released;
            });
        }
        while (blocked.load() < 2)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // both inside the wait
        event.Set();
        event.Set();
        for (std::thread& t : waiters)
            t.join();
        ASSERT_EQ(released.load(), 2) << "round " << round;
        EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
    }
}

bool OtherThreadCanEnter(CRITICAL_SECTION* cs) {
    bool entered = false;
    std::thread other([&] {
        entered = ZqxTryEnterLock(cs) != 0;
        if (entered) ZqxLeaveLock(cs);
    });
    other.join();
    return entered;
}

TEST(AutoLockThreadedTest, ReentersAndExcludesOtherThreadsUntilTheOuterScopeEnds) {
    CRITICAL_SECTION cs;
    ASSERT_NE(ZqxInitLock(&cs, 4000), 0);
    {
        CAutoLock outer(&cs);
        {
            CAutoLock inner(&cs);  // same thread: must not deadlock
            EXPECT_FALSE(OtherThreadCanEnter(&cs));
        }
        EXPECT_FALSE(OtherThreadCanEnter(&cs));
    }
    EXPECT_TRUE(OtherThreadCanEnter(&cs));
    ZqxDeleteLock(&cs);
}

}  // namespace
