// The state behind a POSIX auto-reset event, shared by the event calls and the waits.
//
// The eventfd is readable exactly while a waiter has something to look at (a kept signal, a
// release for a blocked waiter, or a move of the test clock): whoever changes that state
// under the mutex writes or drains the eventfd to match (Sync), so a poll on it never misses a
// signal and never spins on a stale one.
#pragma once

#include <mutex>

#include "ZqxPlatform.h"

namespace zqx {

struct EventImpl {
    std::mutex mutex;
    int fd = -1;              // eventfd, non-blocking
    bool fdReadable = false;  // what was last written to or drained from fd
    bool signalled = false;   // set while nobody waits; taken by the next wait
    int waiting = 0;          // threads inside a wait
    int releases = 0;         // signals handed to those threads, not yet taken
    bool clockMoved = false;  // a test moved the clock: timed waits look at it again
    int sleeperRefs = 0;      // waits on the test-clock list (wait.cpp)
    EventImpl* nextSleeper = nullptr;
};

inline EventImpl* Impl(ZQX_HANDLE h) {
    return static_cast<EventImpl*>(h);
}

// Under e->mutex: writes or drains the eventfd so that it is readable exactly while there is
// something for a waiter.
void Sync(EventImpl* e);
// Under e->mutex: Sync, except that a write that is due is left to the caller (true), who does
// it with WriteFd after unlocking, so the thread it wakes does not meet the mutex still held.
// A drain that finds the write not yet there leaves fdReadable set; the late write then only
// costs one spurious wake, whose Sync drains it.
bool SyncLeavingWrite(EventImpl* e);
void WriteFd(EventImpl* e);

// Under e->mutex, for a waiter that leaves without taking a signal: releases handed to it go
// back to the event as a kept signal, so no Set is lost.
void LeaveWithoutSignal(EventImpl* e);

}  // namespace zqx
