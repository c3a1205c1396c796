// Frozen volumes of the positions: the lots that working close orders already cover, and on
// stock exchanges the lots bought today (sellable only from the next day). Two recomputations
// with different rules: the full one matches orders to positions by GroupKey and takes a
// close-today order literally; the one for an order notice ignores GroupKey and treats a
// close-today order as a plain close outside SHFE.
#include "CRavuZaduve.h"
#include "book/book_index.h"
#include "book/book_state.h"
#include "book/funds_common.h"

namespace {

bool SameLine(const CZqxPositionEx& p, const CZqxOrder& o) {
    return p.HedgeFlag == o.HedgeFlag && zqx::SameContract(p, o);
}

bool TodayOrWhole(int8_t positionDate) {
    return positionDate == zqx::kWholePosition || positionDate == zqx::kOpenedToday;
}

// A stock bought today, partly or fully traded.
bool IsStockBuyToday(const CZqxOrder& o) {
    return o.OffsetFlag == '0' && (o.OrderStatus == '2' || o.OrderStatus == '3') &&
           zqx::IsStockExchange(o.ExchangeID);
}

// Freezes the lots that o, a stock bought today, has traded in the records of its line that hold
// today's lots; true when some record gained lots.
bool FreezeBoughtToday(CZqxPositionEx* head, const CZqxOrder& o) {
    bool added = false;
    for (CZqxPositionEx* p = head; p != nullptr; p = p->Next) {
        if (!SameLine(*p, o) || p->Direction != o.Direction || !TodayOrWhole(p->PositionDate))
            continue;
        zqx::AddVolume(p->FrozenVolume, o.VolumeTraded);
        added = added || o.VolumeTraded != 0;
    }
    return added;
}

}  // namespace

void CRavuZaduve::UpdateFrozen() {
    CAutoLock lock(&queryLock);
    for (CZqxPositionEx* p = positions; p != nullptr; p = p->Next)
        p->FrozenVolume = 0;

    bool added = false;
    const CZqxOrder* items = zqx::ListItems<CZqxOrder>(orders);
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        const CZqxOrder& o = items[i];
        if (zqx::IsCloseOffset(o.OffsetFlag) && zqx::IsWorking(o.OrderStatus)) {
            const int64_t rest = zqx::RestVolume(o);
            const char side = zqx::OppositeSide(o.Direction);
            for (CZqxPositionEx* p = side ? positions : nullptr; p != nullptr; p = p->Next) {
                if (!SameLine(*p, o) || p->GroupKey != o.GroupKey || p->Direction != side ||
                    !zqx::CloseMatchesDate(o.OffsetFlag, p->PositionDate))
                    continue;
                zqx::AddVolume(p->FrozenVolume, rest);
                added = added || rest != 0;
            }
        } else if (IsStockBuyToday(o)) {
            added = FreezeBoughtToday(positions, o) || added;
        }
    }
    if (added) {
        zqx::NotifyCaller(*this, &CRavuZaduve::OnAccountChanged);
    }
}

// Runs inside the order notice, which holds queryLock. Only the positions on the side that n
// closes (n's contract and hedge flag) are recomputed.
void CRavuZaduve::UpdateFrozenOnOrderChange(CZqxOrder* n) {
    if (n == nullptr || !zqx::IsCloseOffset(n->OffsetFlag)) return;
    const char closed = zqx::OppositeSide(n->Direction);
    if (closed == '\0') return;  // no side to recompute (a zeroed record has Direction 0 too)
    bool changed = false;
    for (CZqxPositionEx* p = positions; p != nullptr; p = p->Next) {
        if (!SameLine(*p, *n) || p->Direction != closed) continue;
        changed = changed || p->FrozenVolume != 0;
        p->FrozenVolume = 0;
    }

    const bool shfe = zqx::IsShfe(n->ExchangeID);
    const bool stock = zqx::IsStockExchange(n->ExchangeID);
    auto freeze = [&](const CZqxOrder& o) {
        if (o.HedgeFlag != n->HedgeFlag || !zqx::SameContract(o, *n)) return;
        if (zqx::IsWorking(o.OrderStatus) && o.Direction == n->Direction &&
            zqx::IsCloseOffset(o.OffsetFlag)) {
            // Only SHFE keeps today's lots apart; elsewhere a close-today order is a close.
            const char offset =
                (o.OffsetFlag == zqx::kCloseToday && !shfe) ? zqx::kClose : o.OffsetFlag;
            const int64_t rest = zqx::RestVolume(o);
            for (CZqxPositionEx* p = positions; p != nullptr; p = p->Next) {
                if (!SameLine(*p, o) || p->Direction != closed ||
                    !zqx::CloseMatchesDate(offset, p->PositionDate))
                    continue;
                zqx::AddVolume(p->FrozenVolume, rest);
                changed = changed || rest != 0;
            }
        } else if (stock && o.Direction == closed && o.OffsetFlag == zqx::kOpen &&
                   (o.OrderStatus == '2' || o.OrderStatus == '3')) {
            changed = FreezeBoughtToday(positions, o) || changed;
        }
    };
    // Only the orders of n's contract can count: through the index when it serves.
    const CZqxOrder* items = zqx::ListItems<CZqxOrder>(orders);
    zqx::BookIndex* index = Index();
    if (index != nullptr && index->SyncOrders(orders)) {
        const zqx::ContractKey key(*n);
        for (int32_t i = index->FirstOrderOf(orders, key.exchange, key.instrument); i >= 0;
             i = index->NextOrderOf(i))
            freeze(items[i]);
    } else {
        for (int32_t i = 0; i < orders.GetNum(); ++i)
            freeze(items[i]);
    }
    if (!changed) return;
    // One notice per position of the recomputed side; counted first, as the host may touch
    // the chain from its callback.
    int32_t notices = 0;
    for (const CZqxPositionEx* p = positions; p != nullptr; p = p->Next)
        if (SameLine(*p, *n) && p->Direction == closed) ++notices;
    for (int32_t i = 0; i < notices; ++i) {
        zqx::NotifyCaller(*this, &CRavuZaduve::OnAccountChanged);
    }
}
