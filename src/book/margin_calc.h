// The margin and commission that one working order freezes, for the kept figures of the book.
#pragma once

#include "ZqxRecords.h"

class CRavuZaduve;

namespace zqx {

// Both results 0 first. marginPriceType is the first trade parameter. With quoteAlways false the
// host's quote is asked for only when the figures depend on it (a market order's price, or the
// margin basis of price types '1' to '3'); *quoted (may be NULL) tells whether they do, so such
// an order is recomputed whenever the quote may have moved.
void OrderMarginAndCommission(CRavuZaduve& trader, char marginPriceType, const CZqxOrder& order,
                              bool quoteAlways, double* margin, double* commission, bool* quoted);

}  // namespace zqx
