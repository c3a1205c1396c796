// The margin and commission that one working order freezes, and the margin of a detail, for the
// kept figures of the book.
#pragma once

#include "ZqxRecords.h"

class CRavuZaduve;

namespace zqx {

// The margin of one detail into its Margin, as CalcPositionDetailMargin computes it, for the
// book's own walks, which tell the index themselves what they changed.
void PositionDetailMargin(CRavuZaduve& trader, CZqxPositionDetailEx* detail);

// Both results 0 first. marginPriceType is the first trade parameter. With quoteAlways false the
// host's quote is asked for only when the figures depend on it (a market order's price, or the
// margin basis of price types '1' to '3'); *quoted (may be NULL) tells whether they do, so such
// an order is recomputed whenever the quote may have moved.
// With quote given, that quote stands for the host's (it was asked once for the contract).
void OrderMarginAndCommission(CRavuZaduve& trader, char marginPriceType, const CZqxOrder& order,
                              bool quoteAlways, double* margin, double* commission, bool* quoted,
                              const CZqxQuote* given = nullptr);

// Whether the order's figures depend on the host's quote (what *quoted above tells), known
// without asking for it.
bool OrderUsesQuote(char marginPriceType, const CZqxOrder& order);

}  // namespace zqx
