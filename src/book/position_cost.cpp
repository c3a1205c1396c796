// Average prices of what a position still holds, rebuilt from its details or from today's
// opening trades, and the position summary of the order screens.
#include <cstdint>

#include "CRavuZaduve.h"
#include "book/book_index.h"
#include "book/funds_common.h"
#include "foundation/field_text.h"

namespace {

template <typename Record>
bool SameContract(const Record& r, const char* exchange, const char* instrument) {
    return zqx::FieldEquals(r.ExchangeID, exchange) && zqx::FieldEquals(r.InstrumentID, instrument);
}

}  // namespace

using zqx::ClampLots;

void CRavuZaduve::CalcPositionCost(CZqxContract* contract, CZqxPositionEx* position) {
    if (!PositionDetailSupported() || contract == nullptr || position == nullptr) return;
    CAutoLock lock(&queryLock);
    // An SHFE record of older lots is rebuilt from the older details only.
    const bool oldOnly = zqx::IsShfe(position->ExchangeID);
    const double preSettlement = contract->PreSettlementPrice * 0.001;
    int64_t total = 0;
    double openSum = 0;
    double positionSum = 0;
    auto add = [&](const CZqxPositionDetailEx* d) {
        if (d->Volume <= 0 || d->Direction != position->Direction ||
            d->HedgeFlag != position->HedgeFlag || !zqx::SameContract(*d, *position)) {
            return;
        }
        const bool openedToday = d->OpenDate == tradeDate;
        if (oldOnly && openedToday) return;
        total += d->Volume;
        openSum += d->Volume * d->OpenPrice;
        positionSum += d->Volume * (openedToday ? d->OpenPrice : preSettlement);
    };
    // Only the run of the position's contract and side can match.
    zqx::DetailIndex::Run* run = nullptr;
    if (zqx::DetailRunOf(Index(), positionDetails, *position, &run)) {
        if (run != nullptr)
            for (const CZqxPositionDetailEx* d : run->nodes)
                add(d);
    } else {
        for (const CZqxPositionDetailEx* d = positionDetails; d != nullptr; d = d->Next)
            add(d);
    }
    // Details that do not add up to the position cannot tell its cost; it stays to be rebuilt.
    if (total != position->Volume) return;
    position->OpenPrice = total != 0 ? openSum / static_cast<double>(total) : 0;
    position->PositionPrice = total != 0 ? positionSum / static_cast<double>(total) : 0;
    position->BaseOpenPrice = position->OpenPrice;
    position->BasePositionPrice = position->PositionPrice;
    position->CostDirty = 0;
}

void CRavuZaduve::CalcTodayOpen(const char* exchange, const char* instrument, char direction,
                                char hedge, int todayPart, CZqxPositionEx* position, int* volume,
                                double* price) {
    int ignoredVolume = 0;
    double ignoredPrice = 0;
    if (volume == nullptr) volume = &ignoredVolume;
    if (price == nullptr) price = &ignoredPrice;
    *volume = 0;
    *price = 0;
    if (exchange == nullptr || instrument == nullptr ||
        (direction != zqx::kBuy && direction != zqx::kSell))
        return;
    const char opposite = zqx::OppositeSide(direction);

    CAutoLock lock(&queryLock);
    const CZqxTrade* list = zqx::ListItems<CZqxTrade>(trades);
    const int32_t count = trades.GetNum();
    auto isOpen = [&](const CZqxTrade& t) {
        return t.OffsetFlag == zqx::kOpen && t.Direction == direction && t.HedgeFlag == hedge &&
               SameContract(t, exchange, instrument);
    };
    // The trades of the contract in list order: its group in the index, else the whole list
    // (the tests below pass over the others).
    zqx::BookIndex* index = Index();
    const bool indexed = index != nullptr && index->SyncTrades(trades);
    const int32_t head =
        indexed ? index->FirstTradeOf(trades, exchange, instrument) : (count > 0 ? 0 : -1);
    auto after = [&](int32_t i) {
        if (indexed) return index->NextTradeOf(i);
        return i + 1 < count ? i + 1 : -1;
    };

    int32_t first = head;
    while (first >= 0 && !isOpen(list[first]))
        first = after(first);
    if (first < 0 || list[first].Volume == 0) return;

    // Lots of today's opens that are gone already: closed today (today part), or whatever the
    // opens hold beyond the position (whole position).
    int64_t skip = 0;
    if (todayPart != 0) {
        for (int32_t i = head; i >= 0; i = after(i)) {
            const CZqxTrade& t = list[i];
            if (t.OffsetFlag == zqx::kCloseToday && t.Direction == opposite &&
                t.HedgeFlag == hedge && SameContract(t, exchange, instrument)) {
                skip += t.Volume;
            }
        }
    } else {
        int64_t opened = 0;
        for (int32_t i = first; i >= 0; i = after(i))
            if (isOpen(list[i])) opened += list[i].Volume;
        skip = opened - (position != nullptr ? position->Volume : 0);
        if (skip < 0) skip = 0;
    }

    // The oldest opens went first; the start is the first open not wholly gone.
    int32_t start = first;
    int64_t startLots = list[first].Volume;
    for (int32_t i = first; i >= 0; i = after(i)) {
        if (!isOpen(list[i])) continue;
        if (skip >= list[i].Volume) {
            skip -= list[i].Volume;
            continue;
        }
        start = i;
        startLots = list[i].Volume - skip;
        break;
    }
    // When every open is passed over, the start stays the first open with all its lots.

    int64_t lots = startLots;
    double sum = static_cast<double>(startLots) * list[start].Price;
    for (int32_t i = after(start); i >= 0; i = after(i)) {
        if (!isOpen(list[i])) continue;
        lots += list[i].Volume;
        sum += static_cast<double>(list[i].Volume) * list[i].Price;
    }
    if (lots > 0) {
        *volume = ClampLots(lots);
        *price = sum / static_cast<double>(lots);
    }
}

void CRavuZaduve::CalcPosition(const char* exchange, const char* instrument, char direction,
                               char hedge, int* oldVolume, int* oldAvailable, int* todayVolume,
                               int* todayAvailable) {
    int64_t oldLots = 0, oldFree = 0, todayLots = 0, todayFree = 0;
    {
        CAutoLock lock(&queryLock);
        if (exchange != nullptr && instrument != nullptr) {
            for (const CZqxPositionEx* p = positions; p != nullptr; p = p->Next) {
                if (p->Direction != direction || p->HedgeFlag != hedge ||
                    !SameContract(*p, exchange, instrument)) {
                    continue;
                }
                const bool today = p->PositionDate == zqx::kOpenedToday;
                (today ? todayLots : oldLots) += p->Volume;
                (today ? todayFree : oldFree) += static_cast<int64_t>(p->Volume) - p->FrozenVolume;
            }
        }
    }
    if (oldVolume != nullptr) *oldVolume = ClampLots(oldLots);
    if (oldAvailable != nullptr) *oldAvailable = ClampLots(oldFree);
    if (todayVolume != nullptr) *todayVolume = ClampLots(todayLots);
    if (todayAvailable != nullptr) *todayAvailable = ClampLots(todayFree);
}
