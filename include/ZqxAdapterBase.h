/// @file
/// CZqxAdapterBase: a CRavuZaduve whose every pure callback has an empty body, so an adapter
/// derives from it and overrides only what its back end and its host need.
///
///     class MyAdapter : public CZqxAdapterBase {
///     public:
///         using CZqxAdapterBase::CZqxAdapterBase;
///         void OnLoginResult(CZqxError* error, CZqxLoginInfo* info, int id) override;
///         void QueryAccountResult(TaskInfo* task, const char* line) override;
///     };
///
/// Nothing here changes the trader: the empty bodies hear nothing and tell nobody, and GetQuote
/// leaves the quote zero (no quote known). It lives in this header only; the library exports
/// nothing new for it.
#pragma once

#include "CRavuZaduve.h"

/// A CRavuZaduve with an empty body for every pure callback; adapters override what they need.
class CZqxAdapterBase : public CRavuZaduve {
public:
    /// The trader's constructor, unchanged (see CRavuZaduve).
    CZqxAdapterBase(ZQX_PLATFORM platform, const char* accountID, uint32_t capabilities,
                    EBufferPool* pool, CZqxLogger* logger)
        : CRavuZaduve(platform, accountID, capabilities, pool, logger) {}

    void OnReservedA(void*) override {}
    void OnReservedB(void*) override {}
    void OnLoginResult(CZqxError*, CZqxLoginInfo*, int) override {}
    void OnExchangeTime(CZqxExchangeTime*) override {}
    void OnQueryNoticeResult(CZqxError*, void*, int) override {}
    void OnQuerySettleResult(CZqxError*, void*, int) override {}
    void OnConfirmSettleResult(CZqxError*, int) override {}
    void OnReservedC(void*) override {}
    void OnQueryContractsResult(CZqxError*, void*, int, int) override {}
    void OnQueryTradeNumberResult(CZqxError*, int) override {}
    void OnQueryTradeParamResult(CZqxError*, void*, int) override {}
    void OnQueryMarginRateResult(CZqxError*, void*, int) override {}
    void OnQueryCommissionRateResult(CZqxError*, void*, int) override {}
    void OnQueryMaxVolumeResult(CZqxError*, void*, int) override {}
    void OnInsertOrderResult(CZqxError*, void*, int) override {}
    void OnCancelOrderResult(CZqxError*, void*, int) override {}
    void OnQueryAccountResult(CZqxError*, void*, int) override {}
    void OnQueryPositionResult(CZqxError*, void*, int, int) override {}
    void OnQueryPositionDetailResult(CZqxError*, void*, int, int) override {}
    void OnQueryTradeResult(CZqxError*, void*, int, int) override {}
    void OnQueryTradeByDateResult(CZqxError*, void*, int, int) override {}
    void OnQueryOrderResult(CZqxError*, void*, int, int) override {}
    void OnChangePasswordResult(CZqxError*, int) override {}
    void OnQueryBankResult(CZqxError*, void*, int, int) override {}
    void OnReservedD(void*) override {}
    void OnQueryBankBalanceResult(CZqxError*, void*, int) override {}
    void OnQueryBankTransferResult(CZqxError*, void*, int, int) override {}
    void OnBankTransferResult(CZqxError*, void*, int) override {}
    void OnQueryCFMMCResult(CZqxError*, void*, int) override {}
    void OnOrderStatus(CZqxOrder*) override {}
    void OnReservedE(void*) override {}
    void OnConnectionStatus(int, int) override {}
    void OnReservedF(void*) override {}
    void OnReservedG(void*) override {}
    void OnServerNotice(void*) override {}
    void OnOutOfMemory() override {}
    void OnErrorMessage(CZqxError*) override {}
    void OnOrdersChanged() override {}
    void OnTradesChanged() override {}
    void OnAccountChanged() override {}
    void OnReservedH(void*) override {}
    void GetQuote(const char*, const char*, CZqxQuote*) override {}
};
