// CRavuZaduve: one trading account at one broker; the base class of every broker adapter.
//
// Holds the host's configuration, the connection state, the task queue and the local book, and
// the two locks that guard them: taskLock guards only the task queue; queryLock guards the book
// and the result stores. The library never holds both.
#pragma once

#include <atomic>
#include <cstdint>

#include "CKWData.h"
#include "TListBuffer.h"
#include "ZqxExport.h"
#include "ZqxPlatform.h"
#include "ZqxSync.h"
#include "ZqxTypes.h"

class CZqxLogger;
class EBufferPool;
struct CZqxProxy;

class ZQX_API CRavuZaduve {
public:
    CRavuZaduve(ZQX_PLATFORM platform, const char* accountID, uint32_t capabilities,
                EBufferPool* pool, CZqxLogger* logger);
    virtual ~CRavuZaduve();
    // A trader owns locks, lists and pool blocks; nothing copies one.
    CRavuZaduve(const CRavuZaduve&) = delete;
    CRavuZaduve& operator=(const CRavuZaduve&) = delete;

    // Closes the connection and returns the position, detail and bank records to the pool.
    virtual void Close();

    // Configuration. Text setters copy, bounded to the field; a NULL text changes nothing.
    void SetBroker(int brokerNumber);
    void SetBroker(const char* text);
    const char* GetBroker() const { return broker; }
    void SetAccountName(const char* text);
    const char* GetAccountName() const { return accountName; }
    void SetWorkingPath(const char* text);
    const char* GetWorkingPath() const { return workingPath; }
    void SetAuthorization(const char* text);
    const char* GetAuthorization() const { return authorization; }
    void SetMacAddr(const char* text);
    const char* GetMacAddr() const { return macAddr; }
    void SetHostVersion(const char* text);
    const char* GetHostVersion() const { return hostVersion; }
    void SetNetworkType(ZQX_NETWORKTYPE type) { networkType = type; }
    void SetProxy(CZqxProxy* settings) { proxy = settings; }
    void SetOptions(CZqxOptions* hostOptions) { options = hostOptions; }
    void SetTradeParams(CZqxTradeParams* params);
    const CZqxTradeParams* GetTradeParams() const { return &tradeParams; }
    char GetRiskType() const { return tradeParams.RiskType; }
    void AddTradeServer(const char* address);
    void AddBankServer(const char* address);
    void AddQuoteServer(const char* address);
    const char* GetPassword() const { return password; }
    const char* GetAccountID() const { return accountInfo.AccountID; }
    ZQX_PLATFORM GetPlatform() const { return accountInfo.Platform; }
    CAccountInfo* GetAccountInfo() { return &accountInfo; }
    int GetTradeDate() const { return tradeDate; }
    int GetLastTradeDate() const { return lastTradeDate; }

    // Capability tests: 1 when the bit (all three bits for LocalCalcSupported) is set.
    int UseQuote() const;
    int UseBalancedQuote() const;
    int UseGate() const;
    int UdpQuote() const;
    int TradeParamSupported() const;
    int MarginRateSupported() const;
    int PositionDetailSupported() const;
    int LocalCalcSupported() const;

    // Login and batch status; interlocked, safe from any thread.
    ZQX_LOGIN_PROMPT GetLogStatus();
    void SetLogStatus(ZQX_LOGIN_PROMPT status);
    int IsLogging();
    int InitBatchQuery(int marker);
    int StopBatchQuery();
    int IsBatchQuerying();
    CRITICAL_SECTION* GetQueryLock() { return &queryLock; }

    // Pool blocks for the book's records.
    void* Alloc();
    void Free(void* block);

    // The host's chain of traders; the library never follows it.
    CRavuZaduve* GetNext() const { return next; }
    void SetNext(CRavuZaduve* trader) { next = trader; }

    // Update and query throttling on the millisecond tick counter.
    void RegisterUpdate();
    int UpdateRequired();
    int CheckQueryInterval(unsigned ms);

    // Exchange tests on the whole, case-sensitive text.
    int ProcessCloseToday(const char* exchange) const;
    int IsCffex(const char* exchange) const;
    int IsCzce(const char* exchange) const;

protected:
    // The next request number: never 0, wrapping from the largest 32-bit value to the smallest.
    int GetRequestNo();

    int32_t requestNo;
    int32_t socket;
    EBufferPool* pool;
    CZqxLogger* logger;
    CZqxProxy* proxy;
    ZQX_NETWORKTYPE networkType;
    uint32_t capabilities;
    volatile int32_t stopRequested;
    int32_t brokerNo;
    char broker[64];
    char loginValue[16];
    char password[32];
    char accountName[32];
    char adapterText1[32];
    char adapterText2[32];
    char workingPath[260];
    char macAddr[16];
    char hostVersion[16];
    char authorization[24];
    char tradeServers[8][64];
    char bankServers[8][64];
    char quoteServers[8][64];
    CAccountInfo accountInfo;
    int32_t tradeDate;
    int32_t lastTradeDate;
    int32_t adapterValue;
    CRITICAL_SECTION taskLock;
    CRITICAL_SECTION queryLock;
    CAutoResetEvent taskEvent;
    CRavuZaduve* next;
    volatile int32_t logStatus;
    volatile int32_t batchQuery;
    std::atomic<uint32_t> updateTick;
    std::atomic<uint32_t> lastQueryTick;
    int32_t cancelCount;
    CZqxOptions* options;
    TListBuffer commonData6103;
    TListBuffer commonData6106;
    CZqxTradeParams tradeParams;
    CKWData marginData[10];
    char adapterText3[32];
    char adapterText4[32];
};
