/*
 * Builds one ordered list of text events from two sources. Trader callbacks format their arguments
 * into a single string and hand it to Record; log messages arrive through the C functions set in
 * captureLogger, which cast the handle back to the CaptureLog and call Record as well. Writing,
 * copying and clearing the list take the same mutex, so callbacks may run on another thread than
 * the test that reads. Parts are joined with '|', and tests compare the finished text, so a
 * changed name, separator or argument order changes what they see.
 */
#include "support/capture_adapter.h"

#include <cstring>

#include "platform/zqx_testhooks.h"

namespace {

// Test binaries have no logger library beside them; record the "missing" box every bridge
// shows instead of printing it for each adapter.
const bool g_quietBoxes = (ZqxTestCaptureMessageBoxes(true), true);

// A null error gives "null", which keeps it apart from an error object with code 0 and an empty
// message, which gives "0|". A real error therefore adds two parts to the event, a null one adds
// one.
std::string Err(const CZqxError* e) {
    if (!e) return "null";
    return std::to_string(e->ErrorCode) + "|" + e->ErrorMsg;
}

// Records whether a payload came, not what it holds: the pointer is untyped here and is not read.
// The upper-case "NULL" tells a missing payload from the "null" of a missing error.
std::string Data(const void* data) {
    return data ? "data" : "NULL";
}

// Has C linkage because the bridge holds it as a plain function pointer. The handle must be the
// CaptureLog that the constructor stored. The byte buffer and its size are left untouched, and 0
// is returned whatever was logged.
extern "C" int CaptureLogFn(void* handle, unsigned code, const char* text, unsigned char*,
                            unsigned) {
    // The cast back from void* is valid because the constructor stored a CaptureLog pointer, not
    // the address of a derived adapter.
    static_cast<CaptureLog*>(handle)->Record("Log|" + std::to_string(code) + "|" +
                                             (text ? text : "(null)"));
    return 0;
}

// Keeps a batch together as one event, so messages from other threads cannot land between its
// texts. Code 7 with the texts "a" and null gives "Logs|7|2|[a]|[]".
extern "C" int CaptureLogsFn(void* handle, unsigned code, const char** texts, int count,
                             unsigned char*, unsigned) {
    std::string event = "Logs|" + std::to_string(code) + "|" + std::to_string(count);
    // A null text shows as empty brackets, the same as an empty one; a count of zero adds no
    // brackets.
    for (int i = 0; i < count; ++i)
        event += std::string("|[") + (texts[i] ? texts[i] : "") + "]";
    static_cast<CaptureLog*>(handle)->Record(event);
    return 0;
}

}  // namespace

CaptureLog::CaptureLog() {
    // Whatever the bridge bound to, messages go to this object.
    captureLogger.handle = this;
    // With these three entries null, no function of a library bound earlier can still be reached
    // through them.
    captureLogger.fnOpen = nullptr;
    captureLogger.fnClose = nullptr;
    captureLogger.fnGetErrorMsg = nullptr;
    captureLogger.fnLog = CaptureLogFn;
    captureLogger.fnLogs = CaptureLogsFn;
}

void CaptureLog::Record(const std::string& event) {
    std::lock_guard<std::mutex> guard(mutex);
    events.push_back(event);
}

// Returns a copy made under the lock, so the caller can walk it while callbacks go on adding
// events.
std::vector<std::string> CaptureLog::Events() const {
    std::lock_guard<std::mutex> guard(mutex);
    return events;
}

void CaptureLog::ClearEvents() {
    std::lock_guard<std::mutex> guard(mutex);
    events.clear();
}

// Filters a copy from Events(), so the mutex is not held during the search and the recorded order
// is kept. An empty prefix returns everything. "Log" also matches the "Logs|" batches; "Log|"
// picks single messages alone.
std::vector<std::string> CaptureLog::EventsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : Events())
        if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
}

CaptureAdapter::CaptureAdapter(EBufferPool* pool, uint32_t capabilities, const char* accountID,
                               ZQX_PLATFORM platform)
    : CRavuZaduve(platform, accountID, capabilities, pool, &captureLogger) {}

// Bases are destroyed in reverse order, so the CRavuZaduve part goes first while captureLogger and
// the event list still exist. Virtual calls made from that base destructor no longer reach the
// overrides below.
CaptureAdapter::~CaptureAdapter() {}

// Takes variable arguments so that commas inside the expression do not split it, and the
// std::string around it accepts a bare literal as well as a joined string.
#define ZQX_RECORD(...) Record(std::string(__VA_ARGS__))
#define ZQX_ID(x) std::to_string(x)

void CaptureAdapter::OnReservedA(void*) {
    ZQX_RECORD("OnReservedA");
}
void CaptureAdapter::OnReservedB(void*) {
    ZQX_RECORD("OnReservedB");
}
// With no error, a payload and id 3 the event is "OnLoginResult|null|data|3"; with code 5 and
// message "bad" it is "OnLoginResult|5|bad|data|3". The later parts shift by one, so compare the
// whole text rather than a part by its position.
void CaptureAdapter::OnLoginResult(CZqxError* error, CZqxLoginInfo* info, int id) {
    ZQX_RECORD("OnLoginResult|" + Err(error) + "|" + Data(info) + "|" + ZQX_ID(id));
}
// The choice is wrapped in std::string because two plain C strings cannot be joined with +.
void CaptureAdapter::OnExchangeTime(CZqxExchangeTime* time) {
    ZQX_RECORD("OnExchangeTime|" + std::string(time ? time->ExchangeID : "null"));
}
void CaptureAdapter::OnQueryNoticeResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnQueryNoticeResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnQuerySettleResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnQuerySettleResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
// This callback has no payload, so the id follows the error directly.
void CaptureAdapter::OnConfirmSettleResult(CZqxError* error, int id) {
    ZQX_RECORD("OnConfirmSettleResult|" + Err(error) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnReservedC(void*) {
    ZQX_RECORD("OnReservedC");
}
// The last flag is written as its number after the id, so a test can tell the closing row of a
// multi-row answer from the rows before it, as in "|data|4|1".
void CaptureAdapter::OnQueryContractsResult(CZqxError* error, void* data, int id, int last) {
    ZQX_RECORD("OnQueryContractsResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id) + "|" +
               ZQX_ID(last));
}
void CaptureAdapter::OnQueryTradeNumberResult(CZqxError* error, int id) {
    ZQX_RECORD("OnQueryTradeNumberResult|" + Err(error) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnQueryTradeParamResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnQueryTradeParamResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnQueryMarginRateResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnQueryMarginRateResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnQueryCommissionRateResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnQueryCommissionRateResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnQueryMaxVolumeResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnQueryMaxVolumeResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnInsertOrderResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnInsertOrderResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnCancelOrderResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnCancelOrderResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnQueryAccountResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnQueryAccountResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnQueryPositionResult(CZqxError* error, void* data, int id, int last) {
    ZQX_RECORD("OnQueryPositionResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id) + "|" +
               ZQX_ID(last));
}
void CaptureAdapter::OnQueryPositionDetailResult(CZqxError* error, void* data, int id, int last) {
    ZQX_RECORD("OnQueryPositionDetailResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id) +
               "|" + ZQX_ID(last));
}
void CaptureAdapter::OnQueryTradeResult(CZqxError* error, void* data, int id, int last) {
    ZQX_RECORD("OnQueryTradeResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id) + "|" +
               ZQX_ID(last));
}
void CaptureAdapter::OnQueryTradeByDateResult(CZqxError* error, void* data, int id, int last) {
    ZQX_RECORD("OnQueryTradeByDateResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id) +
               "|" + ZQX_ID(last));
}
void CaptureAdapter::OnQueryOrderResult(CZqxError* error, void* data, int id, int last) {
    ZQX_RECORD("OnQueryOrderResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id) + "|" +
               ZQX_ID(last));
}
void CaptureAdapter::OnChangePasswordResult(CZqxError* error, int id) {
    ZQX_RECORD("OnChangePasswordResult|" + Err(error) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnQueryBankResult(CZqxError* error, void* data, int id, int last) {
    ZQX_RECORD("OnQueryBankResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id) + "|" +
               ZQX_ID(last));
}
void CaptureAdapter::OnReservedD(void*) {
    ZQX_RECORD("OnReservedD");
}
void CaptureAdapter::OnQueryBankBalanceResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnQueryBankBalanceResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnQueryBankTransferResult(CZqxError* error, void* data, int id, int last) {
    ZQX_RECORD("OnQueryBankTransferResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id) +
               "|" + ZQX_ID(last));
}
void CaptureAdapter::OnBankTransferResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnBankTransferResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
void CaptureAdapter::OnQueryCFMMCResult(CZqxError* error, void* data, int id) {
    ZQX_RECORD("OnQueryCFMMCResult|" + Err(error) + "|" + Data(data) + "|" + ZQX_ID(id));
}
// The status is a character code, so it is turned into a one-character string; to_string would
// print '1' as 49. A null order gives "OnOrderStatus|null|" with nothing after the final bar.
void CaptureAdapter::OnOrderStatus(CZqxOrder* order) {
    ZQX_RECORD("OnOrderStatus|" + std::string(order ? order->OrderID : "null") + "|" +
               (order ? std::string(1, order->OrderStatus) : std::string()));
}
void CaptureAdapter::OnReservedE(void*) {
    ZQX_RECORD("OnReservedE");
}
void CaptureAdapter::OnConnectionStatus(int kind, int status) {
    ZQX_RECORD("OnConnectionStatus|" + ZQX_ID(kind) + "|" + ZQX_ID(status));
}
void CaptureAdapter::OnReservedF(void*) {
    ZQX_RECORD("OnReservedF");
}
void CaptureAdapter::OnReservedG(void*) {
    ZQX_RECORD("OnReservedG");
}
void CaptureAdapter::OnServerNotice(void* notice) {
    ZQX_RECORD("OnServerNotice|" + Data(notice));
}
void CaptureAdapter::OnOutOfMemory() {
    ZQX_RECORD("OnOutOfMemory");
}
void CaptureAdapter::OnErrorMessage(CZqxError* error) {
    ZQX_RECORD("OnErrorMessage|" + Err(error));
}
// Repeated change notices are not merged, so a test can count them.
void CaptureAdapter::OnOrdersChanged() {
    ZQX_RECORD("OnOrdersChanged");
}
void CaptureAdapter::OnTradesChanged() {
    ZQX_RECORD("OnTradesChanged");
}
void CaptureAdapter::OnAccountChanged() {
    ZQX_RECORD("OnAccountChanged");
}
void CaptureAdapter::OnReservedH(void*) {
    ZQX_RECORD("OnReservedH");
}
// The request is recorded before the answer is copied, and also when out is null. Its name does
// not begin with "On", so a search for that prefix leaves quote requests out.
void CaptureAdapter::GetQuote(const char* exchange, const char* instrument, CZqxQuote* out) {
    ZQX_RECORD("GetQuote|" + std::string(exchange ? exchange : "null") + "|" +
               (instrument ? instrument : "null"));
    if (out) *out = quote;
}
