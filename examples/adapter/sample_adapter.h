// A sample broker adapter: the smallest useful class derived from CRavuZaduve. It answers every
// callback by printing one readable line (GBK texts converted to the terminal's UTF-8), which
// is what the demo host shows. A real adapter parses its back end's answers in the answer
// operations and feeds the book; this one grows with the demo.
#pragma once

#include <string>

#include "RavuZaduve.h"

// GBK bytes as UTF-8 for printing (bytes that are no GBK are kept).
std::string GbkToUtf8(const char* gbk);

class SampleAdapter : public CRavuZaduve {
public:
    SampleAdapter(ZQX_PLATFORM platform, const char* accountID, uint32_t capabilities,
                  EBufferPool* pool, CZqxLogger* logger);

    void OnReservedA(void*) override {}
    void OnReservedB(void*) override {}
    void OnLoginResult(CZqxError* error, CZqxLoginInfo* info, int id) override;
    void OnExchangeTime(CZqxExchangeTime* time) override;
    void OnQueryNoticeResult(CZqxError* error, void*, int id) override;
    void OnQuerySettleResult(CZqxError* error, void*, int id) override;
    void OnConfirmSettleResult(CZqxError* error, int id) override;
    void OnReservedC(void*) override {}
    void OnQueryContractsResult(CZqxError* error, void*, int id, int last) override;
    void OnQueryTradeNumberResult(CZqxError* error, int id) override;
    void OnQueryTradeParamResult(CZqxError* error, void*, int id) override;
    void OnQueryMarginRateResult(CZqxError* error, void*, int id) override;
    void OnQueryCommissionRateResult(CZqxError* error, void*, int id) override;
    void OnQueryMaxVolumeResult(CZqxError* error, void*, int id) override;
    void OnInsertOrderResult(CZqxError* error, void*, int id) override;
    void OnCancelOrderResult(CZqxError* error, void*, int id) override;
    void OnQueryAccountResult(CZqxError* error, void*, int id) override;
    void OnQueryPositionResult(CZqxError* error, void*, int id, int last) override;
    void OnQueryPositionDetailResult(CZqxError* error, void*, int id, int last) override;
    void OnQueryTradeResult(CZqxError* error, void*, int id, int last) override;
    void OnQueryTradeByDateResult(CZqxError* error, void*, int id, int last) override;
    void OnQueryOrderResult(CZqxError* error, void*, int id, int last) override;
    void OnChangePasswordResult(CZqxError* error, int id) override;
    void OnQueryBankResult(CZqxError* error, void*, int id, int last) override;
    void OnReservedD(void*) override {}
    void OnQueryBankBalanceResult(CZqxError* error, void*, int id) override;
    void OnQueryBankTransferResult(CZqxError* error, void*, int id, int last) override;
    void OnBankTransferResult(CZqxError* error, void*, int id) override;
    void OnQueryCFMMCResult(CZqxError* error, void*, int id) override;
    void OnOrderStatus(CZqxOrder* order) override;
    void OnReservedE(void*) override {}
    void OnConnectionStatus(int kind, int status) override;
    void OnReservedF(void*) override {}
    void OnReservedG(void*) override {}
    void OnServerNotice(void*) override;
    void OnOutOfMemory() override;
    void OnErrorMessage(CZqxError* error) override;
    void OnOrdersChanged() override;
    void OnTradesChanged() override;
    void OnAccountChanged() override;
    void OnReservedH(void*) override {}
    void GetQuote(const char* exchange, const char* instrument, CZqxQuote* quote) override;

    // Hands a connected socket (from TaskLogin) to the trader, as the task thread does.
    void AdoptSocket(ZQX_SOCKET s) { socket = s; }

private:
    void Outcome(const char* what, const CZqxError* error, int id);
};
