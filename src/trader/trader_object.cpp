// Construction, destruction and closing of the trader object.
#include <cstring>

#include "CRavuZaduve.h"
#include "EBufferPool.h"
#include "ZqxTextFields.h"
#include "book/book_state.h"
#include "foundation/request_text.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_socket.h"

namespace {
constexpr uint32_t kLockSpinCount = 4000;
}

CRavuZaduve::CRavuZaduve(ZQX_PLATFORM platform, const char* accountID, uint32_t capabilityBits,
                         EBufferPool* blockPool, CZqxLogger* loggerBridge)
    : requestNo(1),
      socket(ZQX_INVALID_SOCKET),
      pool(blockPool),
      logger(loggerBridge),
      proxy(nullptr),
      networkType(ZQX_NETWORK_DEFAULT),
      capabilities(capabilityBits),
      stopRequested(0),
      brokerNo(0),
      tradeDate(0),
      lastTradeDate(0),
      adapterValue(0),
      tasks(0, sizeof(TaskInfo), 16),
      next(nullptr),
      logStatus(0),
      batchQuery(0),
      updateTick(0),
      lastQueryTick(0),
      cancelCount(0),
      options(nullptr),
      orders(32, sizeof(CZqxOrder), 32),
      trades(32, sizeof(CZqxTrade), 32),
      positions(nullptr),
      positionDetails(nullptr),
      banks(nullptr),
      commonData6103(16, 204, 16),
      commonData6106(16, 88, 16),
      contracts(0, sizeof(CZqxTraderContract), 256) {
    std::memset(broker, 0, sizeof(broker));
    std::memset(loginValue, 0, sizeof(loginValue));
    std::memset(&accountInfo, 0, sizeof(accountInfo));
    std::memset(password, 0, sizeof(password));
    std::memset(accountName, 0, sizeof(accountName));
    std::memset(adapterText1, 0, sizeof(adapterText1));
    std::memset(adapterText2, 0, sizeof(adapterText2));
    std::memset(adapterText3, 0, sizeof(adapterText3));
    std::memset(adapterText4, 0, sizeof(adapterText4));
    std::memset(workingPath, 0, sizeof(workingPath));
    std::memset(macAddr, 0, sizeof(macAddr));
    std::memset(authorization, 0, sizeof(authorization));
    std::memset(tradeServers, 0, sizeof(tradeServers));
    std::memset(bankServers, 0, sizeof(bankServers));
    std::memset(quoteServers, 0, sizeof(quoteServers));
    std::memset(exchangeAccounts, 0, sizeof(exchangeAccounts));
    std::memset(&accountSummary, 0, sizeof(accountSummary));
    CopyText(hostVersion, sizeof(hostVersion), "zarq");

    CopyText(accountInfo.AccountID, sizeof(accountInfo.AccountID), accountID);
    accountInfo.Platform = platform;
    // Without its side record the trader refuses every task (RequestHeadRefusal). The account
    // ID's characters are checked at every use; only a cut is known here alone.
    if (zqx::TraderSide* side = zqx::MakeTraderSide(this)) {
        if (accountID &&
            strnlen(accountID, sizeof(accountInfo.AccountID)) >= sizeof(accountInfo.AccountID)) {
            side->accountIDRefusal = kZqxTextAccountIDTooLong;
        }
    }

    tradeParams.MarginPriceType = '4';
    tradeParams.Param2 = '2';
    tradeParams.Param3 = '2';
    tradeParams.RiskType = '2';

    ZqxInitLock(&taskLock, kLockSpinCount);
    ZqxInitLock(&queryLock, kLockSpinCount);
}

CRavuZaduve::~CRavuZaduve() {
    CRavuZaduve::Close();
    ZqxDeleteLock(&taskLock);
    ZqxDeleteLock(&queryLock);
    zqx::DropBookState(this);
    zqx::DropTraderSide(this);
    // The record sets, lists and the event go with their members.
}

// The destructor calls this again after an explicit Close; resetting the socket keeps the same
// handle from being closed twice. Unlike the session's LoseConnection, it neither logs nor calls
// OnConnectionStatus.
void CRavuZaduve::Close() {
    if (socket != ZQX_INVALID_SOCKET) {
        ZqxCloseSocket(socket);
        socket = ZQX_INVALID_SOCKET;
    }
    CAutoLock lock(&queryLock);
    // Positions go as ClearPosition lets them go, so their shared stop settings return to the
    // pool with the last reference instead of being stranded there.
    ClearPosition();
    ClearPositionDetail();
    ClearBanks();
}

zqx::TraderSide* CRavuZaduve::Side() const {
    return zqx::FindTraderSide(this);
}

// Returns null when the trader was built without a pool, so callers have to check. The destructor
// does not delete the pool, which stays with whoever passed it in.
void* CRavuZaduve::Alloc() {
    return pool ? pool->Alloc() : nullptr;
}

void CRavuZaduve::Free(void* block) {
    if (pool) pool->Free(block);
}
