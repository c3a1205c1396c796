// A test adapter: implements every callback of CRavuZaduve by recording it, and routes the
// trader's log messages into the same ordered list, so a test can check exactly what the host
// and the logger would have seen, and in which order.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "CRavuZaduve.h"

// Owns a logger bridge whose Log/Logs land in an event list. It is a base of CaptureAdapter
// (ahead of CRavuZaduve) so the bridge exists before the trader stores its address.
class CaptureLog {
public:
    CaptureLog();
    void Record(const std::string& event);
    std::vector<std::string> Events() const;
    void ClearEvents();
    // Only the events whose text starts with prefix (e.g. "Log" or "On").
    std::vector<std::string> EventsStartingWith(const std::string& prefix) const;

protected:
    CZqxLogger captureLogger;

private:
    mutable std::mutex mutex;
    std::vector<std::string> events;
};

class CaptureAdapter : public CaptureLog, public CRavuZaduve {
public:
    explicit CaptureAdapter(EBufferPool* pool = nullptr, uint32_t capabilities = 0,
                            const char* accountID = "10086",
                            ZQX_PLATFORM platform = ZQX_PLATFORM_HSF);
    ~CaptureAdapter() override;

    // The protected state a test needs to reach.
    using CRavuZaduve::GetRequestNo;
    void SetRequestNo(int32_t n) { requestNo = n; }
    CRITICAL_SECTION* TaskLock() { return &taskLock; }
    const char* TradeServer(int i) const { return tradeServers[i]; }
    const char* QuoteServer(int i) const { return quoteServers[i]; }

    // Every callback records "Name|arguments..." (errors as code|message).
    void OnReservedA(void*) override;
    void OnReservedB(void*) override;
    void OnLoginResult(CZqxError* error, CZqxLoginInfo* info, int id) override;
    void OnExchangeTime(CZqxExchangeTime* time) override;
    void OnQueryNoticeResult(CZqxError* error, void* data, int id) override;
    void OnQuerySettleResult(CZqxError* error, void* data, int id) override;
    void OnConfirmSettleResult(CZqxError* error, int id) override;
    void OnReservedC(void*) override;
    void OnQueryContractsResult(CZqxError* error, void* data, int id, int last) override;
    void OnQueryTradeNumberResult(CZqxError* error, int id) override;
    void OnQueryTradeParamResult(CZqxError* error, void* data, int id) override;
    void OnQueryMarginRateResult(CZqxError* error, void* data, int id) override;
    void OnQueryCommissionRateResult(CZqxError* error, void* data, int id) override;
    void OnQueryMaxVolumeResult(CZqxError* error, void* data, int id) override;
    void OnInsertOrderResult(CZqxError* error, void* data, int id) override;
    void OnCancelOrderResult(CZqxError* error, void* data, int id) override;
    void OnQueryAccountResult(CZqxError* error, void* data, int id) override;
    void OnQueryPositionResult(CZqxError* error, void* data, int id, int last) override;
    void OnQueryPositionDetailResult(CZqxError* error, void* data, int id, int last) override;
    void OnQueryTradeResult(CZqxError* error, void* data, int id, int last) override;
    void OnQueryTradeByDateResult(CZqxError* error, void* data, int id, int last) override;
    void OnQueryOrderResult(CZqxError* error, void* data, int id, int last) override;
    void OnChangePasswordResult(CZqxError* error, int id) override;
    void OnQueryBankResult(CZqxError* error, void* data, int id, int last) override;
    void OnReservedD(void*) override;
    void OnQueryBankBalanceResult(CZqxError* error, void* data, int id) override;
    void OnQueryBankTransferResult(CZqxError* error, void* data, int id, int last) override;
    void OnBankTransferResult(CZqxError* error, void* data, int id) override;
    void OnQueryCFMMCResult(CZqxError* error, void* data, int id) override;
    void OnOrderStatus(CZqxOrder* order) override;
    void OnReservedE(void*) override;
    void OnConnectionStatus(int kind, int status) override;
    void OnReservedF(void*) override;
    void OnReservedG(void*) override;
    void OnServerNotice(void* notice) override;
    void OnOutOfMemory() override;
    void OnErrorMessage(CZqxError* error) override;
    void OnOrdersChanged() override;
    void OnTradesChanged() override;
    void OnAccountChanged() override;
    void OnReservedH(void*) override;
    void GetQuote(const char* exchange, const char* instrument, CZqxQuote* quote) override;

    // What GetQuote hands out (zero unless a test sets it).
    CZqxQuote quote = {};
};
