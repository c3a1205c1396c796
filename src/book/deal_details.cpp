// Position details on deal; see deal_details.h.
#include "book/deal_details.h"

#include <cstring>

#include "CRavuZaduve.h"
#include "book/detail_index.h"
#include "book/funds_common.h"
#include "book/margin_calc.h"
#include "foundation/field_text.h"

namespace zqx {

namespace {

void OpenDetail(CRavuZaduve& trader, int32_t tradeDate, const CZqxTrade& trade) {
    CZqxPositionDetailEx detail;
    std::memset(&detail, 0, sizeof(detail));
    CopyField(detail.ExchangeID, trade.ExchangeID);
    CopyField(detail.InstrumentID, trade.InstrumentID);
    CopyField(detail.TradeID, trade.TradeID);
    detail.Direction = trade.Direction;
    detail.HedgeFlag = trade.HedgeFlag;
    detail.Volume = trade.Volume;
    detail.OpenPrice = trade.Price;
    detail.OpenDate = tradeDate;
    PositionDetailMargin(trader, &detail);  // a record of its own, read by the append
    // Without a pool block the detail is simply not kept; the next detail query restores it.
    trader.AddPositionDetail(&detail);
    trader.SortPositionDetails();
}

// Walks the chain once from the head (it is sorted oldest first) and takes lots from every
// detail that qualifies until the trade's volume is used up. A single walk suffices: a detail
// that qualified and still has lots would have absorbed the rest. With the index only the run of
// the contract and side is walked (the others cannot qualify); its kept profits follow.
void CloseDetails(CRavuZaduve& trader, CZqxPositionDetailEx* head, DetailIndex* index,
                  int32_t tradeDate, bool shfe, const CZqxContract& contract,
                  const CZqxTrade& trade) {
    const bool closeToday = trade.OffsetFlag == kCloseToday;
    const double preSettlement = contract.PreSettlementPrice * 0.001;
    // An unknown trade direction has no opposite, so it closes no detail.
    const char side = OppositeSide(trade.Direction);
    int64_t left = trade.Volume;
    DetailIndex::Run* run = nullptr;
    const bool inRun = index != nullptr && side != '\0' &&
                       index->RunOf(trade.ExchangeID, trade.InstrumentID, side, &run);
    size_t at = 0;
    const size_t end = run != nullptr ? run->nodes.size() : 0;
    CZqxPositionDetailEx* d = inRun ? (at < end ? run->nodes[at] : nullptr) : head;
    for (; d != nullptr && left > 0;
         d = inRun ? (++at < end ? run->nodes[at] : nullptr) : d->Next) {
        if (d->Volume <= 0 || d->HedgeFlag != trade.HedgeFlag || !SameContract(*d, trade) ||
            side == '\0' || d->Direction != side) {
            continue;
        }
        const bool openedToday = d->OpenDate == tradeDate;
        if (closeToday && !openedToday) continue;
        if (!closeToday && shfe && openedToday) continue;

        const int64_t lots = left < d->Volume ? left : d->Volume;
        const double factor = static_cast<double>(contract.VolumeMultiple) *
                              static_cast<double>(lots) * (d->Direction == kBuy ? 1.0 : -1.0);
        // By date, older lots count from the previous settlement price (a close today only ever
        // meets today's lots).
        const double base = openedToday ? d->OpenPrice : preSettlement;
        d->CloseProfitByTrade += (trade.Price - d->OpenPrice) * factor;
        d->CloseProfitByDate += (trade.Price - base) * factor;
        if (left < d->Volume) {
            d->Volume -= static_cast<int32_t>(left);
            left = 0;
        } else {
            left -= d->Volume;
            d->Volume = 0;  // stays in the chain until the next detail query
        }
        PositionDetailMargin(trader, d);
        if (inRun) index->NodeChanged(run, at);
    }
    // Profits changed outside a run are read again by the index.
    if (!inRun && index != nullptr) index->Moved();
    trader.UpdateCloseProfit();
}

}  // namespace

void ApplyTradeToDetails(CRavuZaduve& trader, CZqxPositionDetailEx* head, DetailIndex* index,
                         int32_t tradeDate, bool shfe, const CZqxContract& contract,
                         const CZqxTrade& trade) {
    switch (trade.OffsetFlag) {
        case kOpen:
            OpenDetail(trader, tradeDate, trade);
            break;
        case kClose:
        case kCloseToday:
            CloseDetails(trader, head, index, tradeDate, shfe, contract, trade);
            break;
        default:
            break;
    }
}

}  // namespace zqx
