// Positions and details brought up to date by a trade, between two position queries. SHFE keeps
// a contract's lots opened before today (PositionDate 1) apart from today's (2); elsewhere one
// record (0) holds them all.
#include <cstdint>
#include <cstring>

#include "CRavuZaduve.h"
#include "book/book_index.h"
#include "book/book_state.h"
#include "book/deal_details.h"
#include "book/deal_stop_entry.h"
#include "book/funds_common.h"
#include "book/orders_ini.h"
#include "foundation/callback_barrier.h"
#include "foundation/field_text.h"
#include "foundation/zqx_texts.h"
#include "orders/stop_file.h"

namespace {

enum class Effect { kNone, kAdd, kReduce };

// What trade does to position (same contract and hedge flag): opens add to a long or short
// record holding today's lots; a close reduces the opposite record of older lots (or the whole
// one), a close today the opposite record of today's lots.
Effect EffectOn(const CZqxPositionEx& position, const CZqxTrade& trade) {
    const char side = position.Direction;
    if (side != zqx::kBuy && side != zqx::kSell) return Effect::kNone;
    const char closer = zqx::OppositeSide(side);
    const int8_t date = position.PositionDate;
    if (trade.Direction == side && trade.OffsetFlag == zqx::kOpen)
        return (date == zqx::kWholePosition || date == zqx::kOpenedToday) ? Effect::kAdd
                                                                          : Effect::kNone;
    if (trade.Direction == closer && trade.OffsetFlag == zqx::kClose)
        return (date == zqx::kWholePosition || date == zqx::kBeforeToday) ? Effect::kReduce
                                                                          : Effect::kNone;
    if (trade.Direction == closer && trade.OffsetFlag == zqx::kCloseToday)
        return date == zqx::kOpenedToday ? Effect::kReduce : Effect::kNone;
    return Effect::kNone;
}

}  // namespace

using zqx::ClampLots;

void CRavuZaduve::UpdatePositionOnOrderDeal(CZqxContract* contract, CZqxTrade* trade) try {
    if (contract == nullptr || trade == nullptr) return;
    const CZqxTrade& t = *trade;

    // Only an opening trade uses the order's stop settings in orders.ini. The read comes before
    // this function takes the lock (a caller such as TradeNotice may already hold it).
    zqx::CTradeStop orderStop;
    bool orderHasStop = false;
    if (t.OffsetFlag == zqx::kOpen) {
        // The kept copy of the file is the book's: read under the lock.
        CAutoLock hold(&queryLock);
        orderHasStop = zqx::ReadTradeStop(
            zqx::OrdersIniPath(workingPath, accountInfo.Platform, accountInfo.AccountID), t.StopKey,
            &orderStop, OrdersIni());
    }

    CAutoLock lock(&queryLock);
    const bool shfe = zqx::IsShfe(t.ExchangeID);

    if (PositionDetailSupported()) {
        zqx::BookIndex* index = Index();
        zqx::DetailIndex* details = index != nullptr && index->Details().Sync(positionDetails)
                                        ? &index->Details()
                                        : nullptr;
        zqx::ApplyTradeToDetails(*this, positionDetails, details, tradeDate, shfe, *contract, t);
    }

    const zqx::DealStopSource stopSource = zqx::DealStopSourceOf(*contract, t, orderHasStop);
    auto logStop = [&]() {
        if (stopSource == zqx::DealStopSource::kOrderSettings)
            Log(3009, kZqxTextStopEventOrderSettings);
        else if (stopSource == zqx::DealStopSource::kAutomatic)
            Log(3009, kZqxTextStopEventAutomatic);
    };

    for (CZqxPositionEx* pos = positions; pos != nullptr; pos = pos->Next) {
        if (pos->HedgeFlag != t.HedgeFlag || !zqx::SameContract(*pos, t)) continue;
        const Effect effect = EffectOn(*pos, t);
        if (effect == Effect::kNone) continue;

        if (effect == Effect::kAdd) {
            const int64_t held = pos->Volume;
            const int64_t added = t.Volume;
            const double total = static_cast<double>(held + added);
            // A record of 0 lots that gains 0 lots keeps its prices rather than dividing by 0.
            if (held + added != 0) {
                pos->OpenPrice = (added * t.Price + held * pos->OpenPrice) / total;
                pos->PositionPrice = (added * t.Price + held * pos->PositionPrice) / total;
            }
            pos->Volume = ClampLots(held + added);
            logStop();
        } else {
            pos->Volume = ClampLots(static_cast<int64_t>(pos->Volume) - t.Volume);
            if (pos->Volume <= 0) {
                RemovePosition(pos);
                UpdatePositionProfit(nullptr);
                zqx::NotifyCaller(*this, &CRavuZaduve::OnAccountChanged);
                return;
            }
            int todayVolume = 0;
            double todayPrice = 0;
            char exchange[sizeof(pos->ExchangeID)];
            char instrument[sizeof(pos->InstrumentID)];
            zqx::CopyField(exchange, pos->ExchangeID);
            zqx::CopyField(instrument, pos->InstrumentID);
            switch (pos->PositionDate) {
                case zqx::kWholePosition: {
                    CalcTodayOpen(exchange, instrument, pos->Direction, pos->HedgeFlag, 0, pos,
                                  &todayVolume, &todayPrice);
                    const double held = pos->Volume;
                    const double older = held - todayVolume;
                    pos->OpenPrice = (todayVolume * todayPrice + older * pos->BaseOpenPrice) / held;
                    pos->PositionPrice =
                        (todayVolume * todayPrice + older * pos->BasePositionPrice) / held;
                    if (pos->Volume > todayVolume) {
                        pos->CostDirty = 1;
                        CalcPositionCost(contract, pos);
                    }
                    break;
                }
                case zqx::kBeforeToday:
                    pos->CostDirty = 1;
                    CalcPositionCost(contract, pos);
                    break;
                case zqx::kOpenedToday:
                    CalcTodayOpen(exchange, instrument, pos->Direction, pos->HedgeFlag, 1, pos,
                                  &todayVolume, &todayPrice);
                    pos->OpenPrice = todayPrice;
                    pos->PositionPrice = todayPrice;
                    break;
                default:
                    break;
            }
        }
        CalcPositionMargin(pos);
        UpdatePositionProfit(contract);
        zqx::NotifyCaller(*this, &CRavuZaduve::OnAccountChanged);
        return;
    }

    // Only an opening trade makes a position of its own.
    if (t.OffsetFlag != zqx::kOpen) return;

    CZqxPositionEx created;
    std::memset(&created, 0, sizeof(created));
    zqx::CopyField(created.ExchangeID, contract->ExchangeID);
    zqx::CopyField(created.InstrumentID, contract->InstrumentID);
    created.Direction = t.Direction;
    created.HedgeFlag = t.HedgeFlag;
    created.Volume = t.Volume;
    created.OpenPrice = t.Price;
    created.PositionPrice = t.Price;
    created.BaseOpenPrice = t.Price;
    created.BasePositionPrice = t.Price;
    created.PositionDate = shfe ? zqx::kOpenedToday : zqx::kWholePosition;
    CalcPositionMargin(&created);
    // The today record of an SHFE contract shares the stop settings of its yesterday record.
    for (CZqxPositionEx* pos = positions; pos != nullptr; pos = pos->Next) {
        if (zqx::SameStopKey(*pos, created)) {
            created.StopSettings = pos->StopSettings;
            AddStopReference(created.StopSettings);
            break;
        }
    }
    logStop();
    CZqxPositionEx* node = AddPosition(&created);
    // Without a block the reference taken for the record that was never stored goes back (the
    // object stays with the records that hold it).
    if (node == nullptr && created.StopSettings != nullptr) --created.StopSettings->RefCount;
    if (SortPositions() == 0) {
        zqx::NotifyCaller(*this, &CRavuZaduve::OnOutOfMemory);
    }

    CZqxStopEntry entry;
    if (node != nullptr &&
        zqx::ComposeDealStopEntry(*contract, t, orderHasStop ? &orderStop : nullptr,
                                  options != nullptr ? options->StopValidDate : 0, &entry)) {
        zqx::AttachDealStopEntry(*this, node, entry);
    }

    UpdatePositionProfit(nullptr);
    zqx::NotifyCaller(*this, &CRavuZaduve::OnAccountChanged);
} catch (...) {
    zqx::CallFailed(*this);
}
