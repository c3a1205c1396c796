/*
 * Prints a trader's callbacks to standard output as indented arrow lines. Result callbacks pass a
 * fixed label, the error record and the task id to Outcome, which turns the GBK message into UTF-8
 * before printing. Data pointers that come with query answers are not read, so a line tells how a
 * request ended and not what it returned. Events without a task id print their own text, and the
 * book-changed callbacks and the quote request do nothing.
 */
#include "sample_adapter.h"

#include <cstdio>
#include <cstring>

// Null gives an empty string, so callers can pass an optional text straight in.
std::string GbkToUtf8(const char* gbk) {
    if (!gbk) return std::string();
    // Two GBK characters are 4 bytes, so the buffer gets 9: room for 6 bytes of UTF-8 and the
    // terminator.
    std::string out(2 * std::strlen(gbk) + 1, '\0');  // GBK's two bytes are at most three
    // The converter's return value is taken as the length of the text, and the resize cuts off the
    // unused tail.
    out.resize(ZqxGbkToUtf8(gbk, &out[0], out.size()));
    return out;
}

SampleAdapter::SampleAdapter(ZQX_PLATFORM platform, const char* accountID, uint32_t capabilities,
                             EBufferPool* pool, CZqxLogger* logger)
    : CRavuZaduve(platform, accountID, capabilities, pool, logger) {}

// A null error prints code -1 with no message, which keeps it distinct from a record holding code
// 0. The converted string is a temporary that lives until printf returns, so its c_str() is valid
// here.
void SampleAdapter::Outcome(const char* what, const CZqxError* error, int id) {
    std::printf("       <- %s (task %d): %d %s\n", what, id, error ? error->ErrorCode : -1,
                error ? GbkToUtf8(error->ErrorMsg).c_str() : "");
}

void SampleAdapter::OnLoginResult(CZqxError* error, CZqxLoginInfo* info, int id) {
    Outcome("login", error, id);
    if (info) std::printf("          account holder %s\n", GbkToUtf8(info->AccountName).c_str());
}
void SampleAdapter::OnExchangeTime(CZqxExchangeTime* time) {
    // %06d keeps leading zeros: a Time of 93000 prints as 093000.
    if (time)
        std::printf("       <- clock of %s: day %d, %06d\n", time->ExchangeID, time->TradeDate,
                    time->Time);
}
void SampleAdapter::OnQueryNoticeResult(CZqxError* e, void*, int id) {
    Outcome("notice", e, id);
}
void SampleAdapter::OnQuerySettleResult(CZqxError* e, void*, int id) {
    Outcome("settle", e, id);
}
void SampleAdapter::OnConfirmSettleResult(CZqxError* e, int id) {
    Outcome("confirm", e, id);
}
// The trailing int is ignored here and in the other list callbacks, so an answer delivered in
// several calls prints one line per call.
void SampleAdapter::OnQueryContractsResult(CZqxError* e, void*, int id, int) {
    Outcome("contracts", e, id);
}
void SampleAdapter::OnQueryTradeNumberResult(CZqxError* e, int id) {
    Outcome("trading codes", e, id);
}
void SampleAdapter::OnQueryTradeParamResult(CZqxError* e, void*, int id) {
    Outcome("trade parameters", e, id);
}
void SampleAdapter::OnQueryMarginRateResult(CZqxError* e, void*, int id) {
    Outcome("margin rate", e, id);
}
void SampleAdapter::OnQueryCommissionRateResult(CZqxError* e, void*, int id) {
    Outcome("commission rate", e, id);
}
void SampleAdapter::OnQueryMaxVolumeResult(CZqxError* e, void*, int id) {
    Outcome("maximum volume", e, id);
}
void SampleAdapter::OnInsertOrderResult(CZqxError* e, void*, int id) {
    Outcome("order", e, id);
}
void SampleAdapter::OnCancelOrderResult(CZqxError* e, void*, int id) {
    Outcome("cancel", e, id);
}
void SampleAdapter::OnQueryAccountResult(CZqxError* e, void*, int id) {
    Outcome("account", e, id);
}
void SampleAdapter::OnQueryPositionResult(CZqxError* e, void*, int id, int) {
    Outcome("positions", e, id);
}
void SampleAdapter::OnQueryPositionDetailResult(CZqxError* e, void*, int id, int) {
    Outcome("position details", e, id);
}
void SampleAdapter::OnQueryTradeResult(CZqxError* e, void*, int id, int) {
    Outcome("trades", e, id);
}
void SampleAdapter::OnQueryTradeByDateResult(CZqxError* e, void*, int id, int) {
    Outcome("trades by date", e, id);
}
void SampleAdapter::OnQueryOrderResult(CZqxError* e, void*, int id, int) {
    Outcome("orders", e, id);
}
void SampleAdapter::OnChangePasswordResult(CZqxError* e, int id) {
    Outcome("password", e, id);
}
void SampleAdapter::OnQueryBankResult(CZqxError* e, void*, int id, int) {
    Outcome("banks", e, id);
}
void SampleAdapter::OnQueryBankBalanceResult(CZqxError* e, void*, int id) {
    Outcome("bank balance", e, id);
}
void SampleAdapter::OnQueryBankTransferResult(CZqxError* e, void*, int id, int) {
    Outcome("bank transfers", e, id);
}
// Only the singular label tells this result from that of the transfer query above.
void SampleAdapter::OnBankTransferResult(CZqxError* e, void*, int id) {
    Outcome("bank transfer", e, id);
}
void SampleAdapter::OnQueryCFMMCResult(CZqxError* e, void*, int id) {
    Outcome("CFMMC", e, id);
}
void SampleAdapter::OnOrderStatus(CZqxOrder* order) {
    if (order) std::printf("       <- order %s status %c\n", order->OrderID, order->OrderStatus);
}
void SampleAdapter::OnConnectionStatus(int kind, int status) {
    // Zero and negative values both print as lost.
    std::printf("       <- connection %d: %s\n", kind, status > 0 ? "up" : "lost");
}
void SampleAdapter::OnServerNotice(void*) {
    std::printf("       <- server notice\n");
}
void SampleAdapter::OnOutOfMemory() {
    std::printf("       <- out of memory\n");
}
void SampleAdapter::OnErrorMessage(CZqxError* e) {
    // This callback has no task id, so the line shows task 0.
    Outcome("error", e, 0);
}
void SampleAdapter::OnOrdersChanged() {}
void SampleAdapter::OnTradesChanged() {}
void SampleAdapter::OnAccountChanged() {}
// Leaves the quote untouched, so the caller keeps whatever values it put there.
void SampleAdapter::GetQuote(const char*, const char*, CZqxQuote*) {}
