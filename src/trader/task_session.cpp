// The task thread's passes: the automatic login, one task, the keep-alive, the sleep until
// there is something to do, and the socket's frames; every loss of the connection alike.
#include "trader/task_session.h"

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

CRavuZaduve::CTaskSession::CTaskSession(CRavuZaduve& owner) : trader(owner), lookup(owner) {
    std::memset(&current, 0, sizeof(current));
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
    if (Connected() || trader.password[0] == '\0') return;
    if (attempted && !TickElapsed(lastLoginAttempt, now, kReloginIntervalMs)) return;
    lastLoginAttempt = now;
    attempted = true;
    pending.Clear();  // answers still awaited are dropped without an outcome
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
    return true;
}

void CRavuZaduve::CTaskSession::RunLoginTask() {
    // Cleared first: a login that fails leaves no password for the automatic logins.
    std::memset(trader.password, 0, sizeof(trader.password));
    const ZQX_SOCKET before = trader.socket;
    const TRT result = trader.TaskLogin(&trader.socket, 0, &current);
    if (result == TRT_DONE) {
        // The new connection replaces the old one, which would otherwise stay open with nobody
        // reading it.
        if (before != ZQX_INVALID_SOCKET && before != trader.socket) ZqxCloseSocket(before);
        CopyText(trader.password, sizeof(trader.password), current.params[0]);
        LoggedIn();
    } else if (result == TRT_ERROR) {
        // TaskLogin told the failure; a connection from before the login ends.
        if (Connected()) LoseConnection(nullptr, false);
    } else {
        pending.AddRequest(current);
        std::memset(&current, 0, sizeof(current));
    }
}

void CRavuZaduve::CTaskSession::RunOperationTask() {
    trader.sendClosedSocket = 0;
    TRT result = TRT_DONE;
    if (!DispatchTask(&result)) return;
    if (result == TRT_ERROR) {
        TellCurrentTask(kZqxTextSendFailed);
        // The base operations fail only after SendDes closed the socket; an adapter's operation
        // may fail with the socket still open.
        if (Connected()) LoseConnection(kZqxTextSendFailed, trader.sendClosedSocket != 0);
        return;
    }
    // Done or waiting by the operation's own word, but a send of it may have failed.
    LostInSend();
    if (result == TRT_WAIT) {
        pending.AddRequest(current);
        std::memset(&current, 0, sizeof(current));
    }
}

void CRavuZaduve::CTaskSession::KeepAliveWhenDue() {
    // Read afresh: a login in this pass set the last send after the pass began.
    const uint32_t now = ZqxGetTickCount();
    if (!Connected() || !TickElapsed(lastSend, now, kKeepAliveMs)) return;
    lastSend = now;
    trader.sendClosedSocket = 0;
    if (!trader.SendDes(trader.socket, &trader.desKey, work, frame, nullptr, 0))
        FailConnection(kZqxTextSendFailed, true);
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
            FailConnection(kZqxTextNetworkDown, false);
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
            FailConnection(kZqxTextRecvFailed, false);
            return;
        }
        if (got < 0) {
            if (ZqxSocketLastError() != ZQX_WOULD_BLOCK) FailConnection(kZqxTextRecvFailed, false);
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
                FailConnection(kZqxTextIllegalPacket, false);
                return false;
            case zqx::ZQX_FRAME_UNDECODABLE:
                FailConnection(kZqxTextBadData, false);
                return false;
            default:
                break;
        }
        trader.sendClosedSocket = 0;
        if (!HandleMessage() || LostInSend()) return false;
        if (Stopping()) return true;
    }
}

bool CRavuZaduve::CTaskSession::HandleMessage() {
    switch (text[0]) {
        case 'A':
        case 'P':
            trader.ProcessData(pending, &current, text);
            return true;
        case 'N':
        case 'I':
            for (const char* line = text; *line; line += std::strlen(line) + 1)
                trader.ProcessNotify(line);
            return true;
        case 'E':
            FailConnection(kZqxTextBadData, false);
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

void CRavuZaduve::CTaskSession::FailConnection(const char* cause, bool alreadyClosed) {
    TellCurrentTask(cause);
    LoseConnection(cause, alreadyClosed);
}

void CRavuZaduve::CTaskSession::TellCurrentTask(const char* cause) {
    trader.ReportTaskFailure(&current, cause);
}

void CRavuZaduve::CTaskSession::LoseConnection(const char* cause, bool alreadyClosed) {
    (void)cause;  // each cause was told where the failure met a task
    if (!alreadyClosed) ZqxCloseSocket(trader.socket);
    trader.socket = ZQX_INVALID_SOCKET;
    lastLoginAttempt = ZqxGetTickCount();
    attempted = true;
    trader.Log(kConnectionLog, "0|0");
    trader.OnConnectionStatus(0, -1);
}

bool CRavuZaduve::CTaskSession::LostInSend() {
    if (trader.sendClosedSocket == 0 || !Connected()) return false;
    LoseConnection(kZqxTextSendFailed, true);
    return true;
}
