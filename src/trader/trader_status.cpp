// Capability tests, request numbering, login and batch status, throttling and exchange tests.
#include <cstring>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "connection/terminal_id.h"
#include "platform/zqx_interlocked.h"

namespace {

// Every requested bit must be present, not just one: capabilities 5 with bits 6 share only bit 4,
// so the result is 0.
int HasBits(uint32_t capabilities, uint32_t bits) {
    return (capabilities & bits) == bits ? 1 : 0;
}

// Tick counts of 0 mean "not set", so a real count of 0 is stored as 1.
uint32_t NowTick() {
    // The substitution shifts a reading by one millisecond at most, and only at the instant the
    // counter stands at 0.
    uint32_t now = ZqxGetTickCount();
    return now == 0 ? 1 : now;
}

// The comparison is exact and case-sensitive, so "cffex" does not match "CFFEX"; a null text gives
// 0.
int TextIs(const char* text, const char* expected) {
    return text && std::strcmp(text, expected) == 0 ? 1 : 0;
}

}  // namespace

int CRavuZaduve::UseQuote() const {
    return HasBits(capabilities, ZQX_CAP_QUOTE);
}
int CRavuZaduve::UseBalancedQuote() const {
    return HasBits(capabilities, ZQX_CAP_BALANCED_QUOTE);
}
int CRavuZaduve::UseGate() const {
    return HasBits(capabilities, ZQX_CAP_GATE);
}
int CRavuZaduve::UdpQuote() const {
    return HasBits(capabilities, ZQX_CAP_UDP_QUOTE);
}
int CRavuZaduve::TradeParamSupported() const {
    return HasBits(capabilities, ZQX_CAP_TRADE_PARAM);
}
int CRavuZaduve::MarginRateSupported() const {
    return HasBits(capabilities, ZQX_CAP_MARGIN_RATE);
}
int CRavuZaduve::PositionDetailSupported() const {
    return HasBits(capabilities, ZQX_CAP_POSITION_DETAIL);
}
int CRavuZaduve::LocalCalcSupported() const {
    return HasBits(capabilities, ZQX_CAP_LOCAL_CALC);
}

// The counter starts at 1 and is raised before use, so the first number handed out is 2. After
// 2147483647 come the negative numbers, up to -1.
int CRavuZaduve::GetRequestNo() {
    // Unsigned arithmetic: the step past the largest value wraps instead of overflowing.
    int32_t n = static_cast<int32_t>(static_cast<uint32_t>(requestNo) + 1u);
    // The step after -1 would give 0; it is skipped, so no request gets the number 0.
    if (n == 0) n = 1;
    requestNo = n;
    return n;
}

ZQX_LOGIN_PROMPT CRavuZaduve::GetLogStatus() {
    return static_cast<ZQX_LOGIN_PROMPT>(ZqxInterlockedRead(&logStatus));
}

void CRavuZaduve::SetLogStatus(ZQX_LOGIN_PROMPT status) {
    ZqxInterlockedExchange(&logStatus, static_cast<int32_t>(status));
}

int CRavuZaduve::IsLogging() {
    return GetLogStatus() != ZQX_LOGIN_COMPLETED ? 1 : 0;
}

// Claims the batch only if none is running: with marker 5 stored, a call with 7 returns 0 and
// leaves the 5. The marker must not be 0, which stands for "no batch".
int CRavuZaduve::InitBatchQuery(int marker) {
    return ZqxInterlockedCompareExchange(&batchQuery, marker, 0) == 0 ? 1 : 0;
}

// Reads and clears in one step, so of two callers ending the same batch only one gets 1.
int CRavuZaduve::StopBatchQuery() {
    return ZqxInterlockedExchange(&batchQuery, 0) != 0 ? 1 : 0;
}

// The task loop looks at the flag between its steps and between frames; nothing here breaks off an
// operation under way. A value of 0 withdraws the request.
void CRavuZaduve::RequestStop(int stop) {
    stopRequested = stop;
}

int CRavuZaduve::IsStopRequested() {
    return stopRequested != 0 ? 1 : 0;
}

int CRavuZaduve::IsBatchQuerying() {
    return ZqxInterlockedRead(&batchQuery) != 0 ? 1 : 0;
}

void CRavuZaduve::RegisterUpdate() {
    ZqxInterlockedExchange(&updateTick, NowTick());
}

int CRavuZaduve::UpdateRequired() {
    uint32_t since = ZqxInterlockedRead(&updateTick);
    if (since == 0 || !TickElapsed(since, ZqxGetTickCount(), 1000)) return 0;
    ZqxInterlockedExchange(&updateTick, 0u);
    return 1;
}

int CRavuZaduve::CheckQueryInterval(unsigned ms) {
    uint32_t now = NowTick();
    uint32_t last = ZqxInterlockedRead(&lastQueryTick);
    if (last != 0 && !TickElapsed(last, now, ms)) return 0;
    ZqxInterlockedExchange(&lastQueryTick, now);
    return 1;
}

int CRavuZaduve::ProcessCloseToday(const char* exchange) const {
    return IsShfe(exchange);
}

int CRavuZaduve::IsCffex(const char* exchange) const {
    return TextIs(exchange, "CFFEX");
}

int CRavuZaduve::IsCzce(const char* exchange) const {
    return TextIs(exchange, "CZCE");
}
