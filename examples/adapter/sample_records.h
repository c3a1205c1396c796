// The simulator's answer and notice bodies (tools/sim/TRADING.md) read into the library's
// records. Each reader fills its record only from a line whose fields are all present and
// readable and returns 0, or returns the number of the first bad field (the record is then
// left half-filled and must not be stored).
#pragma once

#include <cmath>
#include <cstdint>

#include "RavuZaduve.h"
#include "sample_line.h"

// Price in thousandths, as the contract's previous settlement and the quotes carry it.
inline int32_t Thousandths(double price) {
    return static_cast<int32_t>(std::llround(price * 1000.0));
}

// A contract as the contract query gives it: the record the notices take, the book's entry
// with its rates, and the price at the time of the answer.
struct SampleContract {
    CZqxContract contract;
    CZqxTraderContract entry;
    CZqxMarginRate margin[3];  // hedge flags '1', '2', '3'
    CZqxCommissionRate commission;
    double price;
};

// The account answer: the book's summary slots and what only the host shows.
struct SampleFunds {
    double preBalance, balance, available, margin, frozenCash, commission;
    double closeProfitByDate, closeProfitByTrade, positionProfitByDate;
    int32_t tradingDay;
};

struct SampleQuote {
    char ExchangeID[12];
    char InstrumentID[32];
    double last, bid, ask, preSettlement;
};

// Order fields begin after field `base` (3 in a notice, 4 in an order answer); likewise trades.
int ReadOrder(const SampleLine& line, int base, CZqxOrder* out);
int ReadTrade(const SampleLine& line, int base, CZqxTrade* out);
// Answer lines (fields from 5 on).
int ReadPosition(const SampleLine& line, CZqxPositionEx* out);
int ReadDetail(const SampleLine& line, CZqxPositionDetailEx* out);
int ReadContract(const SampleLine& line, SampleContract* out);
int ReadFunds(const SampleLine& line, SampleFunds* out);
int ReadExchangeAccount(const SampleLine& line, CZqxExchangeAccount* out);
// A quote notice "I|Q|...".
int ReadQuote(const SampleLine& line, SampleQuote* out);
// A refusal "A|code|no|N|errorNo|message|" into an error record (code and message).
int ReadRefusal(const SampleLine& line, CZqxError* out);
