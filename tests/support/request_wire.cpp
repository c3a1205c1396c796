/*
 * Drives a trader's outgoing requests over a local socket pair and turns the encrypted frames back
 * into text lines a test can compare. SetUp makes the pair and loads one passphrase into both the
 * fixture's key and the trader's, since the reader can only decode frames made with the same key.
 * Received drains the peer end, OneLine narrows that to a single line, and FieldOf picks a field
 * out of it.
 */
#include "support/request_wire.h"

#include <algorithm>
#include <cstring>

#include "ZqxTextFields.h"
#include "connection/frame_codec.h"
#include "platform/zqx_socket.h"

namespace {

constexpr char kPassphrase[] = "Req.Wire+Key=15";

}  // namespace

void RequestTrader::SetPassword(const char* text) {
    CopyText(password, sizeof(password), text);
}

void RequestTrader::SetExchangeAccount(int i, const char* exchange, const char* shareholder,
                                       const char* extraCode) {
    CZqxExchangeAccount& account = exchangeAccounts[i];
    CopyText(account.ExchangeID, sizeof(account.ExchangeID), exchange);
    CopyText(account.ShareholderID, sizeof(account.ShareholderID), shareholder);
    CopyText(account.ExtraCode, sizeof(account.ExtraCode), extraCode);
}

void RequestWire::SetUp() {
    ZQX_SOCKET pair[2];
    ASSERT_EQ(ZqxSocketPair(pair), 0);
    ours = pair[0];
    peer = pair[1];
    ASSERT_EQ(zqx::SetConnectionKey(kPassphrase, &key), 1);
    ASSERT_EQ(zqx::SetConnectionKey(kPassphrase, trader.Key()), 1);
    trader.SetMacAddr("MAC01");
    trader.SetPassword("pw123");
    trader.ClearEvents();
}

void RequestWire::TearDown() {
    ZqxCloseSocket(ours);
    ZqxCloseSocket(peer);
}

// Reading consumes the data, so a second call returns only lines that arrived after the first.
// Buffered frames are decoded before the socket is read again, and the zero timeout ends the loop
// once nothing is pending.
std::vector<std::string> RequestWire::Received() {
    std::vector<std::string> lines;
    zqx::CFrameReader reader;
    std::vector<char> text(zqx::kTaskTextSize);
    for (;;) {
        const zqx::ZqxFrameStep step = reader.Next(&key, text.data());
        if (step == zqx::ZQX_FRAME_MESSAGE) {
            lines.emplace_back(text.data());
            continue;
        }
        EXPECT_EQ(step, zqx::ZQX_FRAME_WAIT);
        if (step != zqx::ZQX_FRAME_WAIT || ZqxWaitReadable(peer, 0) != 1) break;
        const int n = ZqxRecv(peer, reader.Space(), static_cast<int>(reader.Room()));
        if (n <= 0) break;
        reader.Received(static_cast<uint32_t>(n));
    }
    // The reader lives only for this call, so leftover bytes would be lost to the next one.
    EXPECT_EQ(reader.Count(), 0u) << "a partial frame arrived";
    return lines;
}

std::string RequestWire::OneLine() {
    const std::vector<std::string> lines = Received();
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? std::string() : lines.front();
}

std::vector<std::string> RequestWire::Events(const std::string& prefix) const {
    return trader.EventsStartingWith(prefix);
}

std::string FieldOf(const std::string& line, int n) {
    size_t start = 0;
    for (int i = 1; i < n; ++i) {
        start = line.find('|', start);
        if (start == std::string::npos) return "<none>";
        ++start;
    }
    const size_t end = line.find('|', start);
    if (end == std::string::npos) return "<none>";
    return line.substr(start, end - start);
}

TaskInfo MakeTask(ZQX_TASKTYPE type, int requestID) {
    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    task.taskType = type;
    task.requestID = requestID;
    return task;
}

// Text of size bytes or more fills the field completely, leaving no terminating zero.
void SetText(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    std::memcpy(field, text, std::min(std::strlen(text), size));
}
