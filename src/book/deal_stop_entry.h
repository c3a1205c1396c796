// The stop entry that an opening trade brings to the position it creates: from the stop
// settings the host recorded for the order, else from the contract's automatic distances.
#pragma once

#include <cstdint>

#include "ZqxRecords.h"
#include "book/orders_ini.h"

class CRavuZaduve;

namespace zqx {

// What the trade brings, for the stop log: the order's own settings, the contract's automatic
// distances for the trade's side, or nothing.
enum class DealStopSource { kNone, kOrderSettings, kAutomatic };

DealStopSource DealStopSourceOf(const CZqxContract& contract, const CZqxTrade& trade,
                                bool orderHasSettings);

// Fills entry (Next NULL) for the trade; false when there is no source or the entry would not
// be live (no lots, or neither a stop-loss nor a take-profit price).
bool ComposeDealStopEntry(const CZqxContract& contract, const CZqxTrade& trade,
                          const CTradeStop* orderSettings, int32_t validDate, CZqxStopEntry* entry);

// Appends a copy of entry to the stop settings of node (a position of the trader's chain, with
// queryLock held), creating the settings shared by every record of the same contract, side and
// hedge flag when they have none; then trims the covered lots and saves the position's stop
// file. Nothing happens when the pool has no block.
void AttachDealStopEntry(CRavuZaduve& trader, CZqxPositionEx* node, const CZqxStopEntry& entry);

}  // namespace zqx
