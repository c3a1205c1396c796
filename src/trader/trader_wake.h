// The task thread's own wake-up, kept in a table beside the trader object (whose layout
// adapters are built against): AddTask and every store of the stop word signal it, and the loop
// (and a login it is in) sleeps on it together with the socket. The trader's taskEvent stays
// the adapters' own, for WaitTask; the loop never takes its signals.
//
// The event is made when the built-in loop starts (Arm), not with the trader: a trader whose
// loop never runs (an adapter with a loop of its own) holds no more system objects than before.
//
// A task signals the event only while the thread sleeps on it: a thread that is awake (running
// work, or looking at its queue and socket in the low-latency mode) sees the mark at its next
// look, and the wake-up costs the queueing thread no system call.
#pragma once

#include <atomic>
#include <cstdint>

#include "ZqxPlatform.h"

class CRavuZaduve;

namespace zqx {

class CTraderWake {
public:
    // NULL when memory ran out.
    static CTraderWake* Make();
    // Makes the event if there is none yet; false when it cannot be made.
    bool Arm();

    // A task was queued: marks it, and sets the event if the thread sleeps (only an armed
    // thread sleeps on it).
    void TaskQueued() {
        if (marked.exchange(1) == 0 && asleep.load() != 0) ZqxSetEvent(event.load());
    }
    // A stop was stored: sets the event whatever the thread is doing, so a sleep that is about
    // to begin returns at once. Before the event is made there is nobody to wake: the loop looks
    // at the stop word after it armed and before it sleeps.
    void StopStored() {
        marked.store(1);
        if (ZQX_HANDLE e = event.load()) ZqxSetEvent(e);
    }
    // At the start of each pass, before the queue is looked at: the mark is taken.
    void TakeMark() { marked.store(0); }
    bool Marked() const { return marked.load() != 0; }
    // The event itself (NULL until armed), for a wait that only a stop is to end (the login's):
    // tasks never set it while the thread is not in Sleep.
    ZQX_HANDLE Event() const { return event.load(); }

    // The thread's sleep on the socket (may be ZQX_INVALID_SOCKET) and the event, at most ms
    // (ZQX_WAIT_FOREVER: no limit); what ZqxWaitSocketOrEvent gives. With tasks true a task
    // queued since the last TakeMark ends it before it begins (ZQX_WAIT_EVENT); the stop word is
    // looked at after the thread is marked as asleep, so a stop stored at any moment ends it.
    int Sleep(int32_t sock, const volatile int32_t* stop, uint32_t ms, bool tasks);

    // The low-latency mode's time after the last work (0: off).
    void SetBusyWaitMicros(uint32_t us) { busyMicros.store(us, std::memory_order_relaxed); }
    uint32_t BusyWaitMicros() const { return busyMicros.load(std::memory_order_relaxed); }

    // One more holder; the record ends with the last Release.
    void Hold() { refs.fetch_add(1); }
    void Release();

private:
    CTraderWake() = default;
    ~CTraderWake();

    std::atomic<ZQX_HANDLE> event{nullptr};
    std::atomic<uint32_t> marked{0};
    std::atomic<uint32_t> asleep{0};
    std::atomic<uint32_t> busyMicros{0};
    std::atomic<int> refs{1};
};

// Made by the trader's constructor, ended by its destructor (a stop in progress holds it a
// little longer).
void MakeTraderWake(const CRavuZaduve* trader);
void DropTraderWake(const CRavuZaduve* trader);
// The trader's wake-up, or NULL when none could be made. Valid while the trader lives.
CTraderWake* FindTraderWake(const CRavuZaduve* trader);
// The event that a stop sets for the trader's waits (the login's and the connect's), or NULL
// when the built-in loop did not arm one (the waits then look at the stop word every 10 ms).
inline ZQX_HANDLE LoopWakeEvent(const CRavuZaduve* trader) {
    CTraderWake* wake = FindTraderWake(trader);
    return wake ? wake->Event() : nullptr;
}
// The same, held (Release it): for a stopping thread, whose trader may end at any moment after
// its store.
CTraderWake* HoldTraderWake(const CRavuZaduve* trader);

}  // namespace zqx
