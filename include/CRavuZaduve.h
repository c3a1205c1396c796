// CRavuZaduve: one trading account at one broker; the base class of every broker adapter.
//
// Holds the host's configuration, the connection state, the task queue and the local book, and
// the two locks that guard them: taskLock guards only the task queue; queryLock guards the book
// and the result stores. The library never holds both.
#pragma once

#include <atomic>
#include <cstdint>

#include "CKWData.h"
#include "CZqxLogger.h"
#include "TListBuffer.h"
#include "ZqxExport.h"
#include "ZqxPlatform.h"
#include "ZqxRecords.h"
#include "ZqxStopFlag.h"
#include "ZqxSync.h"
#include "ZqxTasks.h"
#include "ZqxTypes.h"

class EBufferPool;
namespace zqx {
class BookIndex;
class OrdersIniView;
struct TraderSide;
}  // namespace zqx
// Delivered by no operation of the book; their layout is left open.
struct CZqxStop;
struct CZqxConditionOrder;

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

    // ---- The virtual interface, in the order of the Microsoft ABI's vtable (one destructor
    // ---- slot first): adapters built against this header depend on it, so entries are never
    // ---- moved, only appended, and overloads of one name are declared in reverse.

    // Host callbacks; every adapter implements them. error is never NULL; data is NULL unless
    // an adapter passes its own record; id is the task's requestID; last is 1 on the final call
    // of a list result.
    virtual void OnReservedA(void* data) = 0;
    virtual void OnReservedB(void* data) = 0;
    virtual void OnLoginResult(CZqxError* error, CZqxLoginInfo* info, int id) = 0;
    virtual void OnExchangeTime(CZqxExchangeTime* time) = 0;
    virtual void OnQueryNoticeResult(CZqxError* error, void* data, int id) = 0;
    virtual void OnQuerySettleResult(CZqxError* error, void* data, int id) = 0;
    virtual void OnConfirmSettleResult(CZqxError* error, int id) = 0;
    virtual void OnReservedC(void* data) = 0;
    virtual void OnQueryContractsResult(CZqxError* error, void* data, int id, int last) = 0;
    virtual void OnQueryTradeNumberResult(CZqxError* error, int id) = 0;
    virtual void OnQueryTradeParamResult(CZqxError* error, void* data, int id) = 0;
    virtual void OnQueryMarginRateResult(CZqxError* error, void* data, int id) = 0;
    virtual void OnQueryCommissionRateResult(CZqxError* error, void* data, int id) = 0;
    virtual void OnQueryMaxVolumeResult(CZqxError* error, void* data, int id) = 0;
    virtual void OnInsertOrderResult(CZqxError* error, void* data, int id) = 0;
    virtual void OnCancelOrderResult(CZqxError* error, void* data, int id) = 0;
    virtual void OnQueryAccountResult(CZqxError* error, void* data, int id) = 0;
    virtual void OnQueryPositionResult(CZqxError* error, void* data, int id, int last) = 0;
    virtual void OnQueryPositionDetailResult(CZqxError* error, void* data, int id, int last) = 0;
    virtual void OnQueryTradeResult(CZqxError* error, void* data, int id, int last) = 0;
    virtual void OnQueryTradeByDateResult(CZqxError* error, void* data, int id, int last) = 0;
    virtual void OnQueryOrderResult(CZqxError* error, void* data, int id, int last) = 0;
    virtual void OnChangePasswordResult(CZqxError* error, int id) = 0;
    virtual void OnQueryBankResult(CZqxError* error, void* data, int id, int last) = 0;
    virtual void OnReservedD(void* data) = 0;
    virtual void OnQueryBankBalanceResult(CZqxError* error, void* data, int id) = 0;
    virtual void OnQueryBankTransferResult(CZqxError* error, void* data, int id, int last) = 0;
    virtual void OnBankTransferResult(CZqxError* error, void* data, int id) = 0;
    virtual void OnQueryCFMMCResult(CZqxError* error, void* data, int id) = 0;
    // Never called by the library; adapters may use them to tell the host.
    virtual void OnNormalDataResult(CZqxError* error, ZQX_TASKTYPE type);
    virtual void OnResult_WithReturnData(int kind, CZqxError* error, const char* text);
    virtual void OnQueryAssetLiabilityResult(CZqxError* error);
    virtual void OnQueryCreditStockResult(CZqxError* error);
    virtual void OnQueryDebtListResult(CZqxError* error);
    virtual void OnQueryFinanceAndTicketAmountResult(CZqxError* error);
    virtual void OnQueryFinanceCreditResult(CZqxError* error);
    virtual void OnQueryFinanceListResult(CZqxError* error);
    virtual void OnQueryPawnStockResult(CZqxError* error);
    virtual void OnQuerySubjectStockResult(CZqxError* error);
    virtual void OnQueryTicketListResult(CZqxError* error);
    virtual void OnOrderStatus(CZqxOrder* order) = 0;
    virtual void OnReservedE(void* data) = 0;
    // (0, 1) after every successful login, (0, -1) after every loss of the connection.
    virtual void OnConnectionStatus(int kind, int status) = 0;
    virtual void OnReservedF(void* data) = 0;
    virtual void OnReservedG(void* data) = 0;
    virtual void OnServerNotice(void* notice) = 0;
    // Book notices; they run on the thread that called the book operation.
    virtual void OnOutOfMemory() = 0;
    virtual void OnErrorMessage(CZqxError* error) = 0;
    virtual void OnOrdersChanged() = 0;
    virtual void OnTradesChanged() = 0;
    virtual void OnAccountChanged() = 0;
    virtual void OnReservedH(void* data) = 0;
    // Fills the quote snapshot (prices in thousandths) or leaves it zero.
    virtual void GetQuote(const char* exchange, const char* instrument, CZqxQuote* quote) = 0;

    // The task thread's loop; returns 0.
    virtual unsigned Run_NotTask();
    // Routes the lines of an answer message; 1 if the last line processed was final. The
    // message is a run of NUL-terminated lines ended by an empty line (two NULs in a row); the
    // task thread always supplies that end, and a caller of its own must too.
    virtual int ProcessData(CRequestManage& pending, TaskInfo* task, const char* answer);

    // Task operations, one per task type.
    virtual TRT TaskLogin(ZQX_SOCKET* sock, int automatic, TaskInfo* task);
    virtual TRT TaskQueryNotice(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQuerySettle(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskConfirmSettle(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryContracts(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryTradeNumber(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryTradeParam(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryMarginRate(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryCommissionRate(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryMaxVolume(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskInsertOrder(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskCancelOrder(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryAccount(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryPosition(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryPositionDetail(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryTrade(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryTradeByDate(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryOrder(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskChangePassword(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryBank(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryBankBalance(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryBankTransfer(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskBankTransfer(ZQX_SOCKET sock, TaskInfo* task);
    virtual TRT TaskQueryCFMMC(ZQX_SOCKET sock, TaskInfo* task);
    // The adapter's own requests (normal, margin-account and common); the base does nothing.
    // Declared in reverse: the Microsoft ABI puts the overloads of one name together at the
    // first one's place in reverse declaration order, so there they sit as int, TListBuffer&,
    // CKWData&.
    virtual TRT TaskNormalRequest(ZQX_SOCKET sock, TaskInfo* task, CKWData& records, int code);
    virtual TRT TaskNormalRequest(ZQX_SOCKET sock, TaskInfo* task, TListBuffer& rows, int code);
    virtual TRT TaskNormalRequest(ZQX_SOCKET sock, TaskInfo* task, int code);

    // Notices and answers. The base operations do nothing unless noted.
    virtual void ProcessNotify(const char* line);
    virtual void LoginResult(TaskInfo* task, const char* answer);         // the accepted login
    virtual void ModifyPasswordResult(TaskInfo* task, const char* line);  // 6023
    virtual void BankTransferResult(TaskInfo* task, const char* line);
    virtual void QueryAccountResult(TaskInfo* task, const char* line);             // 6012
    virtual void QueryMoneyHistoryResult(TaskInfo* task, const char* line);        // 6072
    virtual void QueryBankTransferDetailResult(TaskInfo* task, const char* line);  // 6071
    virtual void QueryContractResult(TaskInfo* task, const char* line);            // 6018
    virtual void QuerySeatResult(TaskInfo* task, const char* line);                // 6040
    virtual void QueryOrderResult(TaskInfo* task, const char* line);               // 6019
    virtual void QueryTradeResult(TaskInfo* task, const char* line);               // 6013
    virtual void QueryTradeByDateResult(TaskInfo* task, const char* line);         // 6053
    virtual void QueryPositionResult(TaskInfo* task, const char* line);            // 6014
    virtual void QueryMaxResult(TaskInfo* task, const char* line);                 // 6044
    virtual void OrderInsertResult(TaskInfo* task, const char* line);              // 6021
    virtual void OrderActionResult(TaskInfo* task, const char* line);              // 6022
    virtual void ConfirmSettlementResult(TaskInfo* task, const char* line);
    virtual void QueryBankBalanceResult(TaskInfo* task, const char* line);
    virtual void QueryBankResult(TaskInfo* task, const char* line);
    virtual void QueryBankTransferResultResult(TaskInfo* task, const char* line);
    virtual void QueryCFMMCResult(TaskInfo* task, const char* line);
    virtual void QueryNoticeResult(TaskInfo* task, const char* line);
    virtual void QuerySettlementResult(TaskInfo* task, const char* line);
    virtual void QueryDataResult(TaskInfo* task, const char* line, ZQX_TASKTYPE type,
                                 CKWData* records);                      // 7000 to 7002
    virtual void RequestCommonResult(TaskInfo* task, const char* line);  // every other code

    // ---- End of the virtual interface.

    // Task queue. AddTask may be called from any thread.
    void AddTask(TaskInfo* task);
    // The oldest task copied into out and removed (returns &out), or NULL with out zeroed.
    TaskInfo* GetTask(TaskInfo& out);
    // Waits for AddTask's signal: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
    unsigned long WaitTask(unsigned long ms);
    // Thread routine for the task thread; the argument is the trader.
    static unsigned ZQX_THREADCALL TaskThread(void* trader);
    // Tells the task's callback (and its log channel) that it failed with code 14 and message.
    void ReportTaskFailure(const TaskInfo* task, const char* message);

    // The login servers' RSA public key, DER PKCS #1 RSAPublicKey (140 bytes for the 1024-bit
    // key); the host supplies it, the library holds no key of its own. 1 when stored.
    int SetLoginServerKey(const unsigned char* der, int length);

    // Messages to the logger library.
    void Log(int code, const char* text);
    void Log2(int code, const char* first, const char* second);

    // The book. "Locked" operations take queryLock (re-entrant); pointers into the book are
    // valid only while the caller holds it.
    void ClearOrder();
    void ClearTrade();
    void ClearPosition();
    void ClearPositionDetail();
    int AddContract(CZqxTraderContract* contract);
    int SortContracts();
    CZqxTraderContract* GetContract(const char* exchange, const char* instrument);
    unsigned GetContractList(CZqxContract* out, unsigned capacity);
    bool AddOrder(const CZqxOrder* order);
    bool ModifyOrder(const CZqxOrder* order);
    int SortOrders();
    int AddTrade(CZqxTrade* trade);
    int ModifyTrade(CZqxTrade* trade);
    int SortTrades();
    CZqxPositionEx* AddPosition(CZqxPositionEx* position);
    void RemovePosition(CZqxPositionEx* position);
    int SortPositions();
    int AddPositionDetail(CZqxPositionDetailEx* detail);
    int SortPositionDetails();
    int AddBank(CZqxBankEx* bank);
    void SetBankAccount(CZqxBank* bank);
    void GetOrderSysID(const char* orderID, char* out);
    int GetOrderByOrderID(const char* orderID, CZqxOrder* out);
    int GetOrderByBatchID(int batchID, CZqxOrder* out);
    int GetExchangeAccount(const char* exchange, CZqxExchangeAccount* out);
    unsigned GetOrderList(CZqxOrder* out, unsigned capacity);
    unsigned GetTradeList(CZqxTrade* out, unsigned capacity);
    unsigned GetPositionList(CZqxPosition* out, unsigned capacity);
    unsigned GetPositionDetailList(CZqxPositionDetail* out, unsigned capacity);
    unsigned GetBankList(CZqxBank* out, unsigned capacity);
    void GetAccountSummary(CZqxAccountSummary* out);
    CZqxPositionEx* GetPositions() { return positions; }

    // Results of the margin-account queries and of the common requests 6103 and 6106; each
    // copies under queryLock. MARGIN_... return what CKWData::Set gives; GetData_Common copies
    // at most maxRows rows of rowSize bytes and returns the number of stored rows (0 for any
    // other code).
    unsigned MARGIN_GetPawnStock(CKWData* out);
    unsigned MARGIN_GetSubjectStock(CKWData* out);
    unsigned MARGIN_GetFinanceCredit(CKWData* out);
    unsigned MARGIN_GetTicketCredit(CKWData* out);
    unsigned MARGIN_GetFinanceAndTicketAmount(CKWData* out);
    unsigned MARGIN_GetFinanceList(CKWData* out);
    unsigned MARGIN_GetTicketList(CKWData* out);
    unsigned MARGIN_GetDebtList(CKWData* out);
    unsigned MARGIN_GetCreditStock(CKWData* out);
    unsigned MARGIN_GetAssetLiability(CKWData* out);
    unsigned GetData_Common(int code, void* destination, int rowSize, int maxRows);

    // Margin and commission. Rates live in the contracts, one margin slot per hedge flag.
    int IsMarginRateReady(const char* exchange, const char* instrument, char hedge);
    int IsCommissionRateReady(const char* exchange, const char* instrument);
    int CheckMarginRate(char* exchange, char* instrument, char* hedge);
    int CheckCommissionRate(char* exchange, char* instrument);
    int SetMarginRate(CZqxMarginRate* rate);
    int SetCommissionRate(CZqxCommissionRate* rate);
    void CalcOrderMarginAndComission(CZqxOrder* order, double* margin, double* commission);
    void CalcTradeComission(CZqxTrade* trade, double* commission);
    void CalcPositionDetailMargin(CZqxPositionDetailEx* detail);
    void CalcPositionMargin(CZqxPositionEx* position);
    void CalcPositionMargin();

    // Frozen volumes, funds and the account summary.
    void UpdateFrozenOnOrderChange(CZqxOrder* notice);
    void UpdateFrozen();
    void UpdateTradeAccount();
    void UpdateCloseProfit();
    void CalcCancelTimes();
    void CalcOrderTradePrice(CZqxOrder* order);
    void CalcOrderTradePrice(const char* orderID);
    void UpdateBalance();
    void UpdatePositionProfit(CZqxContract* contract);

    // Positions on deal.
    void UpdatePositionOnOrderDeal(CZqxContract* contract, CZqxTrade* trade);
    void CalcPositionCost(CZqxContract* contract, CZqxPositionEx* position);
    void CalcTodayOpen(const char* exchange, const char* instrument, char direction, char hedge,
                       int todayPart, CZqxPositionEx* position, int* volume, double* price);
    void CalcPosition(const char* exchange, const char* instrument, char direction, char hedge,
                      int* oldVolume, int* oldAvailable, int* todayVolume, int* todayAvailable);

    // Order and trade notices from the adapter.
    void OrderChangeNotice(CZqxOrder* notice);
    void TradeNotice(CZqxContract* contract, CZqxTrade* trade);

    // Stop settings: the per-position stop files.
    int LoadStopOrder();
    int SaveStopOrder(CZqxPositionEx* position, int logAfter);
    int CheckStopOrderVolume(CZqxPositionEx* position);
    void LogStops();
    unsigned GetStopList(const char* exchange, const char* instrument, char direction,
                         CZqxStop* out, unsigned capacity);
    unsigned GetConditionOrderList(CZqxConditionOrder* out, unsigned capacity);

    // Open-triggered pending orders (orders with status 'p', kept in Pending.dat).
    int IsAnyPendingOrder();
    unsigned GetPendingOrderList(CZqxOrder* out, unsigned max);
    ZQX_ERRCODE DeletePendingOrder(const char* orderID);
    int GetPendingTriggered(const char* exchange, CZqxOrder* out);
    void SavePendingOrder();
    void LoadPendingOrder();
    void LogPendings();
    // The adapter calls it once it takes the login as complete.
    void LoginCompleted();

    // Opening limits: 1 (and error filled) when an opening order of volume lots is limited.
    int IsOpenLimited(CZqxOptions* limits, int volume, CZqxError* error);

    // Stop settings shared by positions: one more reference, or one fewer (true when that was
    // the last: the entries are back in the pool and the caller returns the object itself).
    static void AddStopReference(CZqxStopSettings* settings);
    bool ReleaseStopReference(CZqxStopSettings* settings);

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
    // The owner's stop request: nonzero asks the task thread to end (the owner then waits for
    // the thread and calls Close). Interlocked, safe from any thread.
    void RequestStop(int stop = 1);
    int IsStopRequested();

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

    // A hint, never needed for a right figure: a host or adapter that changed many orders,
    // trades, contracts or details in place may call it (under queryLock or not) so that the
    // book's kept look-ups and figures are formed afresh instead of proved record by record.
    void BookListsChanged();

protected:
    // The book's index of its lists; NULL when it cannot be had (out of memory), and the book
    // then walks its lists.
    zqx::BookIndex* Index();
    // The kept copy of the account's orders.ini (held under queryLock); NULL when it cannot be
    // had, and the file is then read at every use.
    zqx::OrdersIniView* OrdersIni();
    // What the library keeps for this trader beside the object (the object's layout is the
    // documented one and nothing more); NULL only when the constructor ran out of memory.
    zqx::TraderSide* Side() const;

    // A store to stopRequested wakes the task thread through taskEvent.
    friend class CZqxStopFlag;

    // The next request number: never 0, wrapping from the largest 32-bit value to the smallest.
    int GetRequestNo();
    // Returns every bank record to the pool (Close does).
    void ClearBanks();
    // The shareholder account and extra code of an exchange (both empty and false when none).
    bool QueryGDZH(const char* exchange, char* shareholder, int shareholderSize, char* extraCode,
                   int extraCodeSize);
    // Re-queries of the library's own: each queues one task.
    void Request_6012();
    void Request_6013();
    void Request_6014();
    void Request_6019(const char* filter);

    // Frames out. SendDes sends one frame (the empty frame for len 0) and closes sock when the
    // send fails (0); SendFrame is the same for a non-empty message but never closes; both use
    // work (4096 bytes) for the compressed form and frame (4096 bytes) for the frame.
    // SendRequest sends one request text with the connection key: TRT_WAIT or TRT_ERROR.
    int SendDes(ZQX_SOCKET sock, ZqxDesKey* ks, unsigned char* work, unsigned char* frame,
                const unsigned char* data, unsigned len);
    int SendFrame(ZQX_SOCKET sock, ZqxDesKey* ks, unsigned char* work, unsigned char* frame,
                  const unsigned char* data, unsigned len);
    TRT SendRequest(ZQX_SOCKET sock, char* text, int len);
    // A query of the head fields only: logs logLine under logCode, takes the request number
    // into the task and sends the request line of code.
    TRT SendHeadQuery(ZQX_SOCKET sock, TaskInfo* task, int logCode, const char* logLine, int code);
    // When the account ID cannot go into a request line: tells the task's callback code 1 with
    // the reason and returns true (the task is done, nothing is sent). false otherwise.
    bool RefuseForAccountID(const TaskInfo* task);

    int32_t requestNo;
    int32_t socket;
    ZqxDesKey desKey;
    EBufferPool* pool;
    CZqxLogger* logger;
    CZqxProxy* proxy;
    ZQX_NETWORKTYPE networkType;
    uint32_t capabilities;
    // Nonzero asks the task thread to end. A store to it wakes the thread; see ZqxStopFlag.h.
    CZqxStopFlag stopRequested;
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
    TListBuffer tasks;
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
    TListBuffer orders;
    TListBuffer trades;
    CZqxPositionEx* positions;
    CZqxPositionDetailEx* positionDetails;
    CZqxBankEx* banks;
    TListBuffer commonData6103;
    TListBuffer commonData6106;
    CZqxExchangeAccount exchangeAccounts[10];
    CZqxAccountSummary accountSummary;
    CZqxTradeParams tradeParams;
    TListBuffer contracts;
    CKWData marginData[10];
    char adapterText3[32];
    char adapterText4[32];
    // The object ends here: adapters put their own members right after it. What the library
    // keeps for the trader besides lives beside the object (Side()).

private:
    // The task thread's loop and one login, each an object of named steps inside the library
    // (types only: the object layout stays as it is).
    class CTaskSession;
    class CLoginAttempt;
};
