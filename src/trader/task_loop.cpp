// The task thread's loop: keeps the connection alive (automatic login every 10 s after a loss,
// keep-alive after 45 s of silence from this side), takes one task per pass and hands it to its
// operation, and dispatches every complete frame the server sent. Between passes it sleeps on
// the socket and the task event together until its next deadline, so a queued task or a stop
// request (both set the event) is taken at once and an idle trader costs nothing.
#include <cstring>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "connection/frame_codec.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_socket.h"
#include "platform/zqx_wait.h"
#include "trader/common_request.h"

namespace {

constexpr uint32_t kReloginIntervalMs = 10000;
constexpr uint32_t kKeepAliveMs = 45000;
constexpr int kConnectionLog = 3072;

// The record sets and request codes of the margin-account task types 1000 to 1009.
constexpr int kMarginCodes[10] = {7000, 7001, 7002, 7003, 7004, 7005, 7006, 7007, 7009, 7010};
constexpr int kNormalCodeBase = 7100;

// The receive buffer: bytes received and not yet consumed, a partial frame at the front.
struct ReceiveBuffer {
    unsigned char bytes[zqx::kFrameMax];
    uint32_t count = 0;
};

}  // namespace

unsigned CRavuZaduve::Run_NotTask() {
    CRequestManage pending;
    TaskInfo current;
    std::memset(&current, 0, sizeof(current));
    // A tick count of 0 is an ordinary reading, so "no attempt yet" is kept apart from it.
    bool attempted = false;
    uint32_t lastLoginAttempt = 0;
    uint32_t lastSend = 0;
    ReceiveBuffer received;
    // The decoded message, ended by an empty line.
    char text[zqx::kTaskMessageSize];
    unsigned char work[zqx::kFrameMax];
    unsigned char frame[zqx::kFrameMax];

    auto stopping = [this] { return stopRequested != 0; };
    auto connected = [this] { return socket != ZQX_INVALID_SOCKET; };
    auto loggedIn = [&] {
        received.count = 0;
        lastSend = ZqxGetTickCount();
    };
    auto announceLogin = [&] {
        Log(kConnectionLog, "0|1");
        OnConnectionStatus(0, 1);
    };
    // Losing the connection; after a failed send the socket is already closed.
    auto lose = [&](bool closeSocket) {
        if (closeSocket) ZqxCloseSocket(socket);
        socket = ZQX_INVALID_SOCKET;
        lastLoginAttempt = ZqxGetTickCount();
        attempted = true;
        Log(kConnectionLog, "0|0");
        OnConnectionStatus(0, -1);
    };
    auto fail = [&](const char* message, bool closeSocket) {
        ReportTaskFailure(&current, message);
        lose(closeSocket);
    };
    // The shareholder lookup of the common request, through the trader's QueryGDZH.
    struct Lookup : zqx::CShareholderLookup {
        explicit Lookup(CRavuZaduve* t) : trader(t) {}
        void Find(const char* exchange, char shareholder[zqx::kCommonFieldSize],
                  char extraCode[zqx::kCommonFieldSize]) override {
            trader->QueryGDZH(exchange, shareholder, zqx::kCommonFieldSize, extraCode,
                              zqx::kCommonFieldSize);
        }
        CRavuZaduve* trader;
    } lookup(this);

    // Milliseconds from now to the next thing the loop does by itself: the keep-alive when
    // connected, else the automatic login when a password is stored. A stop stored past the
    // flag type wakes nobody, so the wait never lasts longer than kStopLookMs.
    auto untilDeadline = [&]() -> uint32_t {
        const uint32_t at = ZqxGetTickCount();
        uint32_t left = zqx::kStopLookMs;
        auto until = [&](uint32_t since, uint32_t interval) {
            const uint32_t passed = at - since;
            const uint32_t rest = passed >= interval ? 0 : interval - passed;
            if (rest < left) left = rest;
        };
        if (connected()) {
            until(lastSend, kKeepAliveMs);
        } else if (password[0] != '\0') {
            if (!attempted) return 0;
            until(lastLoginAttempt, kReloginIntervalMs);
        }
        return left;
    };

    // Hands the current task to its operation; false when its type selects none.
    auto runTask = [&](TRT* result) -> bool {
        const ZQX_SOCKET s = socket;
        TaskInfo* t = &current;
        const int32_t type = current.taskType;
        if (type >= ZQX_TASK_MARGIN_QUERY && type < ZQX_TASK_MARGIN_QUERY + 10) {
            const int i = type - ZQX_TASK_MARGIN_QUERY;
            *result = TaskNormalRequest(s, t, marginData[i], kMarginCodes[i]);
            return true;
        }
        if (type >= ZQX_TASK_NORMAL_REQUEST && type < ZQX_TASK_NORMAL_REQUEST + 5) {
            *result = TaskNormalRequest(s, t, kNormalCodeBase + (type - ZQX_TASK_NORMAL_REQUEST));
            return true;
        }
        switch (type) {
            // clang-format off
            case ZQX_TASK_QUERY_NOTICE: *result = TaskQueryNotice(s, t); return true;
            case ZQX_TASK_QUERY_SETTLE: *result = TaskQuerySettle(s, t); return true;
            case ZQX_TASK_CONFIRM_SETTLE: *result = TaskConfirmSettle(s, t); return true;
            case ZQX_TASK_QUERY_CONTRACTS: *result = TaskQueryContracts(s, t); return true;
            case ZQX_TASK_QUERY_TRADE_NUMBER: *result = TaskQueryTradeNumber(s, t); return true;
            case ZQX_TASK_QUERY_ORDER: *result = TaskQueryOrder(s, t); return true;
            case ZQX_TASK_QUERY_TRADE: *result = TaskQueryTrade(s, t); return true;
            case ZQX_TASK_QUERY_TRADE_BY_DATE: *result = TaskQueryTradeByDate(s, t); return true;
            case ZQX_TASK_QUERY_POSITION: *result = TaskQueryPosition(s, t); return true;
            case ZQX_TASK_QUERY_POSITION_DETAIL: *result = TaskQueryPositionDetail(s, t); return true;
            case ZQX_TASK_QUERY_ACCOUNT: *result = TaskQueryAccount(s, t); return true;
            case ZQX_TASK_QUERY_TRADE_PARAM: *result = TaskQueryTradeParam(s, t); return true;
            case ZQX_TASK_QUERY_MARGIN_RATE: *result = TaskQueryMarginRate(s, t); return true;
            case ZQX_TASK_QUERY_COMMISSION_RATE: *result = TaskQueryCommissionRate(s, t); return true;
            case ZQX_TASK_QUERY_BANK: *result = TaskQueryBank(s, t); return true;
            case ZQX_TASK_QUERY_CFMMC: *result = TaskQueryCFMMC(s, t); return true;
            case ZQX_TASK_QUERY_MAX_VOLUME: *result = TaskQueryMaxVolume(s, t); return true;
            case ZQX_TASK_INSERT_ORDER: *result = TaskInsertOrder(s, t); return true;
            case ZQX_TASK_CANCEL_ORDER: *result = TaskCancelOrder(s, t); return true;
            case ZQX_TASK_CHANGE_PASSWORD: *result = TaskChangePassword(s, t); return true;
            case ZQX_TASK_QUERY_BANK_BALANCE: *result = TaskQueryBankBalance(s, t); return true;
            case ZQX_TASK_QUERY_BANK_TRANSFER: *result = TaskQueryBankTransfer(s, t); return true;
            case ZQX_TASK_BANK_TRANSFER: *result = TaskBankTransfer(s, t); return true;
            // clang-format on
            case ZQX_TASK_COMMON_REQUEST:
                switch (zqx::CompleteCommonRequest(current.command, current.extra, lookup)) {
                    case zqx::ZQX_COMMON_CODE:
                        *result = TaskNormalRequest(s, t, current.command);
                        return true;
                    case zqx::ZQX_COMMON_6103:
                        *result = TaskNormalRequest(s, t, commonData6103, 6103);
                        return true;
                    case zqx::ZQX_COMMON_6106:
                        *result = TaskNormalRequest(s, t, commonData6106, 6106);
                        return true;
                    default:
                        return false;
                }
            default:
                return false;  // 2, 3, 9, 20, 24, 26 and unknown types are dropped
        }
    };

    // An operation of the adapter may have sent and failed (SendDes closed the socket) and yet
    // returned as if nothing happened: the connection is gone all the same, and the handle must
    // not be waited on or closed again.
    auto lostInSend = [&]() -> bool {
        if (sendClosedSocket == 0 || !connected()) return false;
        lose(false);
        return true;
    };

    // Decodes and dispatches the frames at the front of the receive buffer. false when the
    // connection was lost.
    auto takeFrames = [&]() -> bool {
        for (;;) {
            switch (zqx::TakeFrame(&desKey, received.bytes, &received.count, text)) {
                case zqx::ZQX_FRAME_WAIT:
                    return true;
                case zqx::ZQX_FRAME_ILLEGAL:
                    fail(kZqxTextIllegalPacket, true);
                    return false;
                case zqx::ZQX_FRAME_UNDECODABLE:
                    fail(kZqxTextBadData, true);
                    return false;
                default:
                    break;
            }
            sendClosedSocket = 0;
            switch (text[0]) {
                case 'A':
                case 'P':
                    ProcessData(pending, &current, text);
                    break;
                case 'N':
                case 'I':
                    for (const char* line = text; *line; line += std::strlen(line) + 1)
                        ProcessNotify(line);
                    break;
                case 'E':
                    fail(kZqxTextBadData, true);
                    return false;
                default:
                    break;  // the empty frame, and kinds this side does not know
            }
            if (lostInSend()) return false;
            if (stopping()) return true;
        }
    };

    while (!stopping()) {
        uint32_t now = ZqxGetTickCount();

        // Automatic login.
        if (!connected() && password[0] != '\0' &&
            (!attempted || TickElapsed(lastLoginAttempt, now, kReloginIntervalMs))) {
            lastLoginAttempt = now;
            attempted = true;
            pending.Clear();
            TaskInfo login;
            std::memset(&login, 0, sizeof(login));
            login.taskType = ZQX_TASK_LOGIN;
            CopyText(login.params[0], sizeof(login.params[0]), password);
            if (TaskLogin(&socket, 1, &login) == TRT_DONE) {
                loggedIn();
                announceLogin();
            }
            std::memset(&login, 0, sizeof(login));
        }

        // One task.
        const bool tookTask = GetTask(current) != nullptr;
        if (tookTask) {
            TRT result = TRT_DONE;
            bool handled;
            if (current.taskType == ZQX_TASK_LOGIN) {
                std::memset(password, 0, sizeof(password));
                const ZQX_SOCKET before = socket;
                result = TaskLogin(&socket, 0, &current);
                handled = result != TRT_DONE;
                if (result == TRT_DONE) {
                    // The new connection replaces the old one, which would otherwise stay
                    // open with nobody reading it.
                    if (before != ZQX_INVALID_SOCKET && before != socket) ZqxCloseSocket(before);
                    loggedIn();
                    CopyText(password, sizeof(password), current.params[0]);
                    announceLogin();
                } else if (result == TRT_ERROR) {
                    // TaskLogin told the failure; a connection from before the login ends.
                    handled = false;
                    if (connected()) lose(true);
                }
            } else {
                sendClosedSocket = 0;
                handled = runTask(&result);
                if (handled && result == TRT_ERROR) {
                    handled = false;
                    ReportTaskFailure(&current, kZqxTextSendFailed);
                    // The base operations fail only after SendDes closed the socket; an
                    // adapter's operation may fail with the socket still open.
                    if (connected()) lose(sendClosedSocket == 0);
                } else if (handled) {
                    // Done or waiting by the operation's own word, but a send of it failed.
                    lostInSend();
                }
            }
            if (handled && result == TRT_WAIT) {
                pending.AddRequest(current);
                std::memset(&current, 0, sizeof(current));
            }
        }

        // Keep-alive. The tick count is read again: a login in this pass set the last send
        // after now was taken.
        now = ZqxGetTickCount();
        if (connected() && TickElapsed(lastSend, now, kKeepAliveMs)) {
            lastSend = now;
            sendClosedSocket = 0;
            if (!SendDes(socket, &desKey, work, frame, nullptr, 0)) fail(kZqxTextSendFailed, false);
        }

        // Until the next deadline, unless more tasks may be queued (the task just taken may
        // have come with others, whose signals count as one).
        const uint32_t wait = tookTask ? 0 : untilDeadline();
        if (!connected()) {
            if (wait != 0) ZqxWaitSocketOrEvent(ZQX_INVALID_SOCKET, taskEvent.handle, wait);
            continue;
        }

        const ZQX_WAIT_RESULT ready = ZqxWaitSocketOrEvent(socket, taskEvent.handle, wait);
        if (ready == ZQX_WAIT_FAILED) {
            fail(kZqxTextNetworkDown, true);
            continue;
        }
        if (ready != ZQX_WAIT_READABLE) continue;
        if (stopping()) break;

        // Everything the socket holds, and every complete frame in it.
        while (connected()) {
            const int got = ZqxRecv(socket, received.bytes + received.count,
                                    static_cast<int>(zqx::kFrameMax - received.count));
            if (got == 0) {
                fail(kZqxTextRecvFailed, true);
                break;
            }
            if (got < 0) {
                if (ZqxSocketLastError() != ZQX_WOULD_BLOCK) fail(kZqxTextRecvFailed, true);
                break;
            }
            received.count += static_cast<uint32_t>(got);
            if (stopping()) break;
            if (!takeFrames() || stopping()) break;
        }
    }

    Log(0, kZqxTextQuitTrading);
    return 0;
}
