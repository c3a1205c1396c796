// The wait for a socket or an event: which side wins, what it takes from the event, and that
// its time runs on the platform clock that tests move.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ZqxSync.h"
#include "platform/zqx_socket.h"
#include "platform/zqx_testhooks.h"
#include "platform/zqx_wait.h"

namespace {

struct SocketPair {
    SocketPair() { EXPECT_EQ(ZqxSocketPair(s), 0); }
    ~SocketPair() {
        ZqxCloseSocket(s[0]);
        ZqxCloseSocket(s[1]);
    }
    void SendByte() { EXPECT_EQ(ZqxSend(s[1], "x", 1), 1); }
    ZQX_SOCKET s[2];
};

TEST(SocketOrEventWait, ReadableSocketWinsAndLeavesTheEventSet) {
    const struct {
        const char* name;
        bool data;
        bool set;
        ZQX_WAIT_RESULT result;
        bool setAfter;  // the event still holds its signal afterwards
    } cases[] = {
        {"nothing", false, false, ZQX_WAIT_TIMEOUT, false},
        {"data", true, false, ZQX_WAIT_READABLE, false},
        {"event", false, true, ZQX_WAIT_EVENT, false},
        {"both", true, true, ZQX_WAIT_READABLE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair;
        CAutoResetEvent event;
        if (c.data) pair.SendByte();
        if (c.set) event.Set();
        EXPECT_EQ(ZqxWaitSocketOrEvent(pair.s[0], event.handle, 0), c.result);
        EXPECT_EQ(event.Wait(0), c.setAfter ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        // Level-triggered: unread bytes are readable again, with or without the event.
        if (c.data) {
            EXPECT_EQ(ZqxWaitSocketOrEvent(pair.s[0], event.handle, 0), ZQX_WAIT_READABLE);
        }
    }
}

TEST(SocketOrEventWait, EitherSideMayBeLeftOut) {
    SocketPair pair;
    CAutoResetEvent event;
    event.Set();
    EXPECT_EQ(ZqxWaitSocketOrEvent(ZQX_INVALID_SOCKET, event.handle, 0), ZQX_WAIT_EVENT);
    EXPECT_EQ(ZqxWaitSocketOrEvent(ZQX_INVALID_SOCKET, event.handle, 0), ZQX_WAIT_TIMEOUT);
    EXPECT_EQ(ZqxWaitSocketOrEvent(pair.s[0], nullptr, 0), ZQX_WAIT_TIMEOUT);
    pair.SendByte();
    EXPECT_EQ(ZqxWaitSocketOrEvent(pair.s[0], nullptr, 0), ZQX_WAIT_READABLE);
}

TEST(SocketOrEventWait, AHandleThatIsNoSocketFailsTheWait) {
    CAutoResetEvent event;
    EXPECT_EQ(ZqxWaitSocketOrEvent(1 << 20, event.handle, 0), ZQX_WAIT_FAILED);
    EXPECT_NE(ZqxSocketLastError(), 0);
}

// A blocked wait: the event, the socket or the moved clock ends it, each at once.
class SocketOrEventWaitThreaded : public ::testing::Test {
protected:
    void SetUp() override { ZqxTestFreezeTicks(1000); }
    void TearDown() override {
        if (waiter.joinable()) waiter.join();
        ZqxTestResetTicks();
    }
    void Start(uint32_t ms) {
        waiter = std::thread([this, ms] {
            result = ZqxWaitSocketOrEvent(pair.s[0], event.handle, ms);
            done = true;
        });
    }
    // Still inside the wait after a while of real time.
    bool StillWaiting() {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return !done.load();
    }
    ZQX_WAIT_RESULT Result() {
        waiter.join();
        return result;
    }

    SocketPair pair;
    CAutoResetEvent event;
    std::thread waiter;
    std::atomic<bool> done{false};
    ZQX_WAIT_RESULT result = ZQX_WAIT_FAILED;
};

TEST_F(SocketOrEventWaitThreaded, SetWakesAWaitWithoutLimit) {
    Start(ZQX_WAIT_FOREVER);
    ASSERT_TRUE(StillWaiting());
    event.Set();
    EXPECT_EQ(Result(), ZQX_WAIT_EVENT);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);  // the wait took the signal
}

TEST_F(SocketOrEventWaitThreaded, DataWakesAWaitWithoutLimit) {
    Start(ZQX_WAIT_FOREVER);
    ASSERT_TRUE(StillWaiting());
    pair.SendByte();
    EXPECT_EQ(Result(), ZQX_WAIT_READABLE);
}

TEST_F(SocketOrEventWaitThreaded, TimeRunsOnThePlatformClock) {
    Start(45000);
    // Real time does not end it while the clock stands still; moving the clock does, exactly
    // at the limit.
    ASSERT_TRUE(StillWaiting());
    ZqxTestAdvanceTicks(44999);
    ASSERT_TRUE(StillWaiting());
    ZqxTestAdvanceTicks(1);
    EXPECT_EQ(Result(), ZQX_WAIT_TIMEOUT);
    // The moves left nothing behind for the event's own waits.
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

// A signal given during a wait that then ends for another reason is not lost.
TEST_F(SocketOrEventWaitThreaded, ASignalForAWaitThatEndsReadableIsKept) {
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        done = false;
        Start(ZQX_WAIT_FOREVER);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pair.SendByte();
        event.Set();
        const ZQX_WAIT_RESULT r = Result();
        ASSERT_TRUE(r == ZQX_WAIT_READABLE || r == ZQX_WAIT_EVENT);
        // Exactly one signal was given: taken by the wait, or kept for this one.
        EXPECT_EQ(event.Wait(0), r == ZQX_WAIT_READABLE ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        char byte;
        ASSERT_EQ(ZqxRecv(pair.s[0], &byte, 1), 1);
    }
}

}  // namespace
