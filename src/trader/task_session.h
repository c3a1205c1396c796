// The task thread's session: the state its loop keeps for the life of the thread, and the
// steps of one pass as named operations. Run_NotTask runs one on its stack.
//
// A pass: log in when due, run one task, keep alive when due, sleep until there is something
// to do (data, a task or a stop on the task event, or the next deadline), pump the socket.
// Every loss of the connection goes through LoseConnection, which logs its cause and tells the
// requests that were waiting for their answers.
#pragma once

#include <cstdint>

#include "CRavuZaduve.h"
#include "connection/frame_codec.h"
#include "foundation/trader_side.h"
#include "trader/common_request.h"

class CRavuZaduve::CTaskSession {
public:
    explicit CTaskSession(CRavuZaduve& owner);
    CTaskSession(const CTaskSession&) = delete;
    CTaskSession& operator=(const CTaskSession&) = delete;

    // Passes until a stop request is seen.
    void Run();

private:
    // ---- The steps of a pass, in their order.
    // The automatic login, 10 s after the last attempt or loss, while a password is stored.
    void LogInWhenDue();
    // Takes one task and runs it; false when the queue was empty.
    bool RunOneTask();
    // The empty frame after 45 s without a login or keep-alive from this side.
    void KeepAliveWhenDue();
    // Sleeps until the socket is readable, the task event is set or the next deadline comes;
    // only looks when a task was just taken. true when the socket has something to receive.
    bool WaitForWork(bool tookTask);
    // Receives everything the socket holds and handles every complete frame.
    void PumpSocket();

    // ---- Tasks.
    void RunLoginTask();
    void RunOperationTask();
    // Hands the current task to the operation its type selects; false when it selects none.
    bool DispatchTask(TRT* result);
    bool DispatchCommonRequest(TRT* result);

    // ---- Frames in.
    // Decodes and handles the frames at the front of the receive buffer; false when the
    // connection was lost.
    bool TakeFrames();
    // false when the message ended the connection.
    bool HandleMessage();

    // ---- The connection.
    bool Connected() const { return trader.socket != ZQX_INVALID_SOCKET; }
    bool Stopping() const { return trader.stopRequested != 0; }
    // After an accepted login: a fresh receive buffer and keep-alive clock, and the host told.
    void LoggedIn();
    // What ended the connection, for the one log line of the loss.
    struct Cause {
        const char* text;              // the failure (GBK); NULL when an operation logged it
        int32_t systemError = 0;       // the socket's error, 0 when none
        const char* detail = nullptr;  // what else is known (GBK), e.g. the server closed it
    };
    // The loss itself: the socket closed (unless a failed send closed it already) and gone, the
    // cause logged, every request waiting for its answer told, the next automatic login 10 s
    // away, the host told. A task in progress hears of its own failure before (its operation
    // failed); no task that is done or waiting hears of the loss through its own callback.
    void LoseConnection(const Cause& cause, bool alreadyClosed);
    // Each request still waiting for its answer hears code 14: its outcome is not known.
    void TellRequestsInFlight();
    // An operation's send failed (its SendDes closed the socket) though it returned as if
    // nothing happened: the connection is gone all the same. true when it was lost here.
    bool LostInSend();
    // Milliseconds until the loop has something to do by itself.
    uint32_t UntilDeadline() const;

    // The shareholder lookup of the common request, through the trader's QueryGDZH.
    class CLookup : public zqx::CShareholderLookup {
    public:
        explicit CLookup(CRavuZaduve& owner) : trader(owner) {}
        void Find(const char* exchange, char shareholder[zqx::kCommonFieldSize],
                  char extraCode[zqx::kCommonFieldSize]) override;

    private:
        CRavuZaduve& trader;
    };

    CRavuZaduve& trader;
    // The trader's send state. Without it (its constructor ran out of memory) every task is
    // refused and the session never connects.
    zqx::TraderSide* const side;
    // Tasks whose answers are awaited.
    CRequestManage pending;
    // The task whose operation runs; all zero at any other time, so a failure after a task is
    // done never reaches that task's callback.
    TaskInfo current;
    // The work record of the answer operations: ProcessData copies pending tasks into it.
    TaskInfo answered;
    // A tick count of 0 is an ordinary reading, so "no attempt yet" is kept apart from it.
    bool attempted = false;
    uint32_t lastLoginAttempt = 0;
    // The last accepted login or keep-alive.
    uint32_t lastSend = 0;
    // Bytes received and not yet consumed, a partial frame at the front.
    unsigned char received[zqx::kFrameMax];
    uint32_t receivedCount = 0;
    // The decoded message, ended by an empty line.
    char text[zqx::kTaskMessageSize];
    unsigned char work[zqx::kFrameMax];
    unsigned char frame[zqx::kFrameMax];
    CLookup lookup;
};
