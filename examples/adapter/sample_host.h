// What the sample adapter tells its host. The library's callbacks (OnInsertOrderResult,
// OnOrdersChanged, ...) are the adapter's; it forwards them here in a smaller form, so a host
// implements a handful of operations instead of fifty.
//
// Threads: results, connection changes and OnBookLoaded come on the trader's task thread;
// OnBookChanged and OnProblem come on whichever thread changed the book, with the trader's
// queryLock held (read the book from there freely, but never wait for another thread). The
// results that carry a record of a list answer come with queryLock held as well: the record
// may be the book's own (a position), so copy what you need and keep no pointer to it.
#pragma once

#include <cstdint>

#include "RavuZaduve.h"

// Which task or answer a result belongs to.
enum class SampleTopic : int32_t {
    kLogin,
    kAccount,
    kPositions,
    kDetails,
    kOrders,
    kTrades,
    kTradesByDate,
    kContracts,
    kTradingCodes,
    kMaxVolume,
    kInsert,
    kCancel,
    kPassword,
    kBankTransfers,
    kOther,  // the unsupported queries
};
const char* SampleTopicName(SampleTopic topic);

enum class SampleBookPart : int32_t { kOrders, kTrades, kAccount };

// The data of an accepted insert or cancel (OrderSysID and InsertTime empty for a cancel).
struct SampleOrderAnswer {
    char OrderID[32];
    char OrderSysID[24];
    char InsertTime[12];
};

class SampleHost {
public:
    virtual ~SampleHost() = default;
    // The outcome of a task. error->ErrorCode is 0 on success. data: SampleOrderAnswer* for
    // kInsert and kCancel, int32_t* lots for kMaxVolume, CZqxLoginInfo* for kLogin, the record
    // just stored for list answers (CZqxOrder*, CZqxTrade*, CZqxPositionEx*, ...), else NULL.
    // id is the task's requestID (0 for the adapter's own queries); last is 1 on the final call.
    virtual void OnResult(SampleTopic topic, const CZqxError& error, const void* data, int id,
                          int last) = 0;
    // The connection came up (after every login) or was lost.
    virtual void OnConnection(bool up) = 0;
    // The queries after a login are all answered and LoginCompleted has run.
    virtual void OnBookLoaded() = 0;
    virtual void OnBookChanged(SampleBookPart part) = 0;
    // Out of memory (code 0 with no message) or an error for the user.
    virtual void OnProblem(const CZqxError& error) = 0;
};
