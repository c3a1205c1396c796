// The book's index; see book_index.h.
#include "book/book_index.h"

#include <algorithm>
#include <new>

#include "CRavuZaduve.h"
#include "book/margin_calc.h"
#include "foundation/exchange_names.h"
#include "foundation/field_text.h"

namespace zqx {

namespace {

// The key has one part, the OrderID. The constructor gives this function to ordersByID with a part
// count of 1, and OrderChanged compares with the same count, so another part here means changing
// both.
RecordKey OrderIDKey(const void* record) {
    RecordKey key;
    KeyField(&key, 0, static_cast<const CZqxOrder*>(record)->OrderID);
    return key;
}

// Exchange is part 0 and instrument part 1, the order in which FirstOrderOf and FirstTradeOf build
// their lookup keys. The exchange is taken as the record has it, so a record with an empty
// exchange forms a group of its own; RatesChanged looks there separately.
template <typename R>
RecordKey ContractKeyOf(const void* record) {
    const R* r = static_cast<const R*>(record);
    RecordKey key;
    KeyField(&key, 0, r->ExchangeID);
    KeyField(&key, 1, r->InstrumentID);
    return key;
}

RecordKey TradeOrderKey(const void* record) {
    RecordKey key;
    KeyField(&key, 0, static_cast<const CZqxTrade*>(record)->OrderID);
    return key;
}

// A trade is identified by exchange and TradeID together, so equal TradeIDs on two exchanges stay
// distinct.
RecordKey TradeKey(const void* record) {
    const CZqxTrade* t = static_cast<const CZqxTrade*>(record);
    RecordKey key;
    KeyField(&key, 0, t->ExchangeID);
    KeyField(&key, 1, t->TradeID);
    return key;
}

const CZqxOrder* OrderItems(TListBuffer& orders) {
    return reinterpret_cast<const CZqxOrder*>(orders.GetPtr());
}

const CZqxTrade* TradeItems(TListBuffer& trades) {
    return reinterpret_cast<const CZqxTrade*>(trades.GetPtr());
}

// Appends at to a list of positions; false when memory runs out.
bool Push(std::vector<int32_t>& list, int32_t at) {
    // Running out of memory becomes a return value, so that MarkOrder and MarkTrade can fall back
    // to recomputing everything instead of losing a mark.
    try {
        list.push_back(at);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

// The number beside each key function is how many parts it fills. The SameKey calls in
// OrderChanged and TradeChanged repeat these numbers and must stay in step with them.
BookIndex::BookIndex()
    : ordersByID(OrderIDKey, 1),
      ordersByContract(ContractKeyOf<CZqxOrder>, 2),
      tradesByOrder(TradeOrderKey, 1),
      tradesByContract(ContractKeyOf<CZqxTrade>, 2),
      tradesByKey(TradeKey, 2) {}

// ---- orders

void BookIndex::CountCancel(int32_t at, const CZqxOrder& o, int sign) {
    uint8_t& flags = orderFlags[static_cast<size_t>(at)];
    // Uncounting goes by the stored flags, not by the record, because the record has already
    // changed by then. If an order moves from status '4' to another, the -1 call lowers cancels
    // through kCancel and the +1 call returns at the status test, so cancels ends one lower.
    if (sign < 0) {
        if (flags & kCancel) --cancels;
        if (flags & kCancelCffex) --cancelsCffex;
        flags = static_cast<uint8_t>(flags & ~(kCancel | kCancelCffex));
        return;
    }
    if (o.OrderStatus != '4' || o.OrderSysID[0] == '\0') return;
    ++cancels;
    flags |= kCancel;
    if (IsCffex(o.ExchangeID)) {
        ++cancelsCffex;
        flags |= kCancelCffex;
    }
}

bool BookIndex::RebuildOrders(TListBuffer& orders) {
    // Set back to true only at the end, so a return on failed memory leaves the index marked
    // unusable and the next SyncOrders builds it again.
    ordersReady = false;
    const int32_t count = orders.GetNum();
    const char* items = orders.GetPtr();
    cancels = cancelsCffex = 0;
    dirtyOrders.clear();
    quotedOrders.clear();
    if (!ordersByID.Build(items, count, sizeof(CZqxOrder)) ||
        !ordersByContract.Build(items, count, sizeof(CZqxOrder)) || !frozenCash.Reset(count))
        return false;
    try {
        // Leaves a quarter plus 64 entries spare, so that the next appends need not move the
        // flags: 1000 orders reserve room for 1314.
        orderFlags.reserve(static_cast<size_t>(count) + static_cast<size_t>(count) / 4 + 64);
        // The flags must exist before CountCancel runs below, since it adds its bits to them.
        orderFlags.assign(static_cast<size_t>(count), kDirty);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
        CountCancel(i, OrderItems(orders)[i], +1);
    allOrdersDirty = true;
    ordersMark.Take(orders);
    ordersReady = true;
    return true;
}

bool BookIndex::SyncOrders(TListBuffer& orders) {
    if (ordersReady && ordersMark.Matches(orders)) return true;
    return RebuildOrders(orders);
}

// The kDirty flag keeps an order from being listed twice. When the list cannot grow,
// allOrdersDirty takes its place: slower at the next sum, but no change is missed.
void BookIndex::MarkOrder(int32_t at) {
    uint8_t& flags = orderFlags[static_cast<size_t>(at)];
    if (allOrdersDirty || (flags & kDirty)) return;
    if (!Push(dirtyOrders, at)) {
        allOrdersDirty = true;
        return;
    }
    flags |= kDirty;
}

void BookIndex::OrderAppended(TListBuffer& orders) {
    // The new record must already be in the list. The mark has to cover exactly the records before
    // it: with 5 orders now, at is 4 and the marked count must be 4. Otherwise a change went by
    // unseen and the index is left for a rebuild.
    const int32_t at = orders.GetNum() - 1;
    if (!ordersReady || ordersMark.count != at) {
        ordersReady = false;
        return;
    }
    const char* items = orders.GetPtr();
    bool ok = ordersByID.Append(items, at, sizeof(CZqxOrder)) &&
              ordersByContract.Append(items, at, sizeof(CZqxOrder)) && frozenCash.Append();
    if (ok) {
        try {
            // Pushed as 0 rather than kDirty: MarkOrder skips an order whose flag is already set,
            // so the new one would never be listed for computing.
            orderFlags.push_back(0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    // A failure halfway leaves some of the tables one entry longer than others, so none of them
    // may be used until a rebuild.
    if (!ok) {
        ordersReady = false;
        return;
    }
    CountCancel(at, OrderItems(orders)[at], +1);
    MarkOrder(at);
    ordersMark.Take(orders);
}

// To be called after the record was changed in place, with before holding its old contents; only
// then can the old and new keys be compared.
void BookIndex::OrderChanged(TListBuffer& orders, int32_t at, const CZqxOrder& before) {
    if (!ordersReady || !ordersMark.Matches(orders)) {
        ordersReady = false;
        return;
    }
    const CZqxOrder& now = OrderItems(orders)[at];
    // A record that changed its keys sits in the wrong groups: start afresh.
    if (!SameKey(OrderIDKey(&now), OrderIDKey(&before), 1) ||
        !SameKey(ContractKeyOf<CZqxOrder>(&now), ContractKeyOf<CZqxOrder>(&before), 2)) {
        ordersReady = false;
        return;
    }
    CountCancel(at, now, -1);
    CountCancel(at, now, +1);
    MarkOrder(at);
}

// Searches the index as it stands without syncing it, so SyncOrders must have succeeded first. A
// NULL id gives -1.
int32_t BookIndex::FindOrder(TListBuffer& orders, const char* orderID) {
    if (orderID == nullptr) return -1;
    RecordKey key;
    KeyText(&key, 0, orderID);
    return ordersByID.First(orders.GetPtr(), sizeof(CZqxOrder), key);
}

int32_t BookIndex::FirstOrderOf(TListBuffer& orders, const char* exchange, const char* instrument) {
    RecordKey key;
    KeyText(&key, 0, exchange);
    KeyText(&key, 1, instrument);
    return ordersByContract.First(orders.GetPtr(), sizeof(CZqxOrder), key);
}

bool BookIndex::RecomputeOrder(CRavuZaduve& trader, TListBuffer& orders, int32_t at, bool* quoted) {
    // A copy: the host's quote runs in between and may touch the book.
    const CZqxOrder order = OrderItems(orders)[at];
    double margin = 0, fee = 0;
    OrderMarginAndCommission(trader, lastMarginPriceType, order, false, &margin, &fee, quoted);
    // If the quote call left the list different from the mark, at may no longer name this order,
    // so the amount is dropped and the caller fails.
    if (!ordersReady || !ordersMark.Matches(orders)) return false;
    orderFlags[static_cast<size_t>(at)] &= static_cast<uint8_t>(~kDirty);
    // The slot holds margin and commission together: a margin of 1200 and a fee of 3.5 store
    // 1203.5.
    return frozenCash.Set(at, margin + fee);
}

bool BookIndex::RecomputeOrders(CRavuZaduve& trader, TListBuffer& orders) {
    std::vector<int32_t> work;
    if (allOrdersDirty) {
        // Cleared before the pass, so that an order marked while the host's quote runs is listed
        // for the next sum.
        allOrdersDirty = false;
        dirtyOrders.clear();
        quotedOrders.clear();
        // The quoted list was just emptied, so kQuoted goes too; the cancel bits stay because the
        // cancel counters still rest on them.
        for (uint8_t& f : orderFlags)
            f = static_cast<uint8_t>(f & (kCancel | kCancelCffex));
        for (int32_t i = 0; i < ordersMark.count; ++i) {
            bool quoted = false;
            if (!RecomputeOrder(trader, orders, i, &quoted)) return false;
            if (quoted) {
                if (!Push(quotedOrders, i)) return false;
                orderFlags[static_cast<size_t>(i)] |= kQuoted;
            }
        }
        return true;
    }
    // The loop walks a list of its own, since a mark made during a quote call may append to
    // dirtyOrders.
    work.swap(dirtyOrders);
    for (int32_t at : work) {
        bool quoted = false;
        if (!RecomputeOrder(trader, orders, at, &quoted)) return false;
        // Fetched after RecomputeOrder, because an order appended during the quote call can move
        // the flags' storage.
        uint8_t& flags = orderFlags[static_cast<size_t>(at)];
        // Tells the quoted pass below that this order is already up to date. With order 3 dirty
        // and orders 3 and 7 quoted, 3 is computed here and only 7 is computed there.
        flags |= kFresh;
        if (quoted && !(flags & kQuoted)) {
            if (!Push(quotedOrders, at)) return false;
            flags |= kQuoted;
        } else if (!quoted) {
            flags = static_cast<uint8_t>(flags & ~kQuoted);  // leaves the list below
        }
    }
    // Orders priced from the quote ask the host again at every sum; those no longer priced so
    // leave the list.
    std::vector<int32_t> quoted;
    quoted.swap(quotedOrders);
    for (int32_t at : quoted) {
        uint8_t flags = orderFlags[static_cast<size_t>(at)];
        if (!(flags & kQuoted) || (flags & kSeen)) continue;
        orderFlags[static_cast<size_t>(at)] |= kSeen;
        bool still = true;
        if (!(flags & kFresh) && !RecomputeOrder(trader, orders, at, &still)) return false;
        if (!still) {
            orderFlags[static_cast<size_t>(at)] &= static_cast<uint8_t>(~kQuoted);
        } else if (!Push(quotedOrders, at)) {
            return false;
        }
    }
    for (int32_t at : work)
        orderFlags[static_cast<size_t>(at)] &= static_cast<uint8_t>(~(kFresh | kSeen));
    for (int32_t at : quotedOrders)
        orderFlags[static_cast<size_t>(at)] &= static_cast<uint8_t>(~(kFresh | kSeen));
    return true;
}

bool BookIndex::FrozenCash(CRavuZaduve& trader, TListBuffer& orders, char marginPriceType,
                           double* out) {
    if (!SyncOrders(orders)) return false;
    // Every stored amount was computed with the previous price type, so a change of type makes
    // them all stale.
    if (marginPriceType != lastMarginPriceType) {
        lastMarginPriceType = marginPriceType;
        allOrdersDirty = true;
    }
    // A failed or overtaken pass may leave slots half updated; the index is then given up and out
    // is not written.
    if (!RecomputeOrders(trader, orders) || !ordersMark.Matches(orders)) {
        ordersReady = false;
        return false;
    }
    *out = frozenCash.Sum();
    return true;
}

// ---- trades

bool BookIndex::RebuildTrades(TListBuffer& trades) {
    // Follows the same order as RebuildOrders: not ready first, ready last, with each trade due
    // for computing in between.
    tradesReady = false;
    const int32_t count = trades.GetNum();
    const char* items = trades.GetPtr();
    dirtyTrades.clear();
    if (!tradesByOrder.Build(items, count, sizeof(CZqxTrade)) ||
        !tradesByContract.Build(items, count, sizeof(CZqxTrade)) ||
        !tradesByKey.Build(items, count, sizeof(CZqxTrade)) || !commission.Reset(count))
        return false;
    try {
        tradeDirty.reserve(static_cast<size_t>(count) + static_cast<size_t>(count) / 4 + 64);
        tradeDirty.assign(static_cast<size_t>(count), 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    allTradesDirty = true;
    tradesMark.Take(trades);
    tradesReady = true;
    return true;
}

bool BookIndex::SyncTrades(TListBuffer& trades) {
    if (tradesReady && tradesMark.Matches(trades)) return true;
    return RebuildTrades(trades);
}

void BookIndex::MarkTrade(int32_t at) {
    uint8_t& dirty = tradeDirty[static_cast<size_t>(at)];
    if (allTradesDirty || dirty) return;
    if (!Push(dirtyTrades, at)) {
        allTradesDirty = true;
        return;
    }
    dirty = 1;
}

void BookIndex::TradeAppended(TListBuffer& trades) {
    const int32_t at = trades.GetNum() - 1;
    // As with orders, the mark must end just before the new trade.
    if (!tradesReady || tradesMark.count != at) {
        tradesReady = false;
        return;
    }
    const char* items = trades.GetPtr();
    bool ok = tradesByOrder.Append(items, at, sizeof(CZqxTrade)) &&
              tradesByContract.Append(items, at, sizeof(CZqxTrade)) &&
              tradesByKey.Append(items, at, sizeof(CZqxTrade)) && commission.Append();
    if (ok) {
        try {
            // Starts at 0 so that MarkTrade below does list it.
            tradeDirty.push_back(0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        tradesReady = false;
        return;
    }
    MarkTrade(at);
    tradesMark.Take(trades);
}

void BookIndex::TradeChanged(TListBuffer& trades, int32_t at, const CZqxTrade& before) {
    if (!tradesReady || !tradesMark.Matches(trades)) {
        tradesReady = false;
        return;
    }
    const CZqxTrade& now = TradeItems(trades)[at];
    // A trade sits in three groups, by order, by contract and by its own key; a change in one of
    // these keys calls for a rebuild.
    if (!SameKey(TradeOrderKey(&now), TradeOrderKey(&before), 1) ||
        !SameKey(ContractKeyOf<CZqxTrade>(&now), ContractKeyOf<CZqxTrade>(&before), 2) ||
        !SameKey(TradeKey(&now), TradeKey(&before), 2)) {
        tradesReady = false;
        return;
    }
    MarkTrade(at);
}

int32_t BookIndex::FirstTradeOfOrder(TListBuffer& trades, const char (&orderID)[32]) {
    RecordKey key;
    KeyField(&key, 0, orderID);
    return tradesByOrder.First(trades.GetPtr(), sizeof(CZqxTrade), key);
}

int32_t BookIndex::FirstTradeOf(TListBuffer& trades, const char* exchange, const char* instrument) {
    RecordKey key;
    KeyText(&key, 0, exchange);
    KeyText(&key, 1, instrument);
    return tradesByContract.First(trades.GetPtr(), sizeof(CZqxTrade), key);
}

// Compares only exchange and TradeID; the other fields of t play no part. Like the other lookups,
// it relies on a synced index.
int32_t BookIndex::FindTrade(TListBuffer& trades, const CZqxTrade& t) {
    return tradesByKey.First(trades.GetPtr(), sizeof(CZqxTrade), TradeKey(&t));
}

bool BookIndex::Commission(CRavuZaduve& trader, TListBuffer& trades, double* out) {
    if (!SyncTrades(trades)) return false;
    auto recompute = [&](int32_t at) {
        // CalcTradeComission takes a pointer it could write through, so it gets a copy and the
        // book's record stays as it is.
        CZqxTrade trade = TradeItems(trades)[at];
        double c = 0;
        trader.CalcTradeComission(&trade, &c);
        tradeDirty[static_cast<size_t>(at)] = 0;
        return commission.Set(at, c);
    };
    // After a rebuild each trade is computed; later only the marked ones are. One trade added to
    // 1000 costs one calculation, and the sum comes from the stored amounts.
    if (allTradesDirty) {
        allTradesDirty = false;
        dirtyTrades.clear();
        for (int32_t i = 0; i < tradesMark.count; ++i)
            if (!recompute(i)) return tradesReady = false;
    } else {
        for (int32_t at : dirtyTrades)
            if (!recompute(at)) return tradesReady = false;
        dirtyTrades.clear();
    }
    *out = commission.Sum();
    return true;
}

// ---- contracts

void BookIndex::RatesChanged(TListBuffer& orders, TListBuffer& trades,
                             const CZqxTraderContract& entry) {
    // A record without an exchange finds its instrument on whichever exchange lists it.
    char exchange[sizeof(entry.ExchangeID)];
    char instrument[sizeof(entry.InstrumentID)];
    CopyField(exchange, entry.ExchangeID);
    CopyField(instrument, entry.InstrumentID);
    char none[sizeof(entry.ExchangeID)] = {};
    // A rate change for instrument "ab1" on exchange "X" marks the records keyed ("X", "ab1") and
    // ("", "ab1"). If the entry's own exchange is empty, both rounds visit the same group, and the
    // second finds the marks already set.
    const char* const exchanges[] = {exchange, none};
    // An index that is out of date needs no marks, because its rebuild makes all amounts due
    // anyway.
    if (ordersReady && ordersMark.Matches(orders)) {
        for (const char* e : exchanges)
            for (int32_t at = FirstOrderOf(orders, e, instrument); at >= 0; at = NextOrderOf(at))
                MarkOrder(at);
    }
    if (tradesReady && tradesMark.Matches(trades)) {
        for (const char* e : exchanges)
            for (int32_t at = FirstTradeOf(trades, e, instrument); at >= 0; at = NextTradeOf(at))
                MarkTrade(at);
    }
}

void BookIndex::CheckContracts(TListBuffer& contracts) {
    // The mark is taken after the reaction, so further calls with an unchanged list do nothing.
    if (!contractsMark.Matches(contracts)) {
        ContractsChanged();
        contractsMark.Take(contracts);
    }
}

bool DetailRunOf(BookIndex* index, CZqxPositionDetailEx* head, const CZqxPositionEx& position,
                 DetailIndex::Run** run) {
    *run = nullptr;
    // Sync comes before RunOf so that the run is looked up in an index that fits the chain at
    // head. Without an index, or when Sync fails, the result is false and *run stays NULL.
    return index != nullptr && index->Details().Sync(head) &&
           index->Details().RunOf(position.ExchangeID, position.InstrumentID, position.Direction,
                                  run);
}

// Counts reserved capacity rather than entries in use. The flag arrays hold one byte per entry, so
// their capacity is added without a factor.
size_t BookIndex::MemoryBytes() const {
    return ordersByID.MemoryBytes() + ordersByContract.MemoryBytes() + orderFlags.capacity() +
           (dirtyOrders.capacity() + quotedOrders.capacity()) * sizeof(int32_t) +
           frozenCash.MemoryBytes() + tradesByOrder.MemoryBytes() + tradesByContract.MemoryBytes() +
           tradesByKey.MemoryBytes() + tradeDirty.capacity() +
           dirtyTrades.capacity() * sizeof(int32_t) + commission.MemoryBytes() +
           details.MemoryBytes();
}

}  // namespace zqx
