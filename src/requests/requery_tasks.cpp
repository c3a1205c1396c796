// Re-queries the library queues by itself (on the server's 56002): account, trades, positions
// and orders. Any thread may call them; they only queue.
#include <cstring>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"

namespace {

TaskInfo OwnTask(const CAccountInfo& account, ZQX_TASKTYPE type) {
    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    task.account = account;
    task.taskType = type;
    return task;
}

}  // namespace

void CRavuZaduve::Request_6012() {
    TaskInfo task = OwnTask(accountInfo, ZQX_TASK_QUERY_ACCOUNT);
    AddTask(&task);
}

void CRavuZaduve::Request_6013() {
    TaskInfo task = OwnTask(accountInfo, ZQX_TASK_QUERY_TRADE);
    AddTask(&task);
}

void CRavuZaduve::Request_6014() {
    TaskInfo task = OwnTask(accountInfo, ZQX_TASK_QUERY_POSITION);
    AddTask(&task);
}

void CRavuZaduve::Request_6019(const char* filter) {
    TaskInfo task = OwnTask(accountInfo, ZQX_TASK_QUERY_ORDER);
    // The filter runs on over all six parameter texts: 383 characters at most.
    if (filter) CopyUntil(reinterpret_cast<char*>(task.params), filter, sizeof(task.params), '\0');
    AddTask(&task);
}
