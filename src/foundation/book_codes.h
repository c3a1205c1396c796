// The character and number codes the book's records carry (direction, offset, hedge flag,
// position date), named so that a rule reads as what it means, and the one price rule they
// share.
#pragma once

#include <cstdint>

namespace zqx {

// Direction: buy (long) or sell (short).
constexpr char kBuy = '0';
constexpr char kSell = '1';

// Offset flag: open, close, close today.
constexpr char kOpen = '0';
constexpr char kClose = '1';
constexpr char kCloseToday = '2';

// Hedge flag.
constexpr char kSpeculation = '1';
constexpr char kArbitrage = '2';
constexpr char kHedge = '3';

// Position date: the whole position, the part opened before today, the part opened today.
constexpr int8_t kWholePosition = 0;
constexpr int8_t kBeforeToday = 1;
constexpr int8_t kOpenedToday = 2;

// A price (stop-loss, take-profit, trailing) counts as set above 0.0001.
inline bool IsPriceSet(double price) {
    return price > 0.0001;
}

}  // namespace zqx
