// Placeholder of the sending task operations until the request builders arrive.
#include "CRavuZaduve.h"

#define ZQX_TASK_PLACEHOLDER(name)                 \
    TRT CRavuZaduve::name(ZQX_SOCKET, TaskInfo*) { \
        return TRT_DONE;                           \
    }
ZQX_TASK_PLACEHOLDER(TaskQueryTradeNumber)
ZQX_TASK_PLACEHOLDER(TaskQueryMaxVolume)
ZQX_TASK_PLACEHOLDER(TaskInsertOrder)
ZQX_TASK_PLACEHOLDER(TaskCancelOrder)
ZQX_TASK_PLACEHOLDER(TaskQueryAccount)
ZQX_TASK_PLACEHOLDER(TaskQueryPosition)
ZQX_TASK_PLACEHOLDER(TaskQueryTrade)
ZQX_TASK_PLACEHOLDER(TaskQueryTradeByDate)
ZQX_TASK_PLACEHOLDER(TaskQueryOrder)
ZQX_TASK_PLACEHOLDER(TaskChangePassword)
ZQX_TASK_PLACEHOLDER(TaskQueryBankTransfer)
#undef ZQX_TASK_PLACEHOLDER
