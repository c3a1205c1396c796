// Host configuration of the trader: bounded copies of the configured texts and server lists.
#include <cstring>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "foundation/trader_side.h"

namespace {

// Copies into the first empty of eight entries, then lower-cases it. A ninth address is dropped.
void AddServer(char (&servers)[8][64], const char* address) {
    for (auto& entry : servers) {
        if (entry[0] != '\0') continue;
        CopyText(entry, sizeof(entry), address);
        for (char* p = entry; *p; ++p) {
            if (IsGbkPair(p)) {
                ++p;  // leave both bytes of a double-byte character alone
            } else if (*p >= 'A' && *p <= 'Z') {
                *p = static_cast<char>(*p - 'A' + 'a');
            }
        }
        return;
    }
}

}  // namespace

void CRavuZaduve::SetBroker(int brokerNumber) {
    brokerNo = brokerNumber;
}

void CRavuZaduve::SetBroker(const char* text) {
    CopyText(broker, sizeof(broker), text);
}

void CRavuZaduve::SetAccountName(const char* text) {
    CopyText(accountName, sizeof(accountName), text);
}

void CRavuZaduve::SetWorkingPath(const char* text) {
    CopyText(workingPath, sizeof(workingPath), text);
}

void CRavuZaduve::SetAuthorization(const char* text) {
    CopyText(authorization, sizeof(authorization), text);
}

void CRavuZaduve::SetMacAddr(const char* text) {
    CopyText(macAddr, sizeof(macAddr), text);
}

void CRavuZaduve::SetHostVersion(const char* text) {
    CopyText(hostVersion, sizeof(hostVersion), text);
}

void CRavuZaduve::SetTradeParams(CZqxTradeParams* params) {
    if (params) tradeParams = *params;
}

void CRavuZaduve::AddTradeServer(const char* address) {
    AddServer(tradeServers, address);
}

void CRavuZaduve::AddBankServer(const char* address) {
    AddServer(bankServers, address);
}

void CRavuZaduve::AddQuoteServer(const char* address) {
    AddServer(quoteServers, address);
}

int CRavuZaduve::SetLoginServerKey(const unsigned char* der, int length) {
    zqx::TraderSide* side = Side();
    if (!side || !der || length <= 0 || length > static_cast<int>(sizeof(side->loginServerKey)))
        return 0;
    std::memcpy(side->loginServerKey, der, static_cast<size_t>(length));
    side->loginServerKeyLength = length;
    return 1;
}
