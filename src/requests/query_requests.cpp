// The sending queries: one request line of the head fields (and, for 6053, two dates) each.
// The log line comes first, then the request number, so the task leaves carrying it.
#include <cstdio>
#include <cstring>

#include "CRavuZaduve.h"
#include "foundation/request_text.h"

namespace {

constexpr size_t kLineSize = 512;

}  // namespace

TRT CRavuZaduve::TaskQueryAccount(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr) return TRT_DONE;
    char line[kLineSize];
    std::snprintf(line, sizeof(line), "R|%s||", accountInfo.AccountID);
    Log(3149, line);
    task->requestNo = GetRequestNo();
    const int length = std::snprintf(line, sizeof(line), "R|%s|%d|6012|||%s|%s|", macAddr,
                                     task->requestNo, accountInfo.AccountID, password);
    return SendRequest(sock, line, zqx::FittedLength(length, sizeof(line)));
}

TRT CRavuZaduve::TaskQueryPosition(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr) return TRT_DONE;
    // The answers rebuild the positions from nothing.
    ClearPosition();
    char line[kLineSize];
    std::snprintf(line, sizeof(line), "R|%s|", accountInfo.AccountID);
    Log(3151, line);
    task->requestNo = GetRequestNo();
    const int length = std::snprintf(line, sizeof(line), "R|%s|%d|6014|||%s|%s|", macAddr,
                                     task->requestNo, accountInfo.AccountID, password);
    return SendRequest(sock, line, zqx::FittedLength(length, sizeof(line)));
}

TRT CRavuZaduve::TaskQueryTrade(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr) return TRT_DONE;
    ClearTrade();
    char line[kLineSize];
    std::snprintf(line, sizeof(line), "R|%s|||", accountInfo.AccountID);
    Log(3153, line);
    task->requestNo = GetRequestNo();
    const int length = std::snprintf(line, sizeof(line), "R|%s|%d|6013|||%s|%s|", macAddr,
                                     task->requestNo, accountInfo.AccountID, password);
    return SendRequest(sock, line, zqx::FittedLength(length, sizeof(line)));
}

TRT CRavuZaduve::TaskQueryOrder(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr) return TRT_DONE;
    ClearOrder();
    char line[kLineSize];
    std::snprintf(line, sizeof(line), "R|%s|", accountInfo.AccountID);
    Log(3155, line);
    task->requestNo = GetRequestNo();
    // The filter the task may carry is not sent: the line ends with the bar after the password.
    const int length = std::snprintf(line, sizeof(line), "R|%s|%d|6019|||%s|%s|%s", macAddr,
                                     task->requestNo, accountInfo.AccountID, password, "");
    return SendRequest(sock, line, zqx::FittedLength(length, sizeof(line)));
}

TRT CRavuZaduve::TaskQueryTradeByDate(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr) return TRT_DONE;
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
    if (task == nullptr) return TRT_DONE;
    {
        // The keys stay, so lookups still find each exchange until the answer refills it.
        CAutoLock lock(&queryLock);
        for (CZqxExchangeAccount& account : exchangeAccounts) {
            std::memset(account.ShareholderID, 0, sizeof(account.ShareholderID));
            std::memset(account.ExtraCode, 0, sizeof(account.ExtraCode));
        }
    }
    char line[kLineSize];
    std::snprintf(line, sizeof(line), "R|%s|", accountInfo.AccountID);
    Log(3145, line);
    task->requestNo = GetRequestNo();
    const int length = std::snprintf(line, sizeof(line), "R|%s|%d|6040|||%s|%s|", macAddr,
                                     task->requestNo, accountInfo.AccountID, password);
    return SendRequest(sock, line, zqx::FittedLength(length, sizeof(line)));
}

TRT CRavuZaduve::TaskQueryBankTransfer(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr) return TRT_DONE;
    char line[kLineSize];
    std::snprintf(line, sizeof(line), "R|%s|", accountInfo.AccountID);
    Log(3160, line);
    task->requestNo = GetRequestNo();
    const int length = std::snprintf(line, sizeof(line), "R|%s|%d|4005|||%s|%s|", macAddr,
                                     task->requestNo, accountInfo.AccountID, password);
    return SendRequest(sock, line, zqx::FittedLength(length, sizeof(line)));
}
