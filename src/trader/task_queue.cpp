// The trader's task queue: any thread adds, the task thread takes the oldest first.
//
// A take copies the record at the queue's head and moves the head on; the taken records are
// zeroed where they stand (a login task carries a password) and dropped in batches: all of
// them when the queue runs empty, and when an add would grow the list while they make up half
// of it; so a take costs the same whatever the queue's length. The head lives in the trader's
// side record; without one (memory ran out) a take moves the queue as a plain list would.
#include <cstring>

#include "CRavuZaduve.h"
#include "foundation/callback_barrier.h"
#include "foundation/trader_side.h"

namespace {

// Taken records kept in front of the queue before they are dropped: fewer than this are
// dropped only when the queue runs empty.
constexpr int32_t kDropBatch = 64;

}  // namespace

void CRavuZaduve::AddTask(TaskInfo* task) {
    if (!task) return;
    {
        CAutoLock lock(&taskLock);
        DropTakenTasks();
        tasks.AddItem(task, 1);  // a queue that cannot grow drops the task
    }
    taskEvent.Set();
}

TaskInfo* CRavuZaduve::GetTask(TaskInfo& out) {
    CAutoLock lock(&taskLock);
    zqx::TraderSide* state = tasks.GetNum() > 0 ? Side() : nullptr;
    const int32_t head = state ? state->taskHead : 0;
    if (tasks.GetNum() <= head) {
        std::memset(&out, 0, sizeof(out));
        return nullptr;
    }
    tasks.GetItem(head, &out, 1);
    if (!state) {
        tasks.Delete(0, 1);
        return &out;
    }
    std::memset(tasks.GetPtr() + static_cast<size_t>(head) * sizeof(TaskInfo), 0, sizeof(TaskInfo));
    state->taskHead = head + 1;
    state->tasksTaken += 1;
    if (state->taskHead == tasks.GetNum()) {
        tasks.Clear();  // only taken records are left
        state->taskHead = 0;
    }
    return &out;
}

void CRavuZaduve::DropTakenTasks() {
    // Only where the list would otherwise grow: a drain moves nothing, and a queue that hosts
    // keep filling while it drains stays within twice its length.
    const int64_t capacity = tasks.GetBufferSize() / static_cast<int64_t>(sizeof(TaskInfo));
    if (tasks.GetNum() + 1 < capacity) return;
    zqx::TraderSide* state = Side();
    if (!state || state->taskHead < kDropBatch || state->taskHead * 2 < tasks.GetNum()) return;
    // Moves no more records than were taken since the last drop.
    tasks.Delete(0, state->taskHead);
    state->taskHead = 0;
}

bool CRavuZaduve::RequeryStillQueued() {
    CAutoLock lock(&taskLock);
    zqx::TraderSide* state = Side();
    if (!state) return false;
    if (state->requeryQueued && state->tasksTaken <= state->requeryAt) return true;
    state->requeryQueued = true;
    state->requeryAt = state->tasksTaken + static_cast<uint64_t>(tasks.GetNum() - state->taskHead);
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
