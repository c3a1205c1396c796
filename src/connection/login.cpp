// Logging in: connect (directly or through the proxy), send the opening block with a fresh DES
// key under the login servers' RSA key, take the acknowledgement, send the login request and
// read its answer. Servers are tried once each per call, in list order from a random start.
#include <openssl/crypto.h>
#include <openssl/err.h>

#include <cstdio>
#include <cstring>

#include "ZqxTextFields.h"
#include "connection/login_attempt.h"
#include "connection/login_servers.h"
#include "connection/proxy.h"
#include "connection/terminal_id.h"
#include "foundation/request_text.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_socket.h"
#include "trader/trader_wake.h"

// Works through the server list until one server accepts or refuses the login, a stop is seen, or
// an error ends it. Run opens one socket per server and hands it to OnServer, whose steps return a
// Step; its outcome tells Run whether to keep the socket, go on to the next server or give up. The
// steps share trader.desKey, which SendOpening sets and the later ones use, so their order is
// fixed. *sock is written only on acceptance.
TRT CRavuZaduve::TaskLogin(ZQX_SOCKET* sock, int automatic, TaskInfo* task) {
    CLoginAttempt login(*this, automatic, task);
    return login.Run(sock);
}

CRavuZaduve::CLoginAttempt::CLoginAttempt(CRavuZaduve& owner, int automaticLogin,
                                          TaskInfo* loginTask)
    : trader(owner),
      automatic(automaticLogin),
      task(loginTask),
      side(owner.Side()),
      watch{owner.stopRequested.Word(), zqx::LoopWakeEvent(&owner),
            side ? static_cast<uint32_t>(side->loginTimeoutMs) : 0} {
    if (!task) {
        std::memset(&blank, 0, sizeof(blank));
        blank.taskType = ZQX_TASK_LOGIN;
        task = &blank;
    }
}

TRT CRavuZaduve::CLoginAttempt::Run(ZQX_SOCKET* sock) {
    // The account ID and the MAC text as they stand now: the host may have written them (a
    // trader without its side record refuses here too).
    if (const char* refusal = trader.RequestHeadRefusal()) return Fail(1, refusal);
    if (const char* bad = UnsafeTaskText()) return Fail(1, bad);
    // The accepted password is kept for every later request and the automatic logins; one the
    // trader cannot hold whole would log in and then send a cut one.
    static_assert(sizeof(trader.password) == 32, "the message names 31 characters");
    if (strnlen(task->params[0], sizeof(task->params[0])) >= sizeof(trader.password))
        return Fail(1, kZqxTextPasswordTooLong);

    ZqxLoginServer servers[8];
    ZqxServerProblem problem;
    const int count = ZqxParseTradeServers(trader.tradeServers, 8, servers, &problem);
    if (count == 0) {
        // Texts were given: the report says what is wrong with the first bad one.
        if (problem.verdict == ZQX_SERVER_BAD_TEXT) return Fail(3, kZqxTextBadTradeServer);
        if (problem.verdict == ZQX_SERVER_BAD_PORT) {
            char message[kZqxBadPortMessageSize];
            ZqxBadPortMessage(problem.text, message);
            return Fail(3, message);
        }
        return Fail(3, kZqxTextNoTradeServer);
    }
    const int first =
        static_cast<int>(ZqxLoginRandom(ZqxGetTickCount()) % static_cast<uint32_t>(count));
    if (Stopping()) return TRT_ERROR;

    char proxyMessage[256];
    for (int cur = first;;) {
        ZQX_SOCKET s = ZqxTcpSocket();
        if (s == ZQX_INVALID_SOCKET) return Fail(14, kZqxTextNetworkInitFailed);
        ZqxSetSocketTimeouts(s, side->loginTimeoutMs, side->loginTimeoutMs);

        Step result = NextServer(proxyMessage);
        std::memset(proxyMessage, 0, sizeof(proxyMessage));
        if (ConnectServer(s, servers[cur].host, servers[cur].port, trader.proxy, proxyMessage,
                          &watch)) {
            result = OnServer(s);
        } else {
            NoteDetail(ConnectFailureDetail());
        }
        if (result.outcome == Outcome::kAccepted) {
            *sock = s;
            return TRT_DONE;
        }
        if (result.outcome == Outcome::kRefused) return TRT_ERROR;
        ZqxCloseSocket(s);
        if (result.outcome == Outcome::kDone) return TRT_ERROR;
        if (result.outcome == Outcome::kReport) return Fail(result.code, result.message);
        cur = (cur + 1) % count;
        if (Stopping() || cur == first) return Fail(14, result.message);
    }
}

// Runs the steps in order and stops at the first outcome other than kGoOn. ReceiveAnswer never
// gives kGoOn, so a full pass ends with its verdict.
CRavuZaduve::CLoginAttempt::Step CRavuZaduve::CLoginAttempt::OnServer(ZQX_SOCKET s) {
    Step (CLoginAttempt::*const steps[])(ZQX_SOCKET) = {
        &CLoginAttempt::SendOpening, &CLoginAttempt::ReceiveAck, &CLoginAttempt::SendLoginRequest,
        &CLoginAttempt::ReceiveAnswer};
    Step result = GoOn();
    for (auto step : steps) {
        result = (this->*step)(s);
        if (result.outcome != Outcome::kGoOn) break;
    }
    return result;
}

CRavuZaduve::CLoginAttempt::Step CRavuZaduve::CLoginAttempt::SendOpening(ZQX_SOCKET s) {
    char passphrase[zqx::kPassphraseLength + 1];
    if (!zqx::MakePassphrase(passphrase) || !zqx::SetConnectionKey(passphrase, &trader.desKey))
        return Report(1, kZqxTextDesInitFailed);
    unsigned char opening[zqx::kOpeningBlockSize];
    zqx::ZqxOpeningResult built = zqx::BuildOpeningBlock(
        side->loginServerKey, static_cast<uint32_t>(side->loginServerKeyLength), trader.broker,
        passphrase, opening);
    OPENSSL_cleanse(passphrase, sizeof(passphrase));  // a store the compiler keeps
    if (built != zqx::ZQX_OPENING_OK) {
        // OpenSSL's reason, if it gave one, for the log.
        char reason[160] = "";
        const unsigned long error = ERR_get_error();
        ERR_clear_error();
        if (error != 0) ERR_error_string_n(error, reason, sizeof(reason));
        char detail[320];
        std::snprintf(detail, sizeof(detail), "login servers' key (%d bytes): %s",
                      static_cast<int>(side->loginServerKeyLength),
                      side->loginServerKeyLength == 0 ? "none was given (SetLoginServerKey)"
                      : reason[0] != '\0'             ? reason
                                                      : "not a 1024-bit RSA public key");
        NoteDetail(detail);
        return Report(
            1, built == zqx::ZQX_OPENING_BAD_KEY ? kZqxTextRsaInitFailed : kZqxTextRsaFailed);
    }
    if (Stopping()) return Done();
    if (ZqxSend(s, opening, sizeof(opening)) < static_cast<int>(sizeof(opening)))
        return NextServer(kZqxTextConnectSendFailed);
    return GoOn();
}

CRavuZaduve::CLoginAttempt::Step CRavuZaduve::CLoginAttempt::ReceiveAck(ZQX_SOCKET s) {
    switch (zqx::RecvAck(s, &trader.desKey, &watch)) {
        case zqx::ZQX_ACK_OK:
            break;
        case zqx::ZQX_ACK_STOPPED:
            return Done();
        case zqx::ZQX_ACK_NOT_DECOMPRESSED:
            return NextServer(kZqxTextDecompressFailed);
        case zqx::ZQX_ACK_NOT_ZQTS:
            return NextServer(kZqxTextDataUnrecognised);
        // A failed receive and an announced frame above kFrameMax share this text.
        default:
            return NextServer(kZqxTextConnectRecvFailed);
    }
    return Stopping() ? Done() : GoOn();
}

CRavuZaduve::CLoginAttempt::Step CRavuZaduve::CLoginAttempt::SendLoginRequest(ZQX_SOCKET s) {
    char line[1024];
    std::snprintf(line, sizeof(line), "R|0|%s||%s|%.64s|", trader.accountInfo.AccountID,
                  trader.macAddr, task->params[2]);
    trader.Log(3141, line);

    // The terminal's identification, from the connection's own local address.
    char ip[100];
    CLocalAddr local;
    local.Attach(s);
    local.GetIP(ip, sizeof(ip));
    GetMacForAddress(ip, trader.macAddr, sizeof(trader.macAddr));
    // What the system lists goes into every later line: it is held to the host's rule.
    if (!zqx::FieldIsTerminatedAndPlain(trader.macAddr, sizeof(trader.macAddr)))
        std::memset(trader.macAddr, 0, sizeof(trader.macAddr));
    char serial[512];
    if (GetDiskSerial(serial, sizeof(serial), 0) != 0) serial[0] = '\0';

    task->requestNo = trader.GetRequestNo();
    char request[2048];
    int length = std::snprintf(
        request, sizeof(request), "R|%s|%d|6011|%.64s||%s|%.64s|%.64s|%s|%s|%d|%.64s|%d|%.64s|",
        trader.macAddr, task->requestNo, task->params[2], trader.accountInfo.AccountID,
        task->params[0], task->params[3], serial, ip, task->values[1], task->params[1],
        task->values[0], task->params[4]);
    unsigned char work[zqx::kFrameMax];
    unsigned char frame[zqx::kFrameMax];
    int sent =
        length > 0 && length < static_cast<int>(sizeof(request)) &&
        trader.SendFrame(s, &trader.desKey, work, frame, reinterpret_cast<unsigned char*>(request),
                         static_cast<unsigned>(length));
    // They held the password, plain and compressed.
    OPENSSL_cleanse(request, sizeof(request));
    OPENSSL_cleanse(work, sizeof(work));
    if (!sent) return NextServer(kZqxTextLoginSendTimeout);
    return Stopping() ? Done() : GoOn();
}

CRavuZaduve::CLoginAttempt::Step CRavuZaduve::CLoginAttempt::ReceiveAnswer(ZQX_SOCKET s) {
    char answer[zqx::kLoginTextSize];
    unsigned char work[zqx::kFrameMax];
    const int received = zqx::RecvFrame(s, &trader.desKey, answer, work, &watch);
    // The request is out and its outcome is not known: a host's login hears at once what a
    // missing answer would have told it, rather than nothing at all.
    if (received < 0) return Report(14, kZqxTextLoginRecvTimeout);
    if (received == 0) return NextServer(kZqxTextLoginRecvTimeout);

    char field[32];
    const char* rest = answer;
    for (int i = 1; i <= 4; ++i)
        rest = NextField(rest, field, sizeof(field));
    if (field[0] != 'Y') {
        char reason[1024];
        NextField(NextField(rest, field, sizeof(field)), reason, sizeof(reason));
        ZqxCloseSocket(s);  // the refusing server's connection ends before anyone hears
        Tell(3141, "A|0|-1|", 8, reason);
        return {Outcome::kRefused, 8, nullptr};
    }
    if (ZqxSetNonBlocking(s, 1) != 0) return Report(14, kZqxTextNonBlockingFailed);
    if (automatic) {
        trader.Log2(3141, "A|0|0||", rest);
    } else {
        trader.LoginResult(task, answer);
    }
    return {Outcome::kAccepted, 0, nullptr};
}

// Covers the five params that SendLoginRequest prints into the |-separated request. Run treats a
// non-null result as the refusal text.
const char* CRavuZaduve::CLoginAttempt::UnsafeTaskText() const {
    // One that would break the line is never sent to any server.
    return zqx::FindUnsafeField({
        {task->params[0], sizeof(task->params[0]), kZqxTextBadPassword},
        {task->params[2], sizeof(task->params[2]), kZqxTextBadLoginParam2},
        {task->params[3], sizeof(task->params[3]), kZqxTextBadLoginParam3},
        {task->params[1], sizeof(task->params[1]), kZqxTextBadLoginParam1},
        {task->params[4], sizeof(task->params[4]), kZqxTextBadLoginParam4},
    });
}

void CRavuZaduve::CLoginAttempt::Tell(int logCode, const char* prefix, int32_t code,
                                      const char* text) {
    trader.Log2(logCode, prefix, text);
    if (logCode == 0) {
        for (int i = 0; i < detailCount; ++i)
            trader.Log2(0, "2|", details[i]);
    }
    if (!automatic) {
        CZqxError error = zqx::MakeError(code, text);
        trader.OnLoginResult(&error, nullptr, task->requestID);
    }
}

// Does not close a socket; Run does that before calling it.
TRT CRavuZaduve::CLoginAttempt::Fail(int32_t code, const char* text) {
    Tell(0, "2|", code, text);
    return TRT_ERROR;
}

void CRavuZaduve::CLoginAttempt::NoteDetail(const char* text) {
    if (text == nullptr || *text == '\0' || detailCount >= 8) return;
    std::snprintf(details[detailCount++], sizeof(details[0]), "%s", text);
}
