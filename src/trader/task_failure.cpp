// Telling the host that a task failed: its callback hears code 14 with the transport's message,
// and the task type's traffic channel gets the synthesized answer "A|14|<message>|". A trader
// whose account ID or MAC text would break every request line refuses each task through the
// same callbacks.
#include <cstdio>
#include <cstring>

#include "CRavuZaduve.h"
#include "foundation/request_text.h"
#include "foundation/trader_side.h"
#include "foundation/zqx_texts.h"

namespace {

constexpr int32_t kTransportFailure = 14;

// Where a task type's failure goes: the log channel of its traffic (0 where the type has none)
// and the callback that hears it.
struct FailureRoute {
    int32_t type;
    int logCode;
    void (*tell)(CRavuZaduve& trader, CZqxError* error, int id);
};

#define ZQX_ROUTE(type, logCode, call)                                                    \
    {                                                                                     \
        type, logCode, [](CRavuZaduve& trader, CZqxError* error, int id) { trader.call; } \
    }
const FailureRoute kRoutes[] = {
    ZQX_ROUTE(ZQX_TASK_LOGIN, 0, OnLoginResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_QUERY_NOTICE, 0, OnQueryNoticeResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_QUERY_SETTLE, 3142, OnQuerySettleResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_CONFIRM_SETTLE, 3143, OnConfirmSettleResult(error, id)),
    ZQX_ROUTE(ZQX_TASK_QUERY_CONTRACTS, 3144, OnQueryContractsResult(error, nullptr, id, 1)),
    ZQX_ROUTE(ZQX_TASK_QUERY_TRADE_NUMBER, 3145, OnQueryTradeNumberResult(error, id)),
    ZQX_ROUTE(ZQX_TASK_QUERY_ORDER, 3155, OnQueryOrderResult(error, nullptr, id, 1)),
    ZQX_ROUTE(ZQX_TASK_QUERY_TRADE, 3153, OnQueryTradeResult(error, nullptr, id, 1)),
    ZQX_ROUTE(ZQX_TASK_QUERY_TRADE_BY_DATE, 3154, OnQueryTradeByDateResult(error, nullptr, id, 1)),
    ZQX_ROUTE(ZQX_TASK_QUERY_POSITION, 3151, OnQueryPositionResult(error, nullptr, id, 1)),
    ZQX_ROUTE(ZQX_TASK_QUERY_POSITION_DETAIL, 3165,
              OnQueryPositionDetailResult(error, nullptr, id, 1)),
    ZQX_ROUTE(ZQX_TASK_QUERY_ACCOUNT, 3149, OnQueryAccountResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_QUERY_TRADE_PARAM, 0, OnQueryTradeParamResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_QUERY_MARGIN_RATE, 0, OnQueryMarginRateResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_QUERY_COMMISSION_RATE, 0, OnQueryCommissionRateResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_QUERY_BANK, 3157, OnQueryBankResult(error, nullptr, id, 1)),
    ZQX_ROUTE(ZQX_TASK_QUERY_CFMMC, 3162, OnQueryCFMMCResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_QUERY_MAX_VOLUME, 3146, OnQueryMaxVolumeResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_INSERT_ORDER, 3147, OnInsertOrderResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_CANCEL_ORDER, 3148, OnCancelOrderResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_CHANGE_PASSWORD, 3156, OnChangePasswordResult(error, id)),
    ZQX_ROUTE(ZQX_TASK_QUERY_BANK_BALANCE, 3158, OnQueryBankBalanceResult(error, nullptr, id)),
    ZQX_ROUTE(ZQX_TASK_QUERY_BANK_TRANSFER, 3159, OnQueryBankTransferResult(error, nullptr, id, 1)),
    ZQX_ROUTE(ZQX_TASK_BANK_TRANSFER, 3161, OnBankTransferResult(error, nullptr, id)),
};
#undef ZQX_ROUTE

const FailureRoute* RouteOf(int32_t type) {
    for (const FailureRoute& route : kRoutes)
        if (route.type == type) return &route;
    return nullptr;  // no task, or the adapter's own requests: nobody to tell
}

}  // namespace

void CRavuZaduve::ReportTaskFailure(const TaskInfo* task, const char* message) {
    if (!task) return;
    if (!message) message = "";
    CZqxError error = zqx::MakeError(kTransportFailure, message);
    const FailureRoute* route = RouteOf(task->taskType);
    if (!route) return;
    if (route->logCode != 0) {
        char line[sizeof(error.ErrorMsg) + 32];
        std::snprintf(line, sizeof(line), "A|%i|%s|", kTransportFailure, error.ErrorMsg);
        Log(route->logCode, line);
    }
    route->tell(*this, &error, task->requestID);
}

const char* CRavuZaduve::RequestHeadRefusal() const {
    const zqx::TraderSide* side = Side();
    if (!side) return kZqxTextTraderNoMemory;
    if (side->accountIDRefusal) return side->accountIDRefusal;
    return zqx::RequestHeadRefusal(accountInfo.AccountID, sizeof(accountInfo.AccountID), macAddr,
                                   sizeof(macAddr));
}

bool CRavuZaduve::RefuseForRequestHead(const TaskInfo* task) {
    const char* refusal = RequestHeadRefusal();
    if (refusal == nullptr) return false;
    // Like the other local refusals: the callback alone, nothing on the traffic channel.
    const FailureRoute* route = task ? RouteOf(task->taskType) : nullptr;
    if (route) {
        CZqxError error = zqx::RequestRefusal(refusal);
        route->tell(*this, &error, task->requestID);
    }
    return true;
}
