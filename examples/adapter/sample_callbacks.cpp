// The host callbacks: each one hands the library's outcome to the host in the host's terms.
// Where a callback is also a moment the adapter acts on (a connection that came up), the
// adapter does its part first.
#include <cstring>

#include "sample_adapter.h"

// Two flows meet here and end at the host object. Results travel from the answer operations
// through Tell, which turns a topic into the matching callback, and each result callback adds its
// own topic again and passes through Forward to OnResult. Book changes, connection changes and
// problems skip Forward and go to the host's other methods. A host pointer that may be null is
// tested before each use, so the adapter can run with nobody listening. The topic names serve the
// log lines written for skipped answers.
const char* SampleTopicName(SampleTopic topic) {
    switch (topic) {
        case SampleTopic::kLogin:
            return "login";
        case SampleTopic::kAccount:
            return "account";
        case SampleTopic::kPositions:
            return "positions";
        case SampleTopic::kDetails:
            return "position details";
        case SampleTopic::kOrders:
            return "orders";
        case SampleTopic::kTrades:
            return "trades";
        case SampleTopic::kTradesByDate:
            return "trades by date";
        case SampleTopic::kContracts:
            return "contracts";
        case SampleTopic::kTradingCodes:
            return "trading codes";
        case SampleTopic::kMaxVolume:
            return "maximum volume";
        case SampleTopic::kInsert:
            return "insert";
        case SampleTopic::kCancel:
            return "cancel";
        case SampleTopic::kPassword:
            return "password";
        case SampleTopic::kBankTransfers:
            return "bank transfers";
        case SampleTopic::kOther:
            return "other";
    }
    // Reached only by a value outside the listed topics; Skip prints the result with %s, so it
    // must be a real string.
    return "other";
}

SampleAdapter::SampleAdapter(ZQX_PLATFORM platform, const char* accountID, uint32_t capabilities,
                             EBufferPool* pool, CZqxLogger* logger, SampleHost* sampleHost)
    : CZqxAdapterBase(platform, accountID, capabilities, pool, logger), host(sampleHost) {}

// Single-answer callbacks take no last argument and report 1 themselves, so last matters only for
// the list topics. For a positions answer with two records, the host gets last 0 twice with a
// record each, then last 1 with null data from Finish.
void SampleAdapter::Tell(SampleTopic topic, CZqxError* error, void* data, int id, int last) {
    switch (topic) {
        case SampleTopic::kLogin:
            // The cast is unchecked: whoever reports this topic must pass a CZqxLoginInfo or null.
            OnLoginResult(error, static_cast<CZqxLoginInfo*>(data), id);
            break;
        case SampleTopic::kAccount:
            OnQueryAccountResult(error, data, id);
            break;
        case SampleTopic::kPositions:
            OnQueryPositionResult(error, data, id, last);
            break;
        case SampleTopic::kDetails:
            OnQueryPositionDetailResult(error, data, id, last);
            break;
        case SampleTopic::kOrders:
            OnQueryOrderResult(error, data, id, last);
            break;
        case SampleTopic::kTrades:
            OnQueryTradeResult(error, data, id, last);
            break;
        case SampleTopic::kTradesByDate:
            OnQueryTradeByDateResult(error, data, id, last);
            break;
        case SampleTopic::kContracts:
            OnQueryContractsResult(error, data, id, last);
            break;
        case SampleTopic::kTradingCodes:
            // Data is dropped here: the codes are already in exchangeAccounts, put there line by
            // line by StoreTradingCode.
            OnQueryTradeNumberResult(error, id);
            break;
        case SampleTopic::kMaxVolume:
            OnQueryMaxVolumeResult(error, data, id);
            break;
        case SampleTopic::kInsert:
            OnInsertOrderResult(error, data, id);
            break;
        case SampleTopic::kCancel:
            OnCancelOrderResult(error, data, id);
            break;
        case SampleTopic::kPassword:
            OnChangePasswordResult(error, id);
            break;
        case SampleTopic::kBankTransfers:
            OnQueryBankTransferResult(error, data, id, last);
            break;
        // Several callbacks share this topic, so there is no single one to choose and nothing is
        // sent.
        case SampleTopic::kOther:
            break;
    }
}

namespace {

// One forwarding helper for every callback: a NULL host hears nothing.
void Forward(SampleHost* host, SampleTopic topic, const CZqxError* error, const void* data, int id,
             int last) {
    // The error is dereferenced for the host, hence its null test. Data goes through untouched and
    // often points at a local of the answer operation, such as the order in StoreOrder, so the
    // host must copy what it wants to keep after the call returns.
    if (host != nullptr && error != nullptr) host->OnResult(topic, *error, data, id, last);
}

}  // namespace

void SampleAdapter::OnLoginResult(CZqxError* e, CZqxLoginInfo* info, int id) {
    Forward(host, SampleTopic::kLogin, e, info, id, 1);
}
// The stock boards' clocks matter to a stock terminal only; this host has no use for them.
void SampleAdapter::OnExchangeTime(CZqxExchangeTime*) {}
// Callbacks reported as kOther look alike by topic; the request id is what ties the result to its
// request.
void SampleAdapter::OnQueryNoticeResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kOther, e, d, id, 1);
}
void SampleAdapter::OnQuerySettleResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kOther, e, d, id, 1);
}
void SampleAdapter::OnConfirmSettleResult(CZqxError* e, int id) {
    Forward(host, SampleTopic::kOther, e, nullptr, id, 1);
}
void SampleAdapter::OnQueryContractsResult(CZqxError* e, void* d, int id, int last) {
    Forward(host, SampleTopic::kContracts, e, d, id, last);
}
void SampleAdapter::OnQueryTradeNumberResult(CZqxError* e, int id) {
    Forward(host, SampleTopic::kTradingCodes, e, nullptr, id, 1);
}
void SampleAdapter::OnQueryTradeParamResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kOther, e, d, id, 1);
}
void SampleAdapter::OnQueryMarginRateResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kOther, e, d, id, 1);
}
void SampleAdapter::OnQueryCommissionRateResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kOther, e, d, id, 1);
}
// On success data points at an int32_t count of lots, never negative; on a refusal or a bad answer
// it is null.
void SampleAdapter::OnQueryMaxVolumeResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kMaxVolume, e, d, id, 1);
}
void SampleAdapter::OnInsertOrderResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kInsert, e, d, id, 1);
}
// The data is the same SampleOrderAnswer type as for an insert, but OrderActionResult fills only
// OrderID and leaves the other fields zeroed.
void SampleAdapter::OnCancelOrderResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kCancel, e, d, id, 1);
}
void SampleAdapter::OnQueryAccountResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kAccount, e, d, id, 1);
}
// A record arrives here with queryLock held, as it is the book's own entry; the closing call with
// null data comes from Finish after EndList has released the lock.
void SampleAdapter::OnQueryPositionResult(CZqxError* e, void* d, int id, int last) {
    Forward(host, SampleTopic::kPositions, e, d, id, last);
}
void SampleAdapter::OnQueryPositionDetailResult(CZqxError* e, void* d, int id, int last) {
    Forward(host, SampleTopic::kDetails, e, d, id, last);
}
void SampleAdapter::OnQueryTradeResult(CZqxError* e, void* d, int id, int last) {
    Forward(host, SampleTopic::kTrades, e, d, id, last);
}
void SampleAdapter::OnQueryTradeByDateResult(CZqxError* e, void* d, int id, int last) {
    Forward(host, SampleTopic::kTradesByDate, e, d, id, last);
}
void SampleAdapter::OnQueryOrderResult(CZqxError* e, void* d, int id, int last) {
    Forward(host, SampleTopic::kOrders, e, d, id, last);
}
void SampleAdapter::OnChangePasswordResult(CZqxError* e, int id) {
    Forward(host, SampleTopic::kPassword, e, nullptr, id, 1);
}
void SampleAdapter::OnQueryBankResult(CZqxError* e, void* d, int id, int last) {
    Forward(host, SampleTopic::kOther, e, d, id, last);
}
void SampleAdapter::OnQueryBankBalanceResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kOther, e, d, id, 1);
}
// BankTransfersAnswer passes null data for records as well as for the end, so last alone tells
// them apart.
void SampleAdapter::OnQueryBankTransferResult(CZqxError* e, void* d, int id, int last) {
    Forward(host, SampleTopic::kBankTransfers, e, d, id, last);
}
void SampleAdapter::OnBankTransferResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kOther, e, d, id, 1);
}
void SampleAdapter::OnQueryCFMMCResult(CZqxError* e, void* d, int id) {
    Forward(host, SampleTopic::kOther, e, d, id, 1);
}

// A sent cancel: the server's notice with status '4' follows and updates the book, so the
// cancel-requested copy is not stored.
void SampleAdapter::OnOrderStatus(CZqxOrder*) {}

// The load is started before the host hears of the connection, so requests the host makes from
// OnConnection come after it. A status of 1 does both; 0 or a negative one only reports the
// connection as down.
void SampleAdapter::OnConnectionStatus(int, int status) {
    // Every login, the first and each automatic one after a loss, reloads the book: the order
    // query there also tells what became of requests whose answers a loss took (they heard
    // code 14, outcome not known).
    if (status > 0) StartBookLoad();
    if (host != nullptr) host->OnConnection(status > 0);
}

// The server's control code 56001 carries no text of its own.
void SampleAdapter::OnServerNotice(void*) {}

// The store methods call this with queryLock held when the book cannot take a record. That record
// gets no result callback, but the list still runs on to its final call.
void SampleAdapter::OnOutOfMemory() {
    CZqxError error;
    std::memset(&error, 0, sizeof(error));
    if (host != nullptr) host->OnProblem(error);
}
void SampleAdapter::OnErrorMessage(CZqxError* error) {
    if (host != nullptr && error != nullptr) host->OnProblem(*error);
}

// Carries only which part changed, so the host has to read the new state from the book. EndList
// and QueryAccountResult raise these notices under queryLock; a host that waits here for another
// thread needing that lock would deadlock.
void SampleAdapter::Tell(SampleBookPart part) {
    if (host != nullptr) host->OnBookChanged(part);
}
// At the end of an order list this comes after the sort, the pending orders' reload and the frozen
// update, so the host sees the finished list.
void SampleAdapter::OnOrdersChanged() {
    Tell(SampleBookPart::kOrders);
}
void SampleAdapter::OnTradesChanged() {
    Tell(SampleBookPart::kTrades);
}
// Also raised when a positions list ends, once the stop settings are back.
void SampleAdapter::OnAccountChanged() {
    Tell(SampleBookPart::kAccount);
}
