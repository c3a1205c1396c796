// The task thread's passes: the automatic login, one task, the keep-alive, the sleep until
// there is something to do, and the socket's frames; every loss of the connection alike: its
// cause logged once, every request still waiting for its answer told that its outcome is not
// known, the host told.
#include "trader/task_session.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "ZqxTextFields.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_clock.h"
#include "platform/zqx_socket.h"
#include "platform/zqx_wait.h"

namespace {

constexpr uint32_t kReloginIntervalMs = 10000;
constexpr uint32_t kKeepAliveMs = 45000;
constexpr int kConnectionLog = 3072;
// Without a wake-up of its own (it could not be made) the loop looks this often, as the loop
// that polls does.
constexpr uint32_t kSliceWithoutWakeMs = 10;

// The trader's wake-up with its event made, or NULL when either cannot be had.
zqx::CTraderWake* ArmedWake(const CRavuZaduve& trader) {
    zqx::CTraderWake* wake = zqx::FindTraderWake(&trader);
    return wake && wake->Arm() ? wake : nullptr;
}

}  // namespace

CRavuZaduve::CTaskSession::CTaskSession(CRavuZaduve& owner)
    : trader(owner), wake(ArmedWake(owner)), side(owner.Side()), lookup(owner) {
    std::memset(&current, 0, sizeof(current));
    std::memset(&answered, 0, sizeof(answered));
}

void CRavuZaduve::CTaskSession::Run() {
    while (!Stopping()) {
        // Tasks queued from here on mark the wake-up again, so none is slept through.
        if (wake) wake->TakeMark();
        LogInWhenDue();
        const bool tookTask = RunOneTask();
        KeepAliveWhenDue();
        if (!WaitForWork(tookTask)) continue;
        if (Stopping()) break;
        PumpSocket();
    }
}

void CRavuZaduve::CTaskSession::LogInWhenDue() {
    const uint32_t now = ZqxGetTickCount();
    if (!side || Connected() || trader.password[0] == '\0') return;
    if (attempted && !TickElapsed(lastLoginAttempt, now, kReloginIntervalMs)) return;
    lastLoginAttempt = now;
    attempted = true;
    TaskInfo login;
    std::memset(&login, 0, sizeof(login));
    login.taskType = ZQX_TASK_LOGIN;
    CopyText(login.params[0], sizeof(login.params[0]), trader.password);
    if (trader.TaskLogin(&trader.socket, 1, &login) == TRT_DONE) LoggedIn();
    std::memset(&login, 0, sizeof(login));
}

bool CRavuZaduve::CTaskSession::RunOneTask() {
    if (!trader.GetTask(current)) return false;
    if (current.taskType == ZQX_TASK_LOGIN) {
        RunLoginTask();
    } else {
        RunOperationTask();
    }
    // Done, waiting in the pending list, or told of its failure: no longer in progress.
    std::memset(&current, 0, sizeof(current));
    return true;
}

void CRavuZaduve::CTaskSession::RunLoginTask() {
    // Cleared first: a login that fails leaves no password for the automatic logins.
    std::memset(trader.password, 0, sizeof(trader.password));
    // Without the trader's send state no connection could be kept: refused as any task is.
    if (!side) {
        trader.RefuseForRequestHead(&current);
        return;
    }
    const ZQX_SOCKET before = trader.socket;
    const TRT result = trader.TaskLogin(&trader.socket, 0, &current);
    if (result == TRT_DONE) {
        // The new connection replaces the old one, which would otherwise stay open with nobody
        // reading it; the answers awaited on it will never come.
        if (before != ZQX_INVALID_SOCKET && before != trader.socket) {
            ZqxCloseSocket(before);
            TellRequestsInFlight();
        }
        CopyText(trader.password, sizeof(trader.password), current.params[0]);
        LoggedIn();
    } else if (result == TRT_ERROR) {
        // TaskLogin told and logged the failure; a connection from before the login ends.
        if (Connected()) LoseConnection({nullptr}, false);
    } else {
        pending.AddRequest(current);
    }
}

void CRavuZaduve::CTaskSession::RunOperationTask() {
    // An account ID that would break the request lines refuses every task before any
    // operation, the adapter's own included, builds a line with it.
    if (trader.RefuseForRequestHead(&current)) return;
    side->sendClosedSocket = 0;
    TRT result = TRT_DONE;
    if (!DispatchTask(&result)) return;
    if (result == TRT_ERROR) {
        // The task in progress hears of its own failure.
        trader.ReportTaskFailure(&current, kZqxTextSendFailed);
        // The base operations fail only after SendDes closed the socket; an adapter's operation
        // may fail with the socket still open.
        const bool sent = side->sendClosedSocket != 0;
        if (Connected()) LoseConnection({kZqxTextSendFailed, sent ? side->sendError : 0}, sent);
        return;
    }
    // Done or waiting by the operation's own word, but a send of it may have failed: a task
    // waiting then is among the requests the loss tells.
    if (result == TRT_WAIT) pending.AddRequest(current);
    LostInSend();
}

void CRavuZaduve::CTaskSession::KeepAliveWhenDue() {
    // Read afresh: a login in this pass set the last send after the pass began.
    const uint32_t now = ZqxGetTickCount();
    if (!Connected() || !TickElapsed(lastSend, now, kKeepAliveMs)) return;
    lastSend = now;
    side->sendClosedSocket = 0;
    if (!trader.SendDes(trader.socket, &trader.desKey, work, frame, nullptr, 0))
        LoseConnection({kZqxTextSendFailed, side->sendError}, true);
}

uint32_t CRavuZaduve::CTaskSession::UntilDeadline() const {
    const uint32_t now = ZqxGetTickCount();
    // Every stop and task wakes the thread: with nothing due it sleeps without limit.
    uint32_t left = ZQX_WAIT_FOREVER;
    auto until = [&](uint32_t since, uint32_t interval) {
        const uint32_t passed = now - since;
        const uint32_t rest = passed >= interval ? 0 : interval - passed;
        if (rest < left) left = rest;
    };
    if (Connected()) {
        until(lastSend, kKeepAliveMs);
    } else if (trader.password[0] != '\0') {
        if (!attempted) return 0;
        until(lastLoginAttempt, kReloginIntervalMs);
    }
    return left;
}

bool CRavuZaduve::CTaskSession::WaitForWork(bool tookTask) {
    const uint32_t busy = wake ? wake->BusyWaitMicros() : 0;
    if (busy != 0 && (tookTask || received_)) lastWorkMicros = ZqxSystemMicros();
    received_ = false;
    int result;
    if (tookTask) {
        // The task just taken may have come with others: look at the socket and go on.
        result = Connected() ? ZqxWaitSocketOrEvent(trader.socket, nullptr, 0) : ZQX_WAIT_TIMEOUT;
    } else {
        result = busy != 0 ? LookWhileBusy(busy) : ZQX_WAIT_TIMEOUT;
        if (result == ZQX_WAIT_TIMEOUT) result = Sleep(UntilDeadline());
    }
    switch (result) {
        case ZQX_WAIT_READABLE:
            return Connected();
        case ZQX_WAIT_FAILED:
            if (Connected()) LoseConnection({kZqxTextNetworkDown, ZqxSocketLastError()}, false);
            return false;
        default:
            return false;
    }
}

int CRavuZaduve::CTaskSession::LookWhileBusy(uint32_t busyMicros) {
    const uint64_t until = lastWorkMicros + busyMicros;
    for (;;) {
        if (wake->Marked() || Stopping()) return ZQX_WAIT_EVENT;
        if (Connected()) {
            const int result = ZqxWaitSocketOrEvent(trader.socket, nullptr, 0);
            if (result == ZQX_WAIT_READABLE || result == ZQX_WAIT_FAILED) return result;
        }
        if (ZqxSystemMicros() >= until) return ZQX_WAIT_TIMEOUT;
        // The core goes to any other thread that is ready (the host's, the one that reads the
        // answer): on a machine with few cores a look that kept it would hold them up.
        std::this_thread::yield();
    }
}

int CRavuZaduve::CTaskSession::Sleep(uint32_t ms) {
    const ZQX_SOCKET s = trader.socket;
    if (wake) return wake->Sleep(s, trader.stopRequested.Word(), ms, true);
    if (ms > kSliceWithoutWakeMs) ms = kSliceWithoutWakeMs;
    return ZqxWaitSocketOrEvent(s, trader.taskEvent.handle, ms);
}

void CRavuZaduve::CTaskSession::PumpSocket() {
    while (Connected()) {
        const int got = ZqxRecv(trader.socket, received + receivedCount,
                                static_cast<int>(zqx::kFrameMax - receivedCount));
        if (got == 0) {
            LoseConnection({kZqxTextRecvFailed, 0, kZqxTextPeerClosed}, false);
            return;
        }
        if (got < 0) {
            const int error = ZqxSocketLastError();
            if (error != ZQX_WOULD_BLOCK) LoseConnection({kZqxTextRecvFailed, error}, false);
            return;
        }
        receivedCount += static_cast<uint32_t>(got);
        received_ = true;
        if (Stopping()) return;
        if (!TakeFrames() || Stopping()) return;
    }
}

bool CRavuZaduve::CTaskSession::TakeFrames() {
    for (;;) {
        switch (zqx::TakeFrame(&trader.desKey, received, &receivedCount, text)) {
            case zqx::ZQX_FRAME_WAIT:
                return true;
            case zqx::ZQX_FRAME_ILLEGAL:
                LoseConnection({kZqxTextIllegalPacket}, false);
                return false;
            case zqx::ZQX_FRAME_UNDECODABLE:
                LoseConnection({kZqxTextBadData}, false);
                return false;
            default:
                break;
        }
        side->sendClosedSocket = 0;
        if (!HandleMessage() || LostInSend()) return false;
        if (Stopping()) return true;
    }
}

bool CRavuZaduve::CTaskSession::HandleMessage() {
    switch (text[0]) {
        case 'A':
        case 'P':
            trader.ProcessData(pending, &answered, text);
            return true;
        case 'N':
        case 'I':
            for (const char* line = text; *line; line += std::strlen(line) + 1)
                trader.ProcessNotify(line);
            return true;
        case 'E':
            // What the server said, as far as the log line holds it.
            LoseConnection({kZqxTextBadData, 0, text}, false);
            return false;
        default:
            return true;  // the empty frame, and kinds this side does not know
    }
}

void CRavuZaduve::CTaskSession::LoggedIn() {
    receivedCount = 0;
    lastSend = ZqxGetTickCount();
    trader.Log(kConnectionLog, "0|1");
    trader.OnConnectionStatus(0, 1);
}

void CRavuZaduve::CTaskSession::LoseConnection(const Cause& cause, bool alreadyClosed) {
    if (!alreadyClosed) ZqxCloseSocket(trader.socket);
    trader.socket = ZQX_INVALID_SOCKET;
    if (cause.text) {
        char line[512];
        if (cause.systemError != 0) {
            std::snprintf(line, sizeof(line), kZqxTextLossWithError, cause.text, cause.systemError);
        } else if (cause.detail) {
            std::snprintf(line, sizeof(line), kZqxTextLossWithDetail, cause.text, cause.detail);
        } else {
            std::snprintf(line, sizeof(line), "2|%s", cause.text);
        }
        trader.Log(0, line);
    }
    // The loss's instant is taken before anybody hears of it: a callback's thread may move the
    // clock, and the next automatic login counts from here.
    lastLoginAttempt = ZqxGetTickCount();
    attempted = true;
    TellRequestsInFlight();
    trader.Log(kConnectionLog, "0|0");
    trader.OnConnectionStatus(0, -1);
}

void CRavuZaduve::CTaskSession::TellRequestsInFlight() {
    // An order among them may have reached the server: the host is told to look, not that it
    // failed.
    TaskInfo request;
    while (pending.TakeOldest(request))
        trader.ReportTaskFailure(&request, kZqxTextOutcomeUnknown);
}

bool CRavuZaduve::CTaskSession::LostInSend() {
    if (side->sendClosedSocket == 0 || !Connected()) return false;
    LoseConnection({kZqxTextSendFailed, side->sendError}, true);
    return true;
}
