// The trader's task queue: any thread adds, the task thread takes the oldest first.
#include <cstring>

#include "CRavuZaduve.h"
#include "foundation/callback_barrier.h"

void CRavuZaduve::AddTask(TaskInfo* task) {
    if (!task) return;
    {
        CAutoLock lock(&taskLock);
        tasks.AddItem(task, 1);  // a queue that cannot grow drops the task
    }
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
    if (!trader) return 0;
    // Every callback of the task thread runs below this barrier, the adapter's own loop included.
    return zqx::Barrier([trader] { return static_cast<CRavuZaduve*>(trader)->Run_NotTask(); });
}
