// Logging in: connect (directly or through the proxy), send the opening block with a fresh DES
// key under the login servers' RSA key, take the acknowledgement, send the login request and
// read its answer. Servers are tried once each per call, in list order from a random start.
#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "connection/frame_codec.h"
#include "connection/login_servers.h"
#include "connection/proxy.h"
#include "connection/terminal_id.h"
#include "foundation/request_text.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_interlocked.h"
#include "platform/zqx_socket.h"

namespace {

// How one attempt on one server ended.
enum class Outcome {
    kAccepted,    // logged in: the socket is handed over
    kNextServer,  // this server failed; another one may do better
    kReport,      // a failure no other server would change
    kDone,        // ended quietly (stopping)
    kRefused,     // refused: the socket is closed and the refusal already told
};

struct Attempt {
    Outcome outcome;
    int32_t code;
    const char* message;  // GBK
};

Attempt NextServer(const char* message) {
    return {Outcome::kNextServer, 14, message};
}
Attempt Report(int32_t code, const char* message) {
    return {Outcome::kReport, code, message};
}
Attempt Done() {
    return {Outcome::kDone, 0, nullptr};
}

}  // namespace

TRT CRavuZaduve::TaskLogin(ZQX_SOCKET* sock, int automatic, TaskInfo* task) {
    TaskInfo blank;
    if (!task) {
        std::memset(&blank, 0, sizeof(blank));
        blank.taskType = ZQX_TASK_LOGIN;
        task = &blank;
    }
    auto stopping = [this] { return ZqxInterlockedRead(&stopRequested) != 0; };
    // Logs the text on the channel with the prefix and, unless automatic, tells the callback.
    auto tell = [&](int logCode, const char* prefix, int32_t code, const char* text) {
        Log2(logCode, prefix, text);
        if (!automatic) {
            CZqxError error = zqx::MakeError(code, text);
            OnLoginResult(&error, nullptr, task->requestID);
        }
    };
    auto report = [&](int32_t code, const char* text) {
        tell(0, "2|", code, text);
        return TRT_ERROR;
    };

    // The host's texts go into the login line as they are: one that would break the line is
    // never sent to any server.
    if (accountIDRefusal) return report(1, accountIDRefusal);
    if (const char* bad = zqx::FindUnsafeField({
            {task->params[0], sizeof(task->params[0]), kZqxTextBadPassword},
            {task->params[2], sizeof(task->params[2]), kZqxTextBadLoginParam2},
            {task->params[3], sizeof(task->params[3]), kZqxTextBadLoginParam3},
            {task->params[1], sizeof(task->params[1]), kZqxTextBadLoginParam1},
            {task->params[4], sizeof(task->params[4]), kZqxTextBadLoginParam4},
        }))
        return report(1, bad);
    // The accepted password is kept for every later request and the automatic logins; one the
    // trader cannot hold whole would log in and then send a cut one.
    static_assert(sizeof(password) == 32, "the message names 31 characters");
    if (strnlen(task->params[0], sizeof(task->params[0])) >= sizeof(password))
        return report(1, kZqxTextPasswordTooLong);

    ZqxLoginServer servers[8];
    const int count = ZqxParseTradeServers(tradeServers, 8, servers);
    if (count == 0) return report(3, kZqxTextNoTradeServer);
    const int first =
        static_cast<int>(ZqxLoginRandom(ZqxGetTickCount()) % static_cast<uint32_t>(count));
    if (stopping()) return TRT_ERROR;

    // Steps after the connection is up, on socket s; Outcome::kAccepted leaves s open.
    auto attempt = [&](ZQX_SOCKET s) -> Attempt {
        char passphrase[zqx::kPassphraseLength + 1];
        if (!zqx::MakePassphrase(passphrase) || !zqx::SetConnectionKey(passphrase, &desKey))
            return Report(1, kZqxTextDesInitFailed);
        unsigned char opening[zqx::kOpeningBlockSize];
        zqx::ZqxOpeningResult built =
            zqx::BuildOpeningBlock(loginServerKey, static_cast<uint32_t>(loginServerKeyLength),
                                   broker, passphrase, opening);
        OPENSSL_cleanse(passphrase, sizeof(passphrase));  // a store the compiler keeps
        if (built == zqx::ZQX_OPENING_BAD_KEY) return Report(1, kZqxTextRsaInitFailed);
        if (built != zqx::ZQX_OPENING_OK) return Report(1, kZqxTextRsaFailed);
        if (stopping()) return Done();
        if (ZqxSend(s, opening, sizeof(opening)) < static_cast<int>(sizeof(opening)))
            return NextServer(kZqxTextConnectSendFailed);

        switch (zqx::RecvAck(s, &desKey, &stopRequested)) {
            case zqx::ZQX_ACK_OK:
                break;
            case zqx::ZQX_ACK_STOPPED:
                return Done();
            case zqx::ZQX_ACK_NOT_DECOMPRESSED:
                return NextServer(kZqxTextDecompressFailed);
            case zqx::ZQX_ACK_NOT_ZQTS:
                return NextServer(kZqxTextDataUnrecognised);
            default:
                return NextServer(kZqxTextConnectRecvFailed);
        }
        if (stopping()) return Done();

        char line[1024];
        std::snprintf(line, sizeof(line), "R|0|%s||%s|%.64s|", accountInfo.AccountID, macAddr,
                      task->params[2]);
        Log(3141, line);

        char ip[100];
        CLocalAddr local;
        local.Attach(s);
        local.GetIP(ip, sizeof(ip));
        GetMacForAddress(ip, macAddr, sizeof(macAddr));
        char serial[512];
        if (GetDiskSerial(serial, sizeof(serial), 0) != 0) serial[0] = '\0';

        task->requestNo = GetRequestNo();
        char request[2048];
        int length = std::snprintf(request, sizeof(request),
                                   "R|%s|%d|6011|%.64s||%s|%.64s|%.64s|%s|%s|%d|%.64s|%d|%.64s|",
                                   macAddr, task->requestNo, task->params[2], accountInfo.AccountID,
                                   task->params[0], task->params[3], serial, ip, task->values[1],
                                   task->params[1], task->values[0], task->params[4]);
        unsigned char work[zqx::kFrameMax];
        unsigned char frame[zqx::kFrameMax];
        int sent = length > 0 && length < static_cast<int>(sizeof(request)) &&
                   SendFrame(s, &desKey, work, frame, reinterpret_cast<unsigned char*>(request),
                             static_cast<unsigned>(length));
        // They held the password, plain and compressed.
        OPENSSL_cleanse(request, sizeof(request));
        OPENSSL_cleanse(work, sizeof(work));
        if (!sent) return NextServer(kZqxTextLoginSendTimeout);
        if (stopping()) return Done();

        char answer[zqx::kLoginTextSize];
        if (!zqx::RecvFrame(s, &desKey, answer, work)) return NextServer(kZqxTextLoginRecvTimeout);

        char field[32];
        const char* rest = answer;
        for (int i = 1; i <= 4; ++i)
            rest = NextField(rest, field, sizeof(field));
        if (field[0] != 'Y') {
            char reason[1024];
            NextField(NextField(rest, field, sizeof(field)), reason, sizeof(reason));
            ZqxCloseSocket(s);  // the refusing server's connection ends before anyone hears
            tell(3141, "A|0|-1|", 8, reason);
            return {Outcome::kRefused, 8, nullptr};
        }
        if (ZqxSetNonBlocking(s, 1) != 0) return Report(14, kZqxTextNonBlockingFailed);
        if (automatic) {
            Log2(3141, "A|0|0||", rest);
        } else {
            LoginResult(task, answer);
        }
        return {Outcome::kAccepted, 0, nullptr};
    };

    char proxyMessage[256];
    for (int cur = first;;) {
        ZQX_SOCKET s = ZqxTcpSocket();
        if (s == ZQX_INVALID_SOCKET) return report(14, kZqxTextNetworkInitFailed);
        ZqxSetSocketTimeouts(s, loginTimeoutMs, loginTimeoutMs);

        Attempt result = NextServer(proxyMessage);
        std::memset(proxyMessage, 0, sizeof(proxyMessage));
        if (ConnectServer(s, servers[cur].host, servers[cur].port, proxy, proxyMessage)) {
            result = attempt(s);
        }
        if (result.outcome == Outcome::kAccepted) {
            *sock = s;
            return TRT_DONE;
        }
        if (result.outcome == Outcome::kRefused) return TRT_ERROR;
        ZqxCloseSocket(s);
        if (result.outcome == Outcome::kDone) return TRT_ERROR;
        if (result.outcome == Outcome::kReport) return report(result.code, result.message);
        cur = (cur + 1) % count;
        if (stopping() || cur == first) return report(14, result.message);
    }
}
