// The sending queries: one request line of the head fields (and, for 6053, two dates) each.
// The log line comes first, then the request number, so the task leaves carrying it.
#include <cstdio>
#include <cstring>

#include "CRavuZaduve.h"
#include "foundation/request_text.h"

namespace {

constexpr size_t kLineSize = 512;

}  // namespace

// The head-only queries: the log line (already filled) under its code, then the request number,
// then "R|mac|number|code|||account|password|".
TRT CRavuZaduve::SendHeadQuery(ZQX_SOCKET sock, TaskInfo* task, int logCode, const char* logLine,
                               int code) {
    Log(logCode, logLine);
    task->requestNo = GetRequestNo();
    char line[kLineSize];
    const int length = std::snprintf(line, sizeof(line), "R|%s|%d|%d|||%s|%s|", macAddr,
                                     task->requestNo, code, accountInfo.AccountID, password);
    return SendRequest(sock, line, zqx::FittedLength(length, sizeof(line)));
}

TRT CRavuZaduve::TaskQueryAccount(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr || RefuseForRequestHead(task)) return TRT_DONE;
    char log[kLineSize];
    std::snprintf(log, sizeof(log), "R|%s||", accountInfo.AccountID);
    return SendHeadQuery(sock, task, 3149, log, 6012);
}

TRT CRavuZaduve::TaskQueryPosition(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr || RefuseForRequestHead(task)) return TRT_DONE;
    // The answers rebuild the positions from nothing.
    ClearPosition();
    char log[kLineSize];
    std::snprintf(log, sizeof(log), "R|%s|", accountInfo.AccountID);
    return SendHeadQuery(sock, task, 3151, log, 6014);
}

TRT CRavuZaduve::TaskQueryTrade(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr || RefuseForRequestHead(task)) return TRT_DONE;
    ClearTrade();
    char log[kLineSize];
    std::snprintf(log, sizeof(log), "R|%s|||", accountInfo.AccountID);
    return SendHeadQuery(sock, task, 3153, log, 6013);
}

TRT CRavuZaduve::TaskQueryOrder(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr || RefuseForRequestHead(task)) return TRT_DONE;
    ClearOrder();
    char log[kLineSize];
    std::snprintf(log, sizeof(log), "R|%s|", accountInfo.AccountID);
    // The filter the task may carry is not sent: the line ends with the bar after the password.
    return SendHeadQuery(sock, task, 3155, log, 6019);
}

TRT CRavuZaduve::TaskQueryTradeByDate(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr || RefuseForRequestHead(task)) return TRT_DONE;
    char line[kLineSize];
    std::snprintf(line, sizeof(line), "R|%s|%i|%i|", accountInfo.AccountID, task->values[0],
                  task->values[1]);
    Log(3154, line);
    task->requestNo = GetRequestNo();
    const int length =
        std::snprintf(line, sizeof(line), "R|%s|%d|6053|||%s|%s|%i|%i|", macAddr, task->requestNo,
                      accountInfo.AccountID, password, task->values[0], task->values[1]);
    return SendRequest(sock, line, zqx::FittedLength(length, sizeof(line)));
}

TRT CRavuZaduve::TaskQueryTradeNumber(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr || RefuseForRequestHead(task)) return TRT_DONE;
    {
        // The keys stay, so lookups still find each exchange until the answer refills it.
        CAutoLock lock(&queryLock);
        for (CZqxExchangeAccount& account : exchangeAccounts) {
            std::memset(account.ShareholderID, 0, sizeof(account.ShareholderID));
            std::memset(account.ExtraCode, 0, sizeof(account.ExtraCode));
        }
    }
    char log[kLineSize];
    std::snprintf(log, sizeof(log), "R|%s|", accountInfo.AccountID);
    return SendHeadQuery(sock, task, 3145, log, 6040);
}

TRT CRavuZaduve::TaskQueryBankTransfer(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr || RefuseForRequestHead(task)) return TRT_DONE;
    char log[kLineSize];
    std::snprintf(log, sizeof(log), "R|%s|", accountInfo.AccountID);
    return SendHeadQuery(sock, task, 3160, log, 4005);
}
