// What one trade does to the position details: an open adds a detail, a close or a close today
// consumes details first in, first out and books the close profits on them.
#pragma once

#include <cstdint>

#include "ZqxRecords.h"

class CRavuZaduve;

namespace zqx {

class DetailIndex;

// Applies trade to the detail chain starting at head (the trader's own chain, with its queryLock
// held). index, when given, is the chain's index, in step with it. tradeDate tells today's lots
// from older ones; shfe selects the SHFE close rule (a plain close takes only lots opened before
// today).
void ApplyTradeToDetails(CRavuZaduve& trader, CZqxPositionDetailEx* head, DetailIndex* index,
                         int32_t tradeDate, bool shfe, const CZqxContract& contract,
                         const CZqxTrade& trade);

}  // namespace zqx
