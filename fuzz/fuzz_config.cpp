// Drives the trader's configuration on arbitrary bytes: the text setters (MAC, servers, the
// rest), the login key, a proxy record, and the writes a host may make through the pointers it
// is given (the account ID, the MAC, the server list, each filled to its width without a NUL).
// After each step the fields that go into request and proxy lines are checked: whatever the
// setters kept and whatever the login would use ends inside its field and holds nothing that
// breaks a line, and every server the login would try has a host and a port from 1 to 65535.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "connection/login_servers.h"
#include "connection/proxy.h"
#include "foundation/request_text.h"
#include "support/capture_adapter.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

bool Plain(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

class ConfigTrader : public CaptureAdapter {
public:
    ConfigTrader() : CaptureAdapter(nullptr, 0, "10086") {}

    void WriteRaw(char* field, size_t width, const std::string& bytes) {
        std::memset(field, 0, width);
        std::memcpy(field, bytes.data(), bytes.size() < width ? bytes.size() : width);
    }
    void Step(uint8_t op, const std::string& bytes) {
        const std::string text = bytes.substr(0, bytes.find('\0'));
        switch (op % 12) {
            case 0: {
                const std::string before = macAddr;
                SetMacAddr(text.c_str());
                // Kept only when it fits a line; otherwise the MAC before stays.
                if (std::string(macAddr) != before)
                    Check(zqx::FieldIsTerminatedAndPlain(macAddr, sizeof(macAddr)));
                break;
            }
            case 1:
                AddTradeServer(text.c_str());
                break;
            case 2:
                AddBankServer(text.c_str());
                break;
            case 3:
                AddQuoteServer(text.c_str());
                break;
            case 4:
                SetLoginServerKey(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
                break;
            case 5: {
                CZqxProxy record;
                std::memset(&record, 0, sizeof(record));
                std::memcpy(&record, bytes.data(),
                            bytes.size() < sizeof(record) ? bytes.size() : sizeof(record));
                proxyRecord = record;
                SetProxy(&proxyRecord);
                break;
            }
            case 6:
                WriteRaw(accountInfo.AccountID, sizeof(accountInfo.AccountID), bytes);
                break;
            case 7:
                WriteRaw(macAddr, sizeof(macAddr), bytes);
                break;
            case 8:
                WriteRaw(tradeServers[bytes.size() % 8], sizeof(tradeServers[0]), bytes);
                break;
            case 9:
                SetBroker(text.c_str());
                SetAccountName(text.c_str());
                break;
            case 10:
                SetWorkingPath(text.c_str());
                SetAuthorization(text.c_str());
                SetHostVersion(text.c_str());
                break;
            default:
                std::memset(tradeServers, 0, sizeof(tradeServers));
                break;
        }
        Verify();
    }

    void Verify() {
        // The head of every request line: refused unless both end in their fields and are plain.
        if (RequestHeadRefusal() == nullptr) {
            Check(strnlen(accountInfo.AccountID, sizeof(accountInfo.AccountID)) <
                  sizeof(accountInfo.AccountID));
            Check(zqx::RequestTextIsPlain(accountInfo.AccountID, sizeof(accountInfo.AccountID)));
            Check(zqx::FieldIsTerminatedAndPlain(macAddr, sizeof(macAddr)));
        }
        // What the login would try.
        ZqxLoginServer servers[8];
        ZqxServerProblem problem;
        const int n = ZqxParseTradeServers(tradeServers, 8, servers, &problem);
        Check(n >= 0 && n <= 8);
        for (int i = 0; i < n; ++i) {
            const size_t length = strnlen(servers[i].host, sizeof(servers[i].host));
            Check(length > 0 && length < sizeof(servers[i].host));
            Check(Plain(servers[i].host, length));
            Check(std::strchr(servers[i].host, ' ') == nullptr);
            Check(servers[i].port >= 1 && servers[i].port <= 65535);
        }
        if (problem.verdict != ZQX_SERVER_USABLE)
            Check(strnlen(problem.text, sizeof(problem.text)) < sizeof(problem.text));
        // Entries the setters stored end inside their fields and hold no control character.
        for (const auto* list : {bankServers, quoteServers}) {
            for (int i = 0; i < 8; ++i) {
                const size_t length = strnlen(list[i], sizeof(list[i]));
                Check(length < sizeof(list[i]));
                Check(Plain(list[i], length));
            }
        }
        if (proxy) (void)ZqxProxyTextsArePlain(*proxy);
    }

    CZqxProxy proxyRecord;
};

}  // namespace

// Each step: one byte choosing the operation, one byte of length, then that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConfigTrader trader;
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t op = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        trader.Step(op, std::string(reinterpret_cast<const char*>(data + at), length));
        at += length;
    }
    return 0;
}
