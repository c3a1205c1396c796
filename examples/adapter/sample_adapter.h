// A sample broker adapter for the test trade server's trading simulator (tools/sim/TRADING.md),
// written the way the library means adapters to be written:
//
//  - the host callbacks (the pure On... operations) forward to a small host interface
//    (sample_host.h; sample_callbacks.cpp);
//  - the answer operations parse every answer line into the book with its entry points
//    (AddOrder, AddPosition, AddContract, SetMarginRate, ...) and report through the callbacks
//    (sample_answers.cpp);
//  - ProcessNotify turns order and trade notices into OrderChangeNotice and TradeNotice and
//    keeps the quotes that GetQuote gives the book (sample_notices.cpp);
//  - after every login it queries trading codes, contracts, funds, positions, details, orders
//    and trades, and calls LoginCompleted once all of them are in (sample_load.cpp).
//
// Every server line is untrusted: a short, garbled or oversized line is skipped and logged
// (code kSampleLogCode), never half-stored.
#pragma once

#include <atomic>
#include <vector>

#include "RavuZaduve.h"
#include "sample_host.h"
#include "sample_records.h"

// The adapter's own log channel (the library's codes end below it): "skipped|what|field|line"
// for a line it could not read, "kept|trade of an unknown contract|line" for a trade it stored
// without moving a position.
constexpr int kSampleLogCode = 3990;

// CZqxAdapterBase gives every pure callback an empty body: only what the sample uses is here.
class SampleAdapter : public CZqxAdapterBase {
public:
    // host may be NULL (nothing is told); it must outlive the adapter.
    SampleAdapter(ZQX_PLATFORM platform, const char* accountID, uint32_t capabilities,
                  EBufferPool* pool, CZqxLogger* logger, SampleHost* host);

    // For the host: a copy of a contract as the contract query gave it, with the latest price.
    bool FindContract(const char* exchange, const char* instrument, SampleContract* out);
    // Lines skipped as unreadable since construction.
    int SkippedLines() const { return skipped.load(); }
    // Trades of a contract the contract query did not give: stored, but no position moved.
    int UnknownContractTrades() const { return unknownTrades.load(); }
    // A zero-filled task for this trader's account, of this type, with the host's requestID.
    TaskInfo NewTask(ZQX_TASKTYPE type, int requestID);
    // True between a login and the end of its queries.
    bool IsLoadingBook() const { return loadWaiting.load() != 0; }

    // ---- Host callbacks (sample_callbacks.cpp): each forwards to the host.
    void OnLoginResult(CZqxError* error, CZqxLoginInfo* info, int id) override;
    void OnExchangeTime(CZqxExchangeTime* time) override;
    void OnQueryNoticeResult(CZqxError* error, void* data, int id) override;
    void OnQuerySettleResult(CZqxError* error, void* data, int id) override;
    void OnConfirmSettleResult(CZqxError* error, int id) override;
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
    void OnQueryBankBalanceResult(CZqxError* error, void* data, int id) override;
    void OnQueryBankTransferResult(CZqxError* error, void* data, int id, int last) override;
    void OnBankTransferResult(CZqxError* error, void* data, int id) override;
    void OnQueryCFMMCResult(CZqxError* error, void* data, int id) override;
    void OnOrderStatus(CZqxOrder* order) override;
    void OnConnectionStatus(int kind, int status) override;
    void OnServerNotice(void* notice) override;
    void OnOutOfMemory() override;
    void OnErrorMessage(CZqxError* error) override;
    void OnOrdersChanged() override;
    void OnTradesChanged() override;
    void OnAccountChanged() override;
    void GetQuote(const char* exchange, const char* instrument, CZqxQuote* quote) override;

    // ---- The contract and position-detail queries go out as common requests (task type 2000,
    // ---- command 6103 or 6106; sample_load.cpp).
    TRT TaskNormalRequest(ZQX_SOCKET sock, TaskInfo* task, TListBuffer& rows, int code) override;

    // ---- Answers (sample_answers.cpp) and notices (sample_notices.cpp).
    // Notes which lines of the message end their tasks, then lets the library route them.
    int ProcessData(CRequestManage& pending, TaskInfo* task, const char* answer) override;
    void ProcessNotify(const char* line) override;
    void ModifyPasswordResult(TaskInfo* task, const char* line) override;
    void QueryAccountResult(TaskInfo* task, const char* line) override;
    void QuerySeatResult(TaskInfo* task, const char* line) override;  // 6040 trading codes
    void QueryOrderResult(TaskInfo* task, const char* line) override;
    void QueryTradeResult(TaskInfo* task, const char* line) override;
    void QueryTradeByDateResult(TaskInfo* task, const char* line) override;
    void QueryPositionResult(TaskInfo* task, const char* line) override;
    void QueryMaxResult(TaskInfo* task, const char* line) override;
    void OrderInsertResult(TaskInfo* task, const char* line) override;
    void OrderActionResult(TaskInfo* task, const char* line) override;
    void RequestCommonResult(TaskInfo* task, const char* line) override;  // 6103, 6106, 4005

private:
    // The parts of the book that a login's queries bring in.
    enum LoadPart : uint32_t {
        kLoadCodes = 1,
        kLoadContracts = 2,
        kLoadAccount = 4,
        kLoadPositions = 8,
        kLoadDetails = 16,
        kLoadOrders = 32,
        kLoadTrades = 64,
    };

    // sample_load.cpp
    void StartBookLoad();
    void PartLoaded(uint32_t part);
    void QueueTask(int type, int command);

    // sample_answers.cpp. Begin reads the common fields; a final line that is a refusal or
    // unreadable ends the list (EndList) and is told to the task's callback here, and the
    // caller stops. BeginSingle also refuses a line that does not end its task, for answers
    // that are one final line.
    bool Begin(SampleLine& l, const char* line, SampleTopic topic, const TaskInfo* task,
               uint32_t part);
    bool BeginSingle(SampleLine& l, const char* line, SampleTopic topic, const TaskInfo* task,
                     uint32_t part);
    // True when the library removes the line's task after it: an 'A' line, or any line after
    // one in the same message up to a control line.
    bool IsFinal(const char* line) const;
    // What every final line of a list answer does to the book, whether the answer was
    // accepted, refused or unreadable: the query has emptied the list already.
    void EndList(SampleTopic topic);
    void Tell(SampleTopic topic, CZqxError* error, void* data, int id, int last);
    void TellSuccess(SampleTopic topic, void* data, int id, int last);
    void Finish(SampleTopic topic, const TaskInfo* task, uint32_t part);
    void StorePosition(const SampleLine& l, const char* line, const TaskInfo* task);
    void StoreOrder(const SampleLine& l, const char* line, const TaskInfo* task);
    void StoreTrade(const SampleLine& l, const char* line, const TaskInfo* task);
    void StoreTradingCode(const SampleLine& l, const char* line);
    void TellBad(SampleTopic topic, const TaskInfo* task, uint32_t part);
    void ContractsAnswer(const SampleLine& l, const char* line, const TaskInfo* task);
    void DetailsAnswer(const SampleLine& l, const char* line, const TaskInfo* task);
    void BankTransfersAnswer(const SampleLine& l, const char* line, const TaskInfo* task);

    // sample_notices.cpp
    void StoreContract(const SampleContract& c);
    void StoreQuote(const SampleQuote& q);
    void NoteUnknownContract(const char* line);

    void Skip(const char* what, int field, const char* line);
    // Logs the prefix and the line's first 80 bytes, line ends made spaces.
    void LogLine(const char* prefix, const char* line);
    void Tell(SampleBookPart part);

    SampleHost* host;
    std::atomic<int> skipped{0};
    std::atomic<int> unknownTrades{0};
    // The final lines of the message that ProcessData is routing (task thread only).
    std::vector<const char*> finalLines;
    bool routing = false;
    std::atomic<uint32_t> loadWaiting{0};
    // Contracts and quotes as the server gave them; guarded by queryLock like the book, since
    // the book reads them through GetQuote with that lock held.
    std::vector<SampleContract> contractTable;
    std::vector<SampleQuote> quoteTable;
};
