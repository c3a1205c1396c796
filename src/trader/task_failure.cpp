// Telling the host that a task failed: its callback hears code 14 with the transport's message,
// and the task type's traffic channel gets the synthesized answer "A|14|<message>|".
#include <cstdio>
#include <cstring>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"

namespace {

constexpr int32_t kTransportFailure = 14;

// Log channel of a task type's traffic; 0 where the type has none.
int FailureLogCode(int32_t type) {
    switch (type) {
        case ZQX_TASK_QUERY_SETTLE:
            return 3142;
        case ZQX_TASK_CONFIRM_SETTLE:
            return 3143;
        case ZQX_TASK_QUERY_CONTRACTS:
            return 3144;
        case ZQX_TASK_QUERY_TRADE_NUMBER:
            return 3145;
        case ZQX_TASK_QUERY_MAX_VOLUME:
            return 3146;
        case ZQX_TASK_INSERT_ORDER:
            return 3147;
        case ZQX_TASK_CANCEL_ORDER:
            return 3148;
        case ZQX_TASK_QUERY_ACCOUNT:
            return 3149;
        case ZQX_TASK_QUERY_POSITION:
            return 3151;
        case ZQX_TASK_QUERY_TRADE:
            return 3153;
        case ZQX_TASK_QUERY_TRADE_BY_DATE:
            return 3154;
        case ZQX_TASK_QUERY_ORDER:
            return 3155;
        case ZQX_TASK_CHANGE_PASSWORD:
            return 3156;
        case ZQX_TASK_QUERY_BANK:
            return 3157;
        case ZQX_TASK_QUERY_BANK_BALANCE:
            return 3158;
        case ZQX_TASK_QUERY_BANK_TRANSFER:
            return 3159;
        case ZQX_TASK_BANK_TRANSFER:
            return 3161;
        case ZQX_TASK_QUERY_CFMMC:
            return 3162;
        case ZQX_TASK_QUERY_POSITION_DETAIL:
            return 3165;
        default:
            return 0;
    }
}

}  // namespace

void CRavuZaduve::ReportTaskFailure(const TaskInfo* task, const char* message) {
    if (!task) return;
    if (!message) message = "";
    CZqxError error;
    error.ErrorCode = kTransportFailure;
    CopyText(error.ErrorMsg, sizeof(error.ErrorMsg), message);

    const int32_t type = task->taskType;
    if (int code = FailureLogCode(type)) {
        char line[sizeof(error.ErrorMsg) + 32];
        std::snprintf(line, sizeof(line), "A|%i|%s|", kTransportFailure, error.ErrorMsg);
        Log(code, line);
    }

    const int id = task->requestID;
    switch (type) {
        case ZQX_TASK_LOGIN:
            OnLoginResult(&error, nullptr, id);
            break;
        case ZQX_TASK_QUERY_NOTICE:
            OnQueryNoticeResult(&error, nullptr, id);
            break;
        case ZQX_TASK_QUERY_SETTLE:
            OnQuerySettleResult(&error, nullptr, id);
            break;
        case ZQX_TASK_CONFIRM_SETTLE:
            OnConfirmSettleResult(&error, id);
            break;
        case ZQX_TASK_QUERY_CONTRACTS:
            OnQueryContractsResult(&error, nullptr, id, 1);
            break;
        case ZQX_TASK_QUERY_TRADE_NUMBER:
            OnQueryTradeNumberResult(&error, id);
            break;
        case ZQX_TASK_QUERY_ORDER:
            OnQueryOrderResult(&error, nullptr, id, 1);
            break;
        case ZQX_TASK_QUERY_TRADE:
            OnQueryTradeResult(&error, nullptr, id, 1);
            break;
        case ZQX_TASK_QUERY_TRADE_BY_DATE:
            OnQueryTradeByDateResult(&error, nullptr, id, 1);
            break;
        case ZQX_TASK_QUERY_POSITION:
            OnQueryPositionResult(&error, nullptr, id, 1);
            break;
        case ZQX_TASK_QUERY_POSITION_DETAIL:
            OnQueryPositionDetailResult(&error, nullptr, id, 1);
            break;
        case ZQX_TASK_QUERY_ACCOUNT:
            OnQueryAccountResult(&error, nullptr, id);
            break;
        case ZQX_TASK_QUERY_TRADE_PARAM:
            OnQueryTradeParamResult(&error, nullptr, id);
            break;
        case ZQX_TASK_QUERY_MARGIN_RATE:
            OnQueryMarginRateResult(&error, nullptr, id);
            break;
        case ZQX_TASK_QUERY_COMMISSION_RATE:
            OnQueryCommissionRateResult(&error, nullptr, id);
            break;
        case ZQX_TASK_QUERY_BANK:
            OnQueryBankResult(&error, nullptr, id, 1);
            break;
        case ZQX_TASK_QUERY_CFMMC:
            OnQueryCFMMCResult(&error, nullptr, id);
            break;
        case ZQX_TASK_QUERY_MAX_VOLUME:
            OnQueryMaxVolumeResult(&error, nullptr, id);
            break;
        case ZQX_TASK_INSERT_ORDER:
            OnInsertOrderResult(&error, nullptr, id);
            break;
        case ZQX_TASK_CANCEL_ORDER:
            OnCancelOrderResult(&error, nullptr, id);
            break;
        case ZQX_TASK_CHANGE_PASSWORD:
            OnChangePasswordResult(&error, id);
            break;
        case ZQX_TASK_QUERY_BANK_BALANCE:
            OnQueryBankBalanceResult(&error, nullptr, id);
            break;
        case ZQX_TASK_QUERY_BANK_TRANSFER:
            OnQueryBankTransferResult(&error, nullptr, id, 1);
            break;
        case ZQX_TASK_BANK_TRANSFER:
            OnBankTransferResult(&error, nullptr, id);
            break;
        default:
            break;  // no task, or the adapter's own requests: nobody to tell
    }
}
