// What the task queue keeps beside the trader's tasks list: where the untaken tasks begin, so a
// take copies one record instead of moving the whole queue, and where the latest set of the
// server's re-queries stands, so further requests for them merge into it while it waits. It
// lives in a table beside the traders, not in the trader object, whose layout adapters are
// built against.
#pragma once

#include <cstdint>

class CRavuZaduve;

namespace zqx {

struct TaskQueueState {
    // Records before it in tasks were taken (and zeroed); the queue is tasks[head, num).
    int32_t head = 0;
    // Tasks ever taken: with the untaken ones, a task's place in the sequence of the queue.
    uint64_t taken = 0;
    // The place of the first task of the latest queued re-query set; valid when queued.
    uint64_t requeryAt = 0;
    bool requeryQueued = false;
};

// The trader's state, created on first use when make is set; NULL when there is none or
// memory ran out. Callers hold the trader's taskLock.
TaskQueueState* FindTaskQueueState(const CRavuZaduve* trader, bool make);

// Ends the trader's state; called by the trader's destructor.
void DropTaskQueueState(const CRavuZaduve* trader);

}  // namespace zqx
