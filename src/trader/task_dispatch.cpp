// Which operation a task's type selects (the task types of the virtual interface), and the
// completion of the common request before it goes to TaskNormalRequest.
#include "trader/task_session.h"

namespace {

// The record sets and request codes of the margin-account task types 1000 to 1009.
constexpr int kMarginCodes[10] = {7000, 7001, 7002, 7003, 7004, 7005, 7006, 7007, 7009, 7010};
// Added to a type's distance from ZQX_TASK_NORMAL_REQUEST, giving codes 7100 to 7104.
constexpr int kNormalCodeBase = 7100;

}  // namespace

void CRavuZaduve::CTaskSession::CLookup::Find(const char* exchange,
                                              char shareholder[zqx::kCommonFieldSize],
                                              char extraCode[zqx::kCommonFieldSize]) {
    // The found flag is dropped: an exchange without an account shows only as two empty texts,
    // which the completed request then carries as empty fields.
    trader.QueryGDZH(exchange, shareholder, zqx::kCommonFieldSize, extraCode,
                     zqx::kCommonFieldSize);
}

// True means an operation was selected and its outcome stored in result. On false result is not
// written, so the caller must not read it. The operations work on current itself, so a request
// number they assign stays in the session's task.
bool CRavuZaduve::CTaskSession::DispatchTask(TRT* result) {
    const ZQX_SOCKET s = trader.socket;
    TaskInfo* t = &current;
    CRavuZaduve& o = trader;
    const int32_t type = current.taskType;
    if (type >= ZQX_TASK_MARGIN_QUERY && type < ZQX_TASK_MARGIN_QUERY + 10) {
        // One index picks both the record set and the code. The codes are not consecutive, so they
        // come from the table: index 8 gives marginData[8] with 7009, where adding to 7000 would
        // give 7008. The MARGIN_Get reads use the same indexes, so the order must match theirs.
        const int i = type - ZQX_TASK_MARGIN_QUERY;
        *result = o.TaskNormalRequest(s, t, o.marginData[i], kMarginCodes[i]);
        return true;
    }
    if (type >= ZQX_TASK_NORMAL_REQUEST && type < ZQX_TASK_NORMAL_REQUEST + 5) {
        *result = o.TaskNormalRequest(s, t, kNormalCodeBase + (type - ZQX_TASK_NORMAL_REQUEST));
        return true;
    }
    // Each type here that maps straight to one operation also has an entry in kRoutes of
    // task_failure.cpp. A new case needs one there too, or ReportTaskFailure stays silent when the
    // task fails.
    switch (type) {
        // clang-format off
        case ZQX_TASK_QUERY_NOTICE: *result = o.TaskQueryNotice(s, t); return true;
        case ZQX_TASK_QUERY_SETTLE: *result = o.TaskQuerySettle(s, t); return true;
        case ZQX_TASK_CONFIRM_SETTLE: *result = o.TaskConfirmSettle(s, t); return true;
        case ZQX_TASK_QUERY_CONTRACTS: *result = o.TaskQueryContracts(s, t); return true;
        case ZQX_TASK_QUERY_TRADE_NUMBER: *result = o.TaskQueryTradeNumber(s, t); return true;
        case ZQX_TASK_QUERY_ORDER: *result = o.TaskQueryOrder(s, t); return true;
        case ZQX_TASK_QUERY_TRADE: *result = o.TaskQueryTrade(s, t); return true;
        case ZQX_TASK_QUERY_TRADE_BY_DATE: *result = o.TaskQueryTradeByDate(s, t); return true;
        case ZQX_TASK_QUERY_POSITION: *result = o.TaskQueryPosition(s, t); return true;
        case ZQX_TASK_QUERY_POSITION_DETAIL: *result = o.TaskQueryPositionDetail(s, t); return true;
        case ZQX_TASK_QUERY_ACCOUNT: *result = o.TaskQueryAccount(s, t); return true;
        case ZQX_TASK_QUERY_TRADE_PARAM: *result = o.TaskQueryTradeParam(s, t); return true;
        case ZQX_TASK_QUERY_MARGIN_RATE: *result = o.TaskQueryMarginRate(s, t); return true;
        case ZQX_TASK_QUERY_COMMISSION_RATE: *result = o.TaskQueryCommissionRate(s, t); return true;
        case ZQX_TASK_QUERY_BANK: *result = o.TaskQueryBank(s, t); return true;
        case ZQX_TASK_QUERY_CFMMC: *result = o.TaskQueryCFMMC(s, t); return true;
        case ZQX_TASK_QUERY_MAX_VOLUME: *result = o.TaskQueryMaxVolume(s, t); return true;
        case ZQX_TASK_INSERT_ORDER: *result = o.TaskInsertOrder(s, t); return true;
        case ZQX_TASK_CANCEL_ORDER: *result = o.TaskCancelOrder(s, t); return true;
        case ZQX_TASK_CHANGE_PASSWORD: *result = o.TaskChangePassword(s, t); return true;
        case ZQX_TASK_QUERY_BANK_BALANCE: *result = o.TaskQueryBankBalance(s, t); return true;
        case ZQX_TASK_QUERY_BANK_TRANSFER: *result = o.TaskQueryBankTransfer(s, t); return true;
        case ZQX_TASK_BANK_TRANSFER: *result = o.TaskBankTransfer(s, t); return true;
        // clang-format on
        case ZQX_TASK_COMMON_REQUEST:
            return DispatchCommonRequest(result);
        default:
            return false;  // 2, 3, 9, 20, 24, 26 and unknown types are dropped
    }
}

bool CRavuZaduve::CTaskSession::DispatchCommonRequest(TRT* result) {
    const ZQX_SOCKET s = trader.socket;
    // Completion rewrites current.extra in place and must come before TaskNormalRequest, which is
    // handed the same task. For command 6102 the text gains the account and extra code, and the
    // request goes out under 6102.
    switch (zqx::CompleteCommonRequest(current.command, current.extra, lookup)) {
        case zqx::ZQX_COMMON_CODE:
            *result = trader.TaskNormalRequest(s, &current, current.command);
            return true;
        // The row form is handed the buffer that GetData_Common reads for the same code, so the
        // buffer and the code must change together.
        case zqx::ZQX_COMMON_6103:
            *result = trader.TaskNormalRequest(s, &current, trader.commonData6103, 6103);
            return true;
        case zqx::ZQX_COMMON_6106:
            *result = trader.TaskNormalRequest(s, &current, trader.commonData6106, 6106);
            return true;
        // An unknown command leaves the text and result alone and is dropped like an unknown task
        // type.
        default:
            return false;
    }
}
