// A trader whose request lines are read back from a socket pair: the trader sends on its end,
// the test decodes the peer's end with the library's frame reader and the same connection key.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CRavuZaduve.h"
#include "foundation/trader_side.h"
#include "support/capture_adapter.h"

class RequestTrader : public CaptureAdapter {
public:
    explicit RequestTrader(EBufferPool* pool = nullptr, const char* accountID = "10086")
        : CaptureAdapter(pool, 0, accountID) {}
    using CRavuZaduve::QueryGDZH;
    using CRavuZaduve::Request_6012;
    using CRavuZaduve::Request_6013;
    using CRavuZaduve::Request_6014;
    using CRavuZaduve::Request_6019;
    ZqxDesKey* Key() { return &desKey; }
    void SetPassword(const char* text);
    // Sets slot i of the exchange accounts.
    void SetExchangeAccount(int i, const char* exchange, const char* shareholder,
                            const char* extraCode);
    CZqxExchangeAccount& ExchangeAccount(int i) { return exchangeAccounts[i]; }
    TListBuffer& Common6103() { return commonData6103; }
    TListBuffer& Common6106() { return commonData6106; }
    CKWData& MarginData(int i) { return marginData[i]; }
    void SetLoginTimeout(int32_t ms) { Side()->loginTimeoutMs = ms; }
};

// The trader as "10086" with MAC text "MAC01" and password "pw123", a connected socket pair and
// the connection key on both sides; events recorded during set-up are cleared.
class RequestWire : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every request line that arrived at the peer so far (nothing waits: the sends are done).
    std::vector<std::string> Received();
    // The one line that arrived; fails the test when there is not exactly one.
    std::string OneLine();
    // The events of the trader whose text starts with prefix ("Log|", "On...").
    std::vector<std::string> Events(const std::string& prefix = "") const;

    RequestTrader trader;
    ZQX_SOCKET ours = ZQX_INVALID_SOCKET;
    ZQX_SOCKET peer = ZQX_INVALID_SOCKET;
    ZqxDesKey key;
};

// Field n (from 1) of a '|' line; "<none>" when the line has fewer fields.
std::string FieldOf(const std::string& line, int n);

// An all-zero task of the type.
TaskInfo MakeTask(ZQX_TASKTYPE type, int requestID = 0);
// Copies text into a fixed field, zero-filling the rest.
void SetText(char* field, size_t size, const char* text);
template <size_t N>
void SetText(char (&field)[N], const char* text) {
    SetText(field, N, text);
}
