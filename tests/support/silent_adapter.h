// An adapter that ignores every callback: the base for tests and benchmarks that look only at
// what reaches the logger, the wire or the book.
#pragma once

#include "CRavuZaduve.h"

// Gives the trader's callbacks empty bodies, so a test can create one and run it without handling
// results. It adds no state and inherits the base constructors, so it is built with the same
// arguments as the trader itself. A derived class can override just the callbacks it wants to
// watch and leave the rest silent.
class SilentAdapter : public CRavuZaduve {
public:
    using CRavuZaduve::CRavuZaduve;

    void OnReservedA(void*) override {}
    void OnReservedB(void*) override {}
    // The error pointer is dropped along with the data, so a failed request and a successful one
    // look the same here; a test has to tell them apart by other means.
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
    // The three change notices carry no data, so dropping them loses only the timing; a test reads
    // the book's figures directly after the step it made.
    void OnOrdersChanged() override {}
    void OnTradesChanged() override {}
    void OnAccountChanged() override {}
    void OnReservedH(void*) override {}
    // Unlike the notices, this one has an output parameter. The quote is left exactly as the
    // caller passed it, so no price is ever supplied, and a test whose figures depend on quotes
    // must override it.
    void GetQuote(const char*, const char*, CZqxQuote*) override {}
};
