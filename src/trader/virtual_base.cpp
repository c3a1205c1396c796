// The base behaviour of the virtual operations that adapters may override: the callbacks the
// library never calls and the queries the base class does not support.
#include "CRavuZaduve.h"
#include "foundation/request_text.h"
#include "foundation/zqx_texts.h"

// Empty bodies rather than pure virtual functions let an adapter override just the callbacks it
// needs and still be constructed.
void CRavuZaduve::OnNormalDataResult(CZqxError*, ZQX_TASKTYPE) {}
void CRavuZaduve::OnResult_WithReturnData(int, CZqxError*, const char*) {}
void CRavuZaduve::OnQueryAssetLiabilityResult(CZqxError*) {}
void CRavuZaduve::OnQueryCreditStockResult(CZqxError*) {}
void CRavuZaduve::OnQueryDebtListResult(CZqxError*) {}
void CRavuZaduve::OnQueryFinanceAndTicketAmountResult(CZqxError*) {}
void CRavuZaduve::OnQueryFinanceCreditResult(CZqxError*) {}
void CRavuZaduve::OnQueryFinanceListResult(CZqxError*) {}
void CRavuZaduve::OnQueryPawnStockResult(CZqxError*) {}
void CRavuZaduve::OnQuerySubjectStockResult(CZqxError*) {}
void CRavuZaduve::OnQueryTicketListResult(CZqxError*) {}

// The queries this base class does not support: each tells its callback at once and sends
// nothing.
#define ZQX_UNSUPPORTED(name, code, text, call)         \
    TRT CRavuZaduve::name(ZQX_SOCKET, TaskInfo* task) { \
        CZqxError error = zqx::MakeError(code, text);   \
        const int id = task ? task->requestID : 0;      \
        call;                                           \
        return TRT_DONE;                                \
    }
// The last macro argument is pasted into the body, which is how it can name the local error and
// id. For a task with requestID 7, TaskQueryNotice builds an error of code 1, calls
// OnQueryNoticeResult with it, no data and id 7, then returns; a null task gives id 0. The
// callback runs on the calling thread, and the error lives on this stack frame, so an override
// must copy whatever it keeps. TRT_DONE keeps RunOperationTask from adding the task to the pending
// list or, as TRT_ERROR would, dropping the connection.
ZQX_UNSUPPORTED(TaskQueryNotice, 1, kZqxTextNotSupported, OnQueryNoticeResult(&error, nullptr, id))
ZQX_UNSUPPORTED(TaskQuerySettle, 1, kZqxTextNotSupported, OnQuerySettleResult(&error, nullptr, id))
ZQX_UNSUPPORTED(TaskQueryContracts, 1, kZqxTextNotSupported,
                OnQueryContractsResult(&error, nullptr, id, 1))
ZQX_UNSUPPORTED(TaskQueryTradeParam, 11, kZqxTextCommandNotSupported,
                OnQueryTradeParamResult(&error, nullptr, id))
ZQX_UNSUPPORTED(TaskQueryMarginRate, 11, kZqxTextCommandNotSupported,
                OnQueryMarginRateResult(&error, nullptr, id))
ZQX_UNSUPPORTED(TaskQueryCommissionRate, 11, kZqxTextCommandNotSupported,
                OnQueryCommissionRateResult(&error, nullptr, id))
ZQX_UNSUPPORTED(TaskQueryPositionDetail, 11, kZqxTextCommandNotSupported,
                OnQueryPositionDetailResult(&error, nullptr, id, 1))
ZQX_UNSUPPORTED(TaskQueryBank, 11, kZqxTextCommandNotSupported,
                OnQueryBankResult(&error, nullptr, id, 1))
ZQX_UNSUPPORTED(TaskQueryBankBalance, 11, kZqxTextCommandNotSupported,
                OnQueryBankBalanceResult(&error, nullptr, id))
ZQX_UNSUPPORTED(TaskBankTransfer, 11, kZqxTextCommandNotSupported,
                OnBankTransferResult(&error, nullptr, id))
ZQX_UNSUPPORTED(TaskQueryCFMMC, 11, kZqxTextCommandNotSupported,
                OnQueryCFMMCResult(&error, nullptr, id))
ZQX_UNSUPPORTED(TaskConfirmSettle, 11, kZqxTextCommandNotSupported,
                OnConfirmSettleResult(&error, id))
#undef ZQX_UNSUPPORTED

TRT CRavuZaduve::TaskNormalRequest(ZQX_SOCKET, TaskInfo*, int) {
    // Unlike the unsupported queries above, this calls no callback, so the host hears nothing
    // about the request from here. An override that sends something and expects an answer has to
    // return TRT_WAIT, or RunOperationTask does not keep the task for it.
    return TRT_DONE;
}
TRT CRavuZaduve::TaskNormalRequest(ZQX_SOCKET, TaskInfo*, TListBuffer&, int) {
    return TRT_DONE;
}
TRT CRavuZaduve::TaskNormalRequest(ZQX_SOCKET, TaskInfo*, CKWData&, int) {
    return TRT_DONE;
}

// HandleMessage calls this once for each line of an 'N' or 'I' message, so without an override
// those lines are dropped and the connection carries on. The line points into the session's
// message buffer, which later frames reuse; an override must copy what it wants to keep.
void CRavuZaduve::ProcessNotify(const char*) {}

// The handlers share one signature, so the macro needs only the name. QueryDataResult takes two
// more parameters and is therefore written out at the end.
#define ZQX_ANSWER_NOTHING(name) \
    void CRavuZaduve::name(TaskInfo*, const char*) {}
// An answer that reaches one of these empty bodies is dropped without a callback. An adapter that
// overrides a request and waits for its answer therefore has to override the matching handler too.
ZQX_ANSWER_NOTHING(ModifyPasswordResult)
ZQX_ANSWER_NOTHING(BankTransferResult)
ZQX_ANSWER_NOTHING(QueryAccountResult)
ZQX_ANSWER_NOTHING(QueryMoneyHistoryResult)
ZQX_ANSWER_NOTHING(QueryBankTransferDetailResult)
ZQX_ANSWER_NOTHING(QueryContractResult)
ZQX_ANSWER_NOTHING(QuerySeatResult)
ZQX_ANSWER_NOTHING(QueryOrderResult)
ZQX_ANSWER_NOTHING(QueryTradeResult)
ZQX_ANSWER_NOTHING(QueryTradeByDateResult)
ZQX_ANSWER_NOTHING(QueryPositionResult)
ZQX_ANSWER_NOTHING(QueryMaxResult)
ZQX_ANSWER_NOTHING(OrderInsertResult)
ZQX_ANSWER_NOTHING(OrderActionResult)
ZQX_ANSWER_NOTHING(ConfirmSettlementResult)
ZQX_ANSWER_NOTHING(QueryBankBalanceResult)
ZQX_ANSWER_NOTHING(QueryBankResult)
ZQX_ANSWER_NOTHING(QueryBankTransferResultResult)
ZQX_ANSWER_NOTHING(QueryCFMMCResult)
ZQX_ANSWER_NOTHING(QueryNoticeResult)
ZQX_ANSWER_NOTHING(QuerySettlementResult)
ZQX_ANSWER_NOTHING(RequestCommonResult)
#undef ZQX_ANSWER_NOTHING

void CRavuZaduve::QueryDataResult(TaskInfo*, const char*, ZQX_TASKTYPE, CKWData*) {}
