/// @file
/// CRavuZaduve: one trading account at one broker; the base class of every broker adapter.
///
/// Holds the host's configuration, the connection state, the task queue and the local book, and
/// the two locks that guard them: taskLock guards only the task queue; queryLock guards the book
/// and the result stores. The library never holds both.
///
/// Exceptions cross the library's boundary in neither direction: its calls throw nothing (failures
/// are results), and the overrides it calls must not throw; one that does ends the process where
/// the library called it (std::terminate), in every build.
#pragma once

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
/// Delivered by no operation of the book; their layout is left open.
struct CZqxStop;
struct CZqxConditionOrder;

/// One trading account at one broker: the base class of every broker adapter.
class ZQX_API CRavuZaduve {
public:
    /// A trader for one account: its platform, account identifier (at most 31 characters),
    /// capability bits (ZQX_CAP_*), the shared block pool and logger (both borrowed, they outlive
    /// the trader; the logger may be NULL).
    CRavuZaduve(ZQX_PLATFORM platform, const char* accountID, uint32_t capabilities,
                EBufferPool* pool, CZqxLogger* logger);
    virtual ~CRavuZaduve();
    /// A trader owns locks, lists and pool blocks; nothing copies one.
    ///@{
    CRavuZaduve(const CRavuZaduve&) = delete;
    CRavuZaduve& operator=(const CRavuZaduve&) = delete;
    ///@}

    /// Closes the connection and returns the position, detail and bank records to the pool.
    virtual void Close();

    // ---- The virtual interface, in the order of the Microsoft ABI's vtable (one destructor
    // ---- slot first): adapters built against this header depend on it, so entries are never
    // ---- moved, only appended, and overloads of one name are declared in reverse.

    /// Host callbacks; every adapter implements them. error is never NULL; data is NULL unless
    /// an adapter passes its own record; id is the task's requestID; last is 1 on the final call
    /// of a list result.
    ///@{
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
    ///@}
    /// Never called by the library; adapters may use them to tell the host.
    ///@{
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
    ///@}
    /// (0, 1) after every successful login, (0, -1) after every loss of the connection.
    ///@{
    virtual void OnConnectionStatus(int kind, int status) = 0;
    virtual void OnReservedF(void* data) = 0;
    virtual void OnReservedG(void* data) = 0;
    virtual void OnServerNotice(void* notice) = 0;
    ///@}
    /// Book notices; they run on the thread that called the book operation.
    ///@{
    virtual void OnOutOfMemory() = 0;
    virtual void OnErrorMessage(CZqxError* error) = 0;
    virtual void OnOrdersChanged() = 0;
    virtual void OnTradesChanged() = 0;
    virtual void OnAccountChanged() = 0;
    virtual void OnReservedH(void* data) = 0;
    ///@}
    /// Fills the quote snapshot (prices in thousandths) or leaves it zero.
    virtual void GetQuote(const char* exchange, const char* instrument, CZqxQuote* quote) = 0;

    /// The task thread's loop; returns 0.
    virtual unsigned Run_NotTask();
    /// Routes the lines of an answer message; 1 if the last line processed was final. The
    /// message is a run of NUL-terminated lines ended by an empty line (two NULs in a row); the
    /// task thread always supplies that end, and a caller of its own must too.
    virtual int ProcessData(CRequestManage& pending, TaskInfo* task, const char* answer);

    /// Task operations, one per task type.
    ///@{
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
    ///@}
    /// The adapter's own requests (normal, margin-account and common); the base does nothing.
    /// Declared in reverse: the Microsoft ABI puts the overloads of one name together at the
    /// first one's place in reverse declaration order, so there they sit as int, TListBuffer&,
    /// CKWData&.
    ///@{
    virtual TRT TaskNormalRequest(ZQX_SOCKET sock, TaskInfo* task, CKWData& records, int code);
    virtual TRT TaskNormalRequest(ZQX_SOCKET sock, TaskInfo* task, TListBuffer& rows, int code);
    virtual TRT TaskNormalRequest(ZQX_SOCKET sock, TaskInfo* task, int code);
    ///@}

    /// Notices and answers. The base operations do nothing unless noted.
    ///@{
    virtual void ProcessNotify(const char* line);
    virtual void LoginResult(TaskInfo* task, const char* answer);         ///< the accepted login
    virtual void ModifyPasswordResult(TaskInfo* task, const char* line);  ///< 6023
    virtual void BankTransferResult(TaskInfo* task, const char* line);
    virtual void QueryAccountResult(TaskInfo* task, const char* line);             ///< 6012
    virtual void QueryMoneyHistoryResult(TaskInfo* task, const char* line);        ///< 6072
    virtual void QueryBankTransferDetailResult(TaskInfo* task, const char* line);  ///< 6071
    virtual void QueryContractResult(TaskInfo* task, const char* line);            ///< 6018
    virtual void QuerySeatResult(TaskInfo* task, const char* line);                ///< 6040
    virtual void QueryOrderResult(TaskInfo* task, const char* line);               ///< 6019
    virtual void QueryTradeResult(TaskInfo* task, const char* line);               ///< 6013
    virtual void QueryTradeByDateResult(TaskInfo* task, const char* line);         ///< 6053
    virtual void QueryPositionResult(TaskInfo* task, const char* line);            ///< 6014
    virtual void QueryMaxResult(TaskInfo* task, const char* line);                 ///< 6044
    virtual void OrderInsertResult(TaskInfo* task, const char* line);              ///< 6021
    virtual void OrderActionResult(TaskInfo* task, const char* line);              ///< 6022
    virtual void ConfirmSettlementResult(TaskInfo* task, const char* line);
    virtual void QueryBankBalanceResult(TaskInfo* task, const char* line);
    virtual void QueryBankResult(TaskInfo* task, const char* line);
    virtual void QueryBankTransferResultResult(TaskInfo* task, const char* line);
    virtual void QueryCFMMCResult(TaskInfo* task, const char* line);
    virtual void QueryNoticeResult(TaskInfo* task, const char* line);
    virtual void QuerySettlementResult(TaskInfo* task, const char* line);
    virtual void QueryDataResult(TaskInfo* task, const char* line, ZQX_TASKTYPE type,
                                 CKWData* records);                      ///< 7000 to 7002
    virtual void RequestCommonResult(TaskInfo* task, const char* line);  ///< every other code
    ///@}

    // ---- End of the virtual interface.

    /// Task queue. AddTask may be called from any thread.
    void AddTask(TaskInfo* task);
    /// The oldest task copied into out and removed (returns &out), or NULL with out zeroed.
    TaskInfo* GetTask(TaskInfo& out);
    /// Waits for AddTask's signal: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED. The built-in loop
    /// has a wake-up of its own and never takes this signal.
    unsigned long WaitTask(unsigned long ms);
    /// The low-latency mode: after its last work the task thread keeps looking at its queue and
    /// its socket for us microseconds without sleeping (a core busy meanwhile), and a task queued
    /// then costs no wake-up. 0, the default, lets it sleep at once.
    void SetBusyWaitMicros(uint32_t us);
    /// Thread routine for the task thread; the argument is the trader.
    static unsigned ZQX_THREADCALL TaskThread(void* trader);
    /// Tells the task's callback (and its log channel) that it failed with code 14 and message.
    void ReportTaskFailure(const TaskInfo* task, const char* message);

    /// The login servers' RSA public key, DER PKCS #1 RSAPublicKey (140 bytes for the 1024-bit
    /// key); the host supplies it, the library holds no key of its own. 1 when stored; 0 when
    /// the bytes are not exactly one such key, and the key stored before stays.
    int SetLoginServerKey(const unsigned char* der, int length);

    /// Messages to the logger library.
    ///@{
    void Log(int code, const char* text);
    void Log2(int code, const char* first, const char* second);
    ///@}

    /// The book. "Locked" operations take queryLock (re-entrant); pointers into the book are
    /// valid only while the caller holds it.
    ///@{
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
    ///@}

    /// Results of the margin-account queries and of the common requests 6103 and 6106; each
    /// copies under queryLock. MARGIN_... return what CKWData::Set gives; GetData_Common copies
    /// at most maxRows rows of rowSize bytes and returns the number of stored rows (0 for any
    /// other code).
    ///@{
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
    ///@}

    /// Margin and commission. Rates live in the contracts, one margin slot per hedge flag.
    ///@{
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
    ///@}

    /// Frozen volumes, funds and the account summary.
    ///@{
    void UpdateFrozenOnOrderChange(CZqxOrder* notice);
    void UpdateFrozen();
    void UpdateTradeAccount();
    void UpdateCloseProfit();
    void CalcCancelTimes();
    void CalcOrderTradePrice(CZqxOrder* order);
    void CalcOrderTradePrice(const char* orderID);
    void UpdateBalance();
    void UpdatePositionProfit(CZqxContract* contract);
    ///@}

    /// Positions on deal.
    ///@{
    void UpdatePositionOnOrderDeal(CZqxContract* contract, CZqxTrade* trade);
    void CalcPositionCost(CZqxContract* contract, CZqxPositionEx* position);
    void CalcTodayOpen(const char* exchange, const char* instrument, char direction, char hedge,
                       int todayPart, CZqxPositionEx* position, int* volume, double* price);
    void CalcPosition(const char* exchange, const char* instrument, char direction, char hedge,
                      int* oldVolume, int* oldAvailable, int* todayVolume, int* todayAvailable);
    ///@}

    /// Order and trade notices from the adapter.
    ///@{
    void OrderChangeNotice(CZqxOrder* notice);
    void TradeNotice(CZqxContract* contract, CZqxTrade* trade);
    ///@}

    /// Stop settings: the per-position stop files.
    ///@{
    int LoadStopOrder();
    int SaveStopOrder(CZqxPositionEx* position, int logAfter);
    int CheckStopOrderVolume(CZqxPositionEx* position);
    void LogStops();
    unsigned GetStopList(const char* exchange, const char* instrument, char direction,
                         CZqxStop* out, unsigned capacity);
    unsigned GetConditionOrderList(CZqxConditionOrder* out, unsigned capacity);
    ///@}

    /// Open-triggered pending orders (orders with status 'p', kept in Pending.dat).
    ///@{
    int IsAnyPendingOrder();
    unsigned GetPendingOrderList(CZqxOrder* out, unsigned max);
    ZQX_ERRCODE DeletePendingOrder(const char* orderID);
    int GetPendingTriggered(const char* exchange, CZqxOrder* out);
    void SavePendingOrder();
    void LoadPendingOrder();
    void LogPendings();
    ///@}
    /// The adapter calls it once it takes the login as complete.
    void LoginCompleted();

    /// Opening limits: 1 (and error filled) when an opening order of volume lots is limited.
    int IsOpenLimited(CZqxOptions* limits, int volume, CZqxError* error);

    /// Stop settings shared by positions: one more reference, or one fewer (true when that was
    /// the last: the entries are back in the pool and the caller returns the object itself).
    ///@{
    static void AddStopReference(CZqxStopSettings* settings);
    bool ReleaseStopReference(CZqxStopSettings* settings);
    ///@}

    /// Configuration. Text setters copy, bounded to the field; a NULL text changes nothing.
    ///@{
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
    ///@}
    /// Stores the pointer; texts in the record that would break a line are logged now and
    /// refuse the login later, before anything is sent.
    ///@{
    void SetProxy(CZqxProxy* settings);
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
    ///@}

    /// Capability tests: 1 when the bit (all three bits for LocalCalcSupported) is set.
    ///@{
    int UseQuote() const;
    int UseBalancedQuote() const;
    int UseGate() const;
    int UdpQuote() const;
    int TradeParamSupported() const;
    int MarginRateSupported() const;
    int PositionDetailSupported() const;
    int LocalCalcSupported() const;
    ///@}

    /// Login and batch status; interlocked, safe from any thread.
    ///@{
    ZQX_LOGIN_PROMPT GetLogStatus();
    void SetLogStatus(ZQX_LOGIN_PROMPT status);
    int IsLogging();
    int InitBatchQuery(int marker);
    int StopBatchQuery();
    int IsBatchQuerying();
    CRITICAL_SECTION* GetQueryLock() { return &queryLock; }
    ///@}
    /// The owner's stop request: nonzero asks the task thread to end (the owner then waits for
    /// the thread and calls Close). Interlocked, safe from any thread.
    ///@{
    void RequestStop(int stop = 1);
    int IsStopRequested();
    ///@}

    /// Pool blocks for the book's records.
    ///@{
    void* Alloc();
    void Free(void* block);
    ///@}

    /// The host's chain of traders; the library never follows it.
    ///@{
    CRavuZaduve* GetNext() const { return next; }
    void SetNext(CRavuZaduve* trader) { next = trader; }
    ///@}

    /// Update and query throttling on the millisecond tick counter.
    ///@{
    void RegisterUpdate();
    int UpdateRequired();
    int CheckQueryInterval(unsigned ms);
    ///@}

    /// Exchange tests on the whole, case-sensitive text.
    ///@{
    int ProcessCloseToday(const char* exchange) const;
    int IsCffex(const char* exchange) const;
    int IsCzce(const char* exchange) const;
    ///@}

    /// A hint, never needed for a right figure: a host or adapter that changed many orders,
    /// trades, contracts or details in place may call it (under queryLock or not) so that the
    /// book's kept look-ups and figures are formed afresh instead of proved record by record.
    void BookListsChanged();

protected:
    /// The book's index of its lists; NULL when it cannot be had (out of memory), and the book
    /// then walks its lists.
    zqx::BookIndex* Index();
    /// The kept copy of the account's orders.ini (held under queryLock); NULL when it cannot be
    /// had, and the file is then read at every use.
    zqx::OrdersIniView* OrdersIni();
    /// What the library keeps for this trader beside the object (the object's layout is the
    /// documented one and nothing more); NULL only when the constructor ran out of memory.
    zqx::TraderSide* Side() const;

    /// A store to stopRequested wakes the task thread.
    friend class CZqxStopFlag;

    /// The next request number: never 0, wrapping from the largest 32-bit value to the smallest.
    int GetRequestNo();
    /// Returns every bank record to the pool (Close does).
    void ClearBanks();
    /// The shareholder account and extra code of an exchange (both empty and false when none).
    bool QueryGDZH(const char* exchange, char* shareholder, int shareholderSize, char* extraCode,
                   int extraCodeSize);
    /// Re-queries of the library's own: each queues one task.
    ///@{
    void Request_6012();
    void Request_6013();
    void Request_6014();
    void Request_6019(const char* filter);
    ///@}

    /// Frames out. SendDes sends one frame (the empty frame for len 0) and closes sock when the
    /// send fails (0); SendFrame is the same for a non-empty message but never closes; both use
    /// work (4096 bytes) for the compressed form and frame (4096 bytes) for the frame.
    /// SendRequest sends one request text with the connection key: TRT_WAIT or TRT_ERROR.
    ///@{
    int SendDes(ZQX_SOCKET sock, ZqxDesKey* ks, unsigned char* work, unsigned char* frame,
                const unsigned char* data, unsigned len);
    int SendFrame(ZQX_SOCKET sock, ZqxDesKey* ks, unsigned char* work, unsigned char* frame,
                  const unsigned char* data, unsigned len);
    TRT SendRequest(ZQX_SOCKET sock, char* text, int len);
    ///@}
    /// A query of the head fields only: logs logLine under logCode, takes the request number
    /// into the task and sends the request line of code.
    TRT SendHeadQuery(ZQX_SOCKET sock, TaskInfo* task, int logCode, const char* logLine, int code);
    /// When the account ID or the MAC text cannot open a request line, as they stand at this
    /// call: tells the task's callback code 1 with the reason and returns true (the task is
    /// done, nothing is sent). false otherwise.
    bool RefuseForRequestHead(const TaskInfo* task);
    /// Why the account ID or the MAC text cannot open a request line now, or NULL.
    const char* RequestHeadRefusal() const;

    /// Request number of the wire request; set by the task operation when it sends the request; the
    /// key of the pending list.
    int32_t requestNo;
    /// The TCP socket of the connection to the trade server; -1 while there is none. Written by the
    /// login, the main loop and Close.
    int32_t socket;
    /// Key schedule of the DES key agreed at login; used to encrypt and decrypt every frame. Not
    /// initialised by the constructor.
    ZqxDesKey desKey;
    /// Block pool given to the constructor; position, position-detail and bank records are
    /// allocated from it. Not owned.
    EBufferPool* pool;
    /// Logger bridge given to the constructor. Not owned; must be valid for the life of the trader.
    CZqxLogger* logger;
    /// Proxy settings set by SetProxy; NULL means a direct connection. Not owned; the trader stores
    /// the pointer, not a copy.
    CZqxProxy* proxy;
    /// Set by SetNetworkType; kept for the adapter, not read by the library. 0 after construction.
    ZQX_NETWORKTYPE networkType;
    /// Capability bits given to the constructor.
    uint32_t capabilities;
    /// Nonzero asks the task thread to end. A store to it wakes the thread; see ZqxStopFlag.h.
    CZqxStopFlag stopRequested;
    /// Numeric broker set by SetBroker(int); kept for the adapter, not read by the library.
    int32_t brokerNo;
    /// Broker text set by SetBroker(const char*), returned by GetBroker; used by the login.
    char broker[64];
    /// A value taken from the login answer; not read by the library.
    char loginValue[16];
    /// Trading password of the current login. Cleared when a login task arrives and set from that
    /// task once the login succeeds; returned by GetPassword; sent in every request. No setter
    /// exists.
    char password[32];
    /// Account holder's name: set by SetAccountName, overwritten from the login answer, returned by
    /// GetAccountName.
    char accountName[32];
    /// Cleared at construction and copied with the object; kept for the adapter, not read by
    /// the library.
    char adapterText1[32];
    /// Cleared at construction and copied with the object; kept for the adapter, not read by
    /// the library.
    char adapterText2[32];
    /// Working directory set by SetWorkingPath, returned by GetWorkingPath; the data files lie
    /// below it.
    char workingPath[260];
    /// Terminal MAC address text. Set by SetMacAddr; replaced at each login by the address of the
    /// network adapter that carries the connection; first field of every request line.
    char macAddr[16];
    /// Host version text; "zarq" after construction; SetHostVersion, GetHostVersion.
    char hostVersion[16];
    /// Authorization text set by SetAuthorization, returned by GetAuthorization; kept for the
    /// adapter, not read by the library.
    char authorization[24];
    /// Trade server addresses, filled by AddTradeServer; read by the login. An empty entry ends the
    /// list.
    char tradeServers[8][64];
    /// Bank server addresses, filled by AddBankServer; kept for the adapter.
    char bankServers[8][64];
    /// Quote server addresses, filled by AddQuoteServer; kept for the adapter.
    char quoteServers[8][64];
    /// Platform (ZQX_PLATFORM) and AccountID (char[32]), both given to the constructor. Returned
    /// whole by GetAccountInfo, in parts by GetPlatform and GetAccountID, and copied into the head
    /// of every task that the library creates.
    CAccountInfo accountInfo;
    /// Trading day from the login answer, in the date format of the book records; 0 before.
    /// GetTradeDate.
    int32_t tradeDate;
    /// Previous trading day from the login answer; 0 before. GetLastTradeDate.
    int32_t lastTradeDate;
    /// 0 at construction, copied with the object; kept for the adapter.
    int32_t adapterValue;
    /// The task queue (under taskLock): the queued tasks, oldest first; GetTask takes the first.
    TListBuffer tasks;
    /// Guards tasks.
    CRITICAL_SECTION taskLock;
    /// Guards the book and the result stores: orders, trades, the three record chains, contracts,
    /// the account summary, the common-data lists and the margin-account record sets. GetQueryLock
    /// hands it out so that the host and the adapter can hold it while they read or change those.
    CRITICAL_SECTION queryLock;
    /// Signalled by every AddTask; WaitTask waits on it.
    CAutoResetEvent taskEvent;
    /// Next trader in a chain that the host keeps; NULL after construction.
    CRavuZaduve* next;
    /// Login status; read and written only with interlocked operations. 0 after construction; 22
    /// once the login is complete.
    volatile int32_t logStatus;
    /// Batch-query marker; read and written only with interlocked operations; 0 when no batch query
    /// runs.
    volatile int32_t batchQuery;
    /// Tick of the last registered update; 0 when none is pending (see RegisterUpdate).
    volatile uint32_t updateTick;
    /// Tick of the last accepted query; 0 before the first (see CheckQueryInterval).
    volatile uint32_t lastQueryTick;
    /// Number of cancelled orders that had reached the exchange.
    int32_t cancelCount;
    /// Host options (risk limits, sounds and the like) set by SetOptions. Not owned: the trader
    /// stores the pointer, not a copy. NULL after construction.
    CZqxOptions* options;
    /// The book's orders (CZqxOrder items): 32 initial items, growth step 32.
    TListBuffer orders;
    /// The book's trades (CZqxTrade items): 32 initial items, growth step 32.
    TListBuffer trades;
    /// Head of a singly linked chain of position records allocated from pool; NULL when empty.
    /// GetPositions returns it.
    CZqxPositionEx* positions;
    /// Head of the chain of position-detail records, from pool.
    CZqxPositionDetailEx* positionDetails;
    /// Head of the chain of bank records, from pool.
    CZqxBankEx* banks;
    /// Rows of common command 6103, item size 204 bytes, 16 initial items, growth step 16.
    TListBuffer commonData6103;
    /// Rows of common command 6106, item size 88 bytes, 16 initial items, growth step 16.
    TListBuffer commonData6106;
    /// One record per exchange, keyed by its ExchangeID. Cleared, all but the keys, before every
    /// trading-code query; looked up by GetExchangeAccount and QueryGDZH.
    CZqxExchangeAccount exchangeAccounts[10];
    /// Funds summary of the account. Zero after construction.
    CZqxAccountSummary accountSummary;
    /// The trade parameters (four one-character settings) set by SetTradeParams.
    CZqxTradeParams tradeParams;
    /// The book's contracts (CZqxTraderContract items): no initial items, growth step 256.
    TListBuffer contracts;
    /// Result stores of the ten margin-account queries, in the order of MARGIN_GetPawnStock,
    /// MARGIN_GetSubjectStock, MARGIN_GetFinanceCredit, MARGIN_GetTicketCredit,
    /// MARGIN_GetFinanceAndTicketAmount, MARGIN_GetFinanceList, MARGIN_GetTicketList,
    /// MARGIN_GetDebtList, MARGIN_GetCreditStock, MARGIN_GetAssetLiability.
    CKWData marginData[10];
    /// Cleared at construction and copied with the object; kept for the adapter, not read by
    /// the library.
    char adapterText3[32];
    /// Cleared at construction and copied with the object; kept for the adapter, not read by
    /// the library.
    char adapterText4[32];
    // The object ends here: adapters put their own members right after it. What the library
    // keeps for the trader besides lives beside the object (Side()).

private:
    /// The task thread's loop and one login, each an object of named steps inside the library
    /// (types only: the object layout stays as it is).
    class CTaskSession;
    class CLoginAttempt;

    /// true when the re-queries of the server's latest request for them still wait, none of
    /// them taken yet: a further request merges into them. Otherwise it notes that a new set
    /// is queued from here on and returns false.
    bool RequeryStillQueued();
};
