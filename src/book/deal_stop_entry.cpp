// The stop entry of an opening trade; see deal_stop_entry.h.
#include "book/deal_stop_entry.h"

#include <cstring>

#include "CRavuZaduve.h"
#include "foundation/field_text.h"
#include "orders/stop_file.h"

namespace zqx {

namespace {

// Picks the slot of the contract's per-side tick arrays: 0 for a buy, 1 for any other direction.
int SideOf(const CZqxTrade& trade) {
    return trade.Direction == kBuy ? 0 : 1;
}

}  // namespace

DealStopSource DealStopSourceOf(const CZqxContract& contract, const CZqxTrade& trade,
                                bool orderHasSettings) {
    // The order's own settings replace the contract's ticks as a whole; the two are never mixed.
    // An order that sets only a take profit gets no automatic stop loss.
    if (orderHasSettings) return DealStopSource::kOrderSettings;
    const int side = SideOf(trade);
    if (contract.StopLossTicks[side] != 0 || contract.TakeProfitTicks[side] != 0)
        return DealStopSource::kAutomatic;
    return DealStopSource::kNone;
}

bool ComposeDealStopEntry(const CZqxContract& contract, const CZqxTrade& trade,
                          const CTradeStop* orderSettings, int32_t validDate,
                          CZqxStopEntry* entry) {
    // Cleared before the first return, so the caller gets a zeroed entry even on false, and a
    // price not set below stays 0.
    std::memset(entry, 0, sizeof(*entry));
    const DealStopSource source = DealStopSourceOf(contract, trade, orderSettings != nullptr);
    if (source == DealStopSource::kNone) return false;
    entry->Volume = trade.Volume;
    entry->ValidDate = validDate;
    if (source == DealStopSource::kOrderSettings) {
        const CTradeStop& s = *orderSettings;
        if (IsPriceSet(s.stopLoss)) entry->StopLossPrice = s.stopLoss;
        // A trailing distance counts only beside a stop loss; on its own it is dropped.
        if (IsPriceSet(s.stopLoss) && IsPriceSet(s.trailing)) entry->TrailDistance = s.trailing;
        if (IsPriceSet(s.takeProfit)) entry->TakeProfitPrice = s.takeProfit;
        entry->RefPrice = trade.Price;
    } else {
        const int side = SideOf(trade);
        // The sign lets one formula serve both sides. With a tick of 0.5, 10 stop ticks and 20
        // profit ticks, a buy at 100 gets a stop at 95 and a target at 110; a sell gets 105 and
        // 90.
        const double up = side == 0 ? 1.0 : -1.0;  // towards profit
        const double tick = contract.PriceTick;
        const uint32_t takeTicks = contract.TakeProfitTicks[side];
        if (contract.StopLossTicks[side] != 0) {
            entry->StopLossPrice = trade.Price - up * contract.StopLossTicks[side] * tick;
            entry->TrailDistance = contract.TrailingTicks[side] * tick;
            entry->RefPrice = trade.Price;
        }
        if (takeTicks != 0) entry->TakeProfitPrice = trade.Price + up * takeTicks * tick;
    }
    return IsLiveStopEntry(*entry);
}

void AttachDealStopEntry(CRavuZaduve& trader, CZqxPositionEx* node, const CZqxStopEntry& entry) {
    // Taken before the settings object, so running out of blocks here leaves the position
    // untouched.
    CZqxStopEntry* copy = static_cast<CZqxStopEntry*>(trader.Alloc());
    if (copy == nullptr) return;
    std::memcpy(copy, &entry, sizeof(entry));
    copy->Next = nullptr;

    CZqxStopSettings* settings = node->StopSettings;
    if (settings == nullptr) {
        settings = static_cast<CZqxStopSettings*>(trader.Alloc());
        if (settings == nullptr) {
            // Nothing links to the copy yet, so it goes straight back to the pool.
            trader.Free(copy);
            return;
        }
        settings->FirstEntry = nullptr;
        // Starts at zero because the loop below adds one reference for each record it attaches.
        settings->RefCount = 0;
        // Every record of this contract, side and hedge flag shares the one object.
        for (CZqxPositionEx* p = trader.GetPositions(); p != nullptr; p = p->Next) {
            if (p->StopSettings == nullptr && SameStopKey(*p, *node)) {
                p->StopSettings = settings;
                CRavuZaduve::AddStopReference(settings);
            }
        }
    }
    // Walking the links rather than the entries makes an empty list no special case: the copy then
    // lands in FirstEntry.
    CZqxStopEntry** link = &settings->FirstEntry;
    while (*link != nullptr)
        link = &(*link)->Next;
    *link = copy;

    // The trimming takes lots from the front of the list, so the list is ordered first.
    OrderStopEntries(settings, node->Direction);
    trader.CheckStopOrderVolume(node);
    // Comes after the volume check, so that what is saved reflects its trimming.
    trader.SaveStopOrder(node, 1);
}

}  // namespace zqx
