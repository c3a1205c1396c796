// The task thread's passes: the automatic login, one task, the keep-alive, the sleep until
// there is something to do, and the socket's frames; every loss of the connection alike: its
// cause logged once, every request still waiting for its answer told that its outcome is not
// known, the host told.
#include "trader/task_session.h"

#include <cstdio>
#include <cstring>

#include "ZqxTextFields.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_socket.h"
#include "platform/zqx_wait.h"

namespace {

constexpr uint32_t kReloginIntervalMs = 10000;
constexpr uint32_t kKeepAliveMs = 45000;
constexpr int kConnectionLog = 3072;

}  // namespace

CRavuZaduve::CTaskSession::CTaskSession(CRavuZaduve& owner)
    : trader(owner), side(owner.Side()), lookup(owner) {
    std::memset(&current, 0, sizeof(current));
    std::memset(&answered, 0, sizeof(answered));
}

void CRavuZaduve::CTaskSession::Run() {
    while (!Stopping()) {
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
    // A stop stored past the flag type wakes nobody: the sleep never lasts longer than this.
    uint32_t left = zqx::kStopLookMs;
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
    // The task just taken may have come with others, whose signals counted as one.
    const uint32_t wait = tookTask ? 0 : UntilDeadline();
    if (!Connected()) {
        if (wait != 0) ZqxWaitSocketOrEvent(ZQX_INVALID_SOCKET, trader.taskEvent.handle, wait);
        return false;
    }
    switch (ZqxWaitSocketOrEvent(trader.socket, trader.taskEvent.handle, wait)) {
        case ZQX_WAIT_READABLE:
            return true;
        case ZQX_WAIT_FAILED:
            LoseConnection({kZqxTextNetworkDown, ZqxSocketLastError()}, false);
            return false;
        default:
            return false;
    }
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
