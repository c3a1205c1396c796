// The trader's task queue: any thread adds, the task thread takes the oldest first.
#include <cstring>

#include "CRavuZaduve.h"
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
    if (tasks.GetNum() == 0) {
        std::memset(&out, 0, sizeof(out));
        return nullptr;
    }
    tasks.GetItem(0, &out, 1);
    tasks.Delete(0, 1);
    return &out;
}

unsigned long CRavuZaduve::WaitTask(unsigned long ms) {
    return taskEvent.Wait(ms);
}

unsigned ZQX_THREADCALL CRavuZaduve::TaskThread(void* trader) {
    return trader ? static_cast<CRavuZaduve*>(trader)->Run_NotTask() : 0;
}
