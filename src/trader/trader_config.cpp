// Host configuration of the trader: bounded copies of the configured texts and server lists.
#include <cstring>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "connection/frame_codec.h"
#include "connection/login_servers.h"
#include "connection/proxy.h"
#include "foundation/request_text.h"
#include "foundation/trader_side.h"
#include "foundation/zqx_texts.h"

namespace {

// Copies into the first empty of eight entries, then lower-cases it. A ninth address is dropped.
// One that would break a line on its way out (a control character) is refused and logged with
// badText; one whose port is no port is kept (the login skips it) and logged.
void AddServer(CRavuZaduve& trader, char (&servers)[8][64], const char* address,
               const char* badText) {
    if (address == nullptr) return;
    char entry[64];
    CopyText(entry, sizeof(entry), address);
    switch (ZqxReadServerText(entry, sizeof(entry), nullptr)) {
        case ZQX_SERVER_BAD_TEXT:
            trader.Log2(0, "2|", badText);
            return;
        case ZQX_SERVER_BAD_PORT: {
            char message[kZqxBadPortMessageSize];
            ZqxBadPortMessage(entry, message);
            trader.Log2(0, "2|", message);
            break;
        }
        default:
            break;
    }
    for (auto& slot : servers) {
        if (slot[0] != '\0') continue;
        std::memcpy(slot, entry, sizeof(slot));
        for (char* p = slot; *p; ++p) {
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
    // It opens every request line: one that would break them is refused and the old one stays.
    if (text && !zqx::RequestTextIsPlain(text, sizeof(macAddr) - 1)) {
        Log2(0, "2|", kZqxTextBadMacAddr);
        return;
    }
    CopyText(macAddr, sizeof(macAddr), text);
}

void CRavuZaduve::SetHostVersion(const char* text) {
    CopyText(hostVersion, sizeof(hostVersion), text);
}

void CRavuZaduve::SetTradeParams(CZqxTradeParams* params) {
    if (params) tradeParams = *params;
}

void CRavuZaduve::AddTradeServer(const char* address) {
    AddServer(*this, tradeServers, address, kZqxTextBadTradeServer);
}

void CRavuZaduve::AddBankServer(const char* address) {
    AddServer(*this, bankServers, address, kZqxTextBadBankServer);
}

void CRavuZaduve::AddQuoteServer(const char* address) {
    AddServer(*this, quoteServers, address, kZqxTextBadQuoteServer);
}

void CRavuZaduve::SetProxy(CZqxProxy* settings) {
    // Kept even so: a host that meant a proxy never gets a direct connection instead. The
    // login refuses it before any byte goes out, unless the host mends the record first.
    if (settings && !ZqxProxyTextsArePlain(*settings)) Log2(0, "2|", kZqxTextBadProxySettings);
    proxy = settings;
}

int CRavuZaduve::SetLoginServerKey(const unsigned char* der, int length) {
    zqx::TraderSide* side = Side();
    if (!side || !der || length <= 0 || length > static_cast<int>(sizeof(side->loginServerKey)))
        return 0;
    // Checked now rather than at the login: bytes that are no key leave the one before.
    if (!zqx::IsRsaPublicKeyDer(der, static_cast<uint32_t>(length))) return 0;
    std::memcpy(side->loginServerKey, der, static_cast<size_t>(length));
    side->loginServerKeyLength = length;
    return 1;
}
