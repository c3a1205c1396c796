// What the library keeps for a trader beside the object: the connection's settings and send
// state, the pending orders' gone keys and the book's kept look-ups. Adapters are built against
// the object's documented layout and put their own members right after it, so nothing is
// added to the object itself; what the library needs besides lives in a table keyed by the
// trader, made by its constructor and dropped by its destructor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TListBuffer.h"
#include "ZqxRecords.h"

class CRavuZaduve;

namespace zqx {

class BookIndex;
class OrdersIniView;

struct TraderSide {
    TraderSide() = default;
    TraderSide(const TraderSide&) = delete;
    TraderSide& operator=(const TraderSide&) = delete;

    // -- connection
    // The login servers' RSA public key (DER) as the host handed it.
    unsigned char loginServerKey[1024] = {};
    int32_t loginServerKeyLength = 0;
    // Send and receive time-out of the login's socket; tests shorten it.
    int32_t loginTimeoutMs = 10000;
    // Set when a failed send closed the socket (SendDes, SendRequest), so the task thread does
    // not close that handle a second time. The task thread clears it before each task
    // operation, keep-alive and frame dispatch, and when it is set afterwards the connection is
    // lost, whatever the operation returned. An adapter's operation that closes the socket
    // itself sets it as well; otherwise, after TRT_ERROR, the task thread closes the socket.
    int32_t sendClosedSocket = 0;
    // The socket error of the last send that failed in SendDes (ZqxSocketLastError), 0 when
    // it went out short or did not fit a frame; the task thread logs it with the loss.
    int32_t sendError = 0;
    // The constructor's verdict on the account ID it was given (GBK), or NULL: one longer than
    // the field was cut, and a cut one would go out as another account's. What the field holds
    // is checked afresh at every use (RequestHeadRefusal).
    const char* accountIDRefusal = nullptr;

    // -- task queue (under taskLock)
    // Records before it in tasks were taken (and zeroed); the queue is tasks[taskHead, num).
    int32_t taskHead = 0;
    // Tasks ever taken: with the untaken ones, a task's place in the sequence of the queue.
    uint64_t tasksTaken = 0;
    // The place of the first task of the latest queued set of the server's re-queries; valid
    // when requeryQueued.
    uint64_t requeryAt = 0;
    bool requeryQueued = false;

    // -- pending orders
    // OrderIDs of the pending orders handed out or deleted since the last save that reached
    // Pending.dat (items of sizeof OrderID). A load drops them: after a failed save the old
    // file still holds them, and bringing them back could have them sent twice.
    TListBuffer pendingGone{0, sizeof(CZqxOrder::OrderID), 16};

    // -- the book's kept look-ups, made on first use and owned by the book (book_state.h)
    BookIndex* index = nullptr;
    OrdersIniView* ordersIni = nullptr;
    // The missing folders the user has been told of (ReportMissingFolder), once each.
    std::vector<std::string> missingFolders;
};

// Makes the trader's record afresh; NULL when memory ran out. Only the trader's constructor calls
// it. A stale record at the same address (a trader that was never destroyed) goes; the book's
// parts it held are lost with that trader.
TraderSide* MakeTraderSide(const CRavuZaduve* trader);

// The trader's record; NULL only when its constructor could not make one. The record's fields
// are guarded as the trader's own would be (the book's under queryLock, the connection's by the
// task thread).
TraderSide* FindTraderSide(const CRavuZaduve* trader);

// Ends the trader's record; the book's parts must be gone already (DropBookState). Called by
// the trader's destructor.
void DropTraderSide(const CRavuZaduve* trader);

}  // namespace zqx
