// Placeholder of the sending task operations until the request builders arrive.
#include "CRavuZaduve.h"

// Defines the operation so that it returns TRT_DONE at once: no request number is taken, nothing
// is sent and no callback runs.
#define ZQX_TASK_PLACEHOLDER(name)                 \
    TRT CRavuZaduve::name(ZQX_SOCKET, TaskInfo*) { \
        return TRT_DONE;                           \
    }
// These are full definitions, and query_requests.cpp and max_volume_request.cpp define some of the
// same members, so a build linking both would meet duplicate symbols.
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

#define ZQX_MARGIN_PLACEHOLDER(name)       \
    unsigned CRavuZaduve::name(CKWData*) { \
        return 0;                          \
    }
ZQX_MARGIN_PLACEHOLDER(MARGIN_GetPawnStock)
ZQX_MARGIN_PLACEHOLDER(MARGIN_GetSubjectStock)
ZQX_MARGIN_PLACEHOLDER(MARGIN_GetFinanceCredit)
ZQX_MARGIN_PLACEHOLDER(MARGIN_GetTicketCredit)
ZQX_MARGIN_PLACEHOLDER(MARGIN_GetFinanceAndTicketAmount)
ZQX_MARGIN_PLACEHOLDER(MARGIN_GetFinanceList)
ZQX_MARGIN_PLACEHOLDER(MARGIN_GetTicketList)
ZQX_MARGIN_PLACEHOLDER(MARGIN_GetDebtList)
ZQX_MARGIN_PLACEHOLDER(MARGIN_GetCreditStock)
ZQX_MARGIN_PLACEHOLDER(MARGIN_GetAssetLiability)
#undef ZQX_MARGIN_PLACEHOLDER

unsigned CRavuZaduve::GetData_Common(int, void*, int, int) {
    // Zero is the count of stored rows; the destination stays untouched.
    return 0;
}
// The buffers are not cleared here, so callers must pass texts that are already empty, as
// TaskQueryMaxVolume and Look do.
bool CRavuZaduve::QueryGDZH(const char*, char*, int, char*, int) {
    return false;
}
void CRavuZaduve::Request_6012() {}
void CRavuZaduve::Request_6013() {}
void CRavuZaduve::Request_6014() {}
void CRavuZaduve::Request_6019(const char*) {}
