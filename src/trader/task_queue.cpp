// The trader's task queue: any thread adds, the task thread takes the oldest first.
//
// tasks holds exactly the queued tasks, oldest first. A take copies the first record out and
// removes it; a removal at a list's front moves none of the others, so a take costs the same
// whatever the queue's length, and it zeroes the removed record (a login task carries a
// password).
#include <cstring>

#include "CRavuZaduve.h"
#include "foundation/callback_barrier.h"
#include "foundation/trader_side.h"
#include "trader/trader_wake.h"

void CRavuZaduve::AddTask(TaskInfo* task) {
    if (!task) return;
    {
        CAutoLock lock(&taskLock);
        tasks.AddItem(task, 1);  // a queue that cannot grow drops the task
    }
    // The task thread's own wake-up, and the adapters' event for WaitTask (which the loop
    // leaves alone).
    if (zqx::CTraderWake* wake = zqx::FindTraderWake(this)) wake->TaskQueued();
    taskEvent.Set();
}

TaskInfo* CRavuZaduve::GetTask(TaskInfo& out) {
    CAutoLock lock(&taskLock);
    if (tasks.GetNum() <= 0) {
        std::memset(&out, 0, sizeof(out));
        return nullptr;
    }
    tasks.GetItem(0, &out, 1);
    tasks.Delete(0, 1);  // zeroes the record it removes
    zqx::TraderSide* state = Side();
    if (state && state->requeryQueued) {
        // The re-queries' set has begun once the tasks ahead of it are gone.
        if (state->requeryAhead == 0) {
            state->requeryQueued = false;
        } else {
            --state->requeryAhead;
        }
    }
    return &out;
}

bool CRavuZaduve::RequeryStillQueued() {
    CAutoLock lock(&taskLock);
    zqx::TraderSide* state = Side();
    if (!state) return false;
    // A queue shorter than what was ahead of the set lost it otherwise (an adapter's own
    // removal): a fresh set is queued then.
    if (state->requeryQueued && state->requeryAhead < tasks.GetNum()) return true;
    state->requeryQueued = true;
    state->requeryAhead = tasks.GetNum();
    return false;
}

unsigned long CRavuZaduve::WaitTask(unsigned long ms) {
    return taskEvent.Wait(ms);
}

unsigned ZQX_THREADCALL CRavuZaduve::TaskThread(void* trader) {
    if (!trader) return 0;
    // Every callback of the task thread runs below this barrier, the adapter's own loop included.
    return zqx::Barrier([trader] { return static_cast<CRavuZaduve*>(trader)->Run_NotTask(); });
}
