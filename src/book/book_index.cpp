// The book's index; see book_index.h.
#include "book/book_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CRavuZaduve.h"
#include "book/funds_common.h"
#include "book/margin_calc.h"
#include "foundation/callback_barrier.h"
#include "foundation/exchange_names.h"
#include "foundation/field_text.h"

namespace zqx {

namespace {

// Key function of ordersByID. The untyped parameter lets the same grouping class serve orders and
// trades; the cast holds because Build, Append and First are given the order list's items with
// sizeof(CZqxOrder) as the stride.
RecordKey OrderIDKey(const void* record) {
    RecordKey key;
    KeyField(&key, 0, static_cast<const CZqxOrder*>(record)->OrderID);
    return key;
}

// R may be any record with ExchangeID and InstrumentID. The exchange goes into part 0 and the
// instrument into part 1; FirstOrderOf and FirstTradeOf fill their look-up keys in the same order,
// and a swap on one side alone would make every look-up miss.
template <typename R>
RecordKey ContractKeyOf(const void* record) {
    const R* r = static_cast<const R*>(record);
    RecordKey key;
    KeyField(&key, 0, r->ExchangeID);
    KeyField(&key, 1, r->InstrumentID);
    return key;
}

// Groups trades under the order they fill, so the trades of one order can be walked from
// FirstTradeOfOrder.
RecordKey TradeOrderKey(const void* record) {
    RecordKey key;
    KeyField(&key, 0, static_cast<const CZqxTrade*>(record)->OrderID);
    return key;
}

// Used both to group the stored trades and, in FindTrade, to form the key of the trade looked for,
// so the two sides cannot drift apart.
RecordKey TradeKey(const void* record) {
    const CZqxTrade* t = static_cast<const CZqxTrade*>(record);
    RecordKey key;
    KeyField(&key, 0, t->ExchangeID);
    KeyField(&key, 1, t->TradeID);
    return key;
}

// The pointer leads into the list's own buffer. It is fetched again at each use rather than kept
// across a call into the host, because a callback may touch the list in between.
const CZqxOrder* OrderItems(TListBuffer& orders) {
    return reinterpret_cast<const CZqxOrder*>(orders.GetPtr());
}

const CZqxTrade* TradeItems(TListBuffer& trades) {
    return reinterpret_cast<const CZqxTrade*>(trades.GetPtr());
}

// Appends at to a list of positions; false when memory runs out.
bool Push(std::vector<int32_t>& list, int32_t at) {
    // A failed push_back leaves the vector as it was, so the caller can fall back, as MarkOrder
    // does by declaring every order dirty.
    try {
        list.push_back(at);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// In 8-byte words: a proof compares every record at every run, and a call to memcmp per field
// costs more than the comparison.
template <size_t N>
inline bool SameBytes(const char (&a)[N], const char (&b)[N]) {
    // Differences are gathered without an early exit. For N = 31 the first loop takes three words
    // (24 bytes) and the second the last 7 bytes; for N = 32 the second loop does nothing. The
    // words are read through memcpy because the fields need not be aligned to 8 bytes.
    uint64_t diff = 0;
    size_t i = 0;
    for (; i + 8 <= N; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        diff |= x ^ y;
    }
    for (; i < N; ++i)
        diff |= static_cast<uint64_t>(static_cast<unsigned char>(a[i] ^ b[i]));
    return diff == 0;
}

// The same key text up to the NUL (what the groups compare), whatever follows it.
template <size_t N>
bool SameKeyText(const char (&a)[N], const char (&b)[N]) {
    // Equal bytes settle the usual case without measuring lengths. Otherwise "AB", NUL, "x" and
    // "AB", NUL, "y" both have length 2 and equal text, so they are the same key. The bound N - 1
    // leaves the last byte out of the text even when no NUL is found.
    if (SameBytes(a, b)) return true;
    const size_t la = strnlen(a, N - 1);
    return la == strnlen(b, N - 1) && std::memcmp(a, b, la) == 0;
}

}  // namespace

// Keeps what the index relies on in this record, so that CheckStamp can later tell whether
// somebody wrote to the order directly in the list. A field that begins to influence the frozen
// cash or the cancel count has to be added here and in CheckStamp, or its changes go unnoticed.
void BookIndex::TakeStamp(OrderStamp* s, const CZqxOrder& o) {
    std::memcpy(s->exchange, o.ExchangeID, sizeof(s->exchange));
    std::memcpy(s->instrument, o.InstrumentID, sizeof(s->instrument));
    std::memcpy(s->orderID, o.OrderID, sizeof(s->orderID));
    // Takes a run of bytes that starts at Direction, so it depends on the one-character fields
    // standing side by side in CZqxOrder in that order.
    std::memcpy(s->flags, &o.Direction, sizeof(s->flags));
    // Whether the id is filled is enough: CountCancel asks no more of it.
    s->sysID = o.OrderSysID[0] != '\0';
    s->volumeTotal = o.VolumeTotal;
    s->volumeTraded = o.VolumeTraded;
    s->limitPrice = o.LimitPrice;
}

// Sorts a change by what it costs. kKeys means the record sits in the wrong groups and the index
// must be rebuilt; kFigures means its amount and cancel count must be redone; kSame means nothing
// to do. Keys are tested first, since a changed key makes the figures irrelevant.
inline BookIndex::Proof BookIndex::CheckStamp(const OrderStamp& s, const CZqxOrder& o) {
    if (!SameBytes(s.exchange, o.ExchangeID) || !SameBytes(s.instrument, o.InstrumentID) ||
        !SameBytes(s.orderID, o.OrderID)) {
        if (!SameKeyText(s.exchange, o.ExchangeID) || !SameKeyText(s.instrument, o.InstrumentID) ||
            !SameKeyText(s.orderID, o.OrderID))
            return Proof::kKeys;
        return Proof::kFigures;  // only bytes past a key's end: the stamp is taken again
    }
    // The flag bytes are compared as one 32-bit word, which requires the stamp's flags array to
    // hold at least four bytes.
    uint32_t flags;
    std::memcpy(&flags, &o.Direction, sizeof(flags));
    uint32_t kept;
    std::memcpy(&kept, s.flags, sizeof(kept));
    if (flags != kept || s.sysID != (o.OrderSysID[0] != '\0') || s.volumeTotal != o.VolumeTotal ||
        s.volumeTraded != o.VolumeTraded || !SameBits(s.limitPrice, o.LimitPrice))
        return Proof::kFigures;
    return Proof::kSame;
}

// The trade counterpart of the order stamp: four key texts, because trades are grouped by order,
// by contract and by exchange with trade id, and then the figures the commission is formed from.
void BookIndex::TakeStamp(TradeStamp* s, const CZqxTrade& t) {
    std::memcpy(s->exchange, t.ExchangeID, sizeof(s->exchange));
    std::memcpy(s->instrument, t.InstrumentID, sizeof(s->instrument));
    std::memcpy(s->flags, &t.Direction, sizeof(s->flags));
    std::memcpy(s->tradeID, t.TradeID, sizeof(s->tradeID));
    std::memcpy(s->orderID, t.OrderID, sizeof(s->orderID));
    s->volume = t.Volume;
    s->price = t.Price;
}

// A change in any of the four key texts moves the trade out of at least one of its three groupings
// and so gives kKeys. Changed volume, price or flags give kFigures, which costs one recomputed
// commission.
inline BookIndex::Proof BookIndex::CheckStamp(const TradeStamp& s, const CZqxTrade& t) {
    if (!SameBytes(s.exchange, t.ExchangeID) || !SameBytes(s.instrument, t.InstrumentID) ||
        !SameBytes(s.tradeID, t.TradeID) || !SameBytes(s.orderID, t.OrderID)) {
        if (!SameKeyText(s.exchange, t.ExchangeID) || !SameKeyText(s.instrument, t.InstrumentID) ||
            !SameKeyText(s.tradeID, t.TradeID) || !SameKeyText(s.orderID, t.OrderID))
            return Proof::kKeys;
        return Proof::kFigures;
    }
    if (std::memcmp(s.flags, &t.Direction, sizeof(s.flags)) != 0 || s.volume != t.Volume ||
        !SameBits(s.price, t.Price))
        return Proof::kFigures;
    return Proof::kSame;
}

// The rates are copied as raw bytes and compared with memcmp in CheckContracts, so a difference in
// representation alone already counts as a change.
void BookIndex::TakeStamp(ContractStamp* s, const CZqxTraderContract& c) {
    std::memcpy(s->exchange, c.ExchangeID, sizeof(s->exchange));
    std::memcpy(s->instrument, c.InstrumentID, sizeof(s->instrument));
    s->multiple = c.VolumeMultiple;
    std::memcpy(s->margin, c.MarginRate, sizeof(s->margin));
    std::memcpy(&s->commission, &c.CommissionRate, sizeof(s->commission));
}

// The number beside each key function is how many key parts it fills: 1 for an order id, 2 for
// exchange with instrument or with trade id.
BookIndex::BookIndex()
    : ordersByID(OrderIDKey, 1),
      ordersByContract(ContractKeyOf<CZqxOrder>, 2),
      tradesByOrder(TradeOrderKey, 1),
      tradesByContract(ContractKeyOf<CZqxTrade>, 2),
      tradesByKey(TradeKey, 2) {}

// ---- orders

void BookIndex::CountCancel(int32_t at, const CZqxOrder& o, int sign) {
    // Withdrawing goes by the remembered flags, not by the record, which has already changed by
    // then. If a counted order leaves status '4' while cancels is 5, the call with -1 sees kCancel
    // and makes it 4, and the call with +1 then returns early. Callers therefore pair -1 before
    // +1; a +1 on an order already counted would count it twice.
    uint8_t& flags = orderFlags[static_cast<size_t>(at)];
    if (sign < 0) {
        if (flags & kCancel) --cancels;
        if (flags & kCancelCffex) --cancelsCffex;
        flags = static_cast<uint8_t>(flags & ~(kCancel | kCancelCffex));
        return;
    }
    // An order without an OrderSysID is not counted, even with status '4'.
    if (o.OrderStatus != '4' || o.OrderSysID[0] == '\0') return;
    ++cancels;
    flags |= kCancel;
    if (IsCffex(o.ExchangeID)) {
        ++cancelsCffex;
        flags |= kCancelCffex;
    }
}

// Builds everything from the list as it is now. ordersReady is dropped first and set again last,
// so a return on any failure in between leaves the index marked unusable and the next SyncOrders
// tries again.
bool BookIndex::RebuildOrders(TListBuffer& orders) {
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
        // Leaves a quarter plus 64 places for orders still to come: 1000 orders reserve 1314
        // places and an empty list 64, so the appends that follow seldom reallocate.
        const size_t room = static_cast<size_t>(count) + static_cast<size_t>(count) / 4 + 64;
        orderFlags.reserve(room);
        // Assigning kDirty also wipes the old cancel flags. It has to come before the loop below,
        // which counts from zero and sets them anew.
        orderFlags.assign(static_cast<size_t>(count), kDirty);
        orderStamps.reserve(room);
        orderStamps.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        TakeStamp(&orderStamps[static_cast<size_t>(i)], OrderItems(orders)[i]);
        CountCancel(i, OrderItems(orders)[i], +1);
    }
    // With every order dirty, no list of positions is needed; the next sum goes through them all.
    allOrdersDirty = true;
    ordersMark.Take(orders);
    ordersReady = true;
    return true;
}

// Every record against its stamp: changed figures are marked, changed keys end the groups.
bool BookIndex::VerifyOrders(TListBuffer& orders) {
    // Finds writes that did not come through OrderChanged. False asks SyncOrders for a rebuild;
    // stamps already retaken by then do no harm, since the rebuild takes them all again.
    const CZqxOrder* items = OrderItems(orders);
    for (int32_t i = 0; i < ordersMark.count; ++i) {
        OrderStamp& stamp = orderStamps[static_cast<size_t>(i)];
        switch (CheckStamp(stamp, items[i])) {
            case Proof::kSame:
                continue;
            case Proof::kKeys:
                return false;
            case Proof::kFigures:
                // The old count must be withdrawn before the new one is added, as CountCancel sets
                // and clears the same flags.
                CountCancel(i, items[i], -1);
                TakeStamp(&stamp, items[i]);
                CountCancel(i, items[i], +1);
                MarkOrder(i);
                continue;
        }
    }
    return true;
}

// The tests run from cheap to dear: ready, same list, already proved in this pass, and last the
// comparison of every record. Outside a pass no proof is remembered, so each call compares all
// records again.
bool BookIndex::SyncOrders(TListBuffer& orders) {
    const bool kept = ordersReady && ordersMark.Matches(orders) &&
                      ((proved & kOrdersProved) || VerifyOrders(orders));
    if (!kept && !RebuildOrders(orders)) return false;
    if (passDepth > 0) proved |= kOrdersProved;
    return true;
}

// Passes may nest. Only the outermost one clears the proofs, so inner passes profit from what the
// outer one has proved. Each call needs its PassEnds, or proofs would outlive the pass.
void BookIndex::PassBegins() {
    if (passDepth++ == 0) proved = 0;
    details.EnterPass();
}

void BookIndex::PassEnds() {
    if (--passDepth == 0) proved = 0;
    details.LeavePass();
}

// Host code may have written to any record, so what was proved earlier in the pass no longer
// counts. The pass itself goes on, and the next sync proves the records once more.
void BookIndex::CallerRan() {
    proved = 0;
    details.Unprove();
}

// Queues the order for the next sum. The dirty flag keeps a position from being queued again while
// it waits, and while allOrdersDirty is set nothing is queued, because every order will be
// recomputed anyway.
void BookIndex::MarkOrder(int32_t at) {
    uint8_t& flags = orderFlags[static_cast<size_t>(at)];
    if (allOrdersDirty || (flags & kDirty)) return;
    if (!Push(dirtyOrders, at)) {
        // Without memory for one position, recomputing everything is slower but still gives the
        // right sum.
        allOrdersDirty = true;
        return;
    }
    flags |= kDirty;
}

// Expects the new record to be in the list already, as its last item.
void BookIndex::OrderAppended(TListBuffer& orders) {
    const int32_t at = orders.GetNum() - 1;
    // The index must know exactly the orders before the new one: with 11 in the list, at is 10 and
    // the mark must say 10. Any other number means an append or removal went by unseen, and the
    // index is left to be rebuilt.
    if (!ordersReady || ordersMark.count != at) {
        ordersReady = false;
        return;
    }
    const char* items = orders.GetPtr();
    // A failure midway leaves some groups longer than others. That is harmless because ordersReady
    // then becomes false and the rebuild replaces them all.
    bool ok = ordersByID.Append(items, at, sizeof(CZqxOrder)) &&
              ordersByContract.Append(items, at, sizeof(CZqxOrder)) && frozenCash.Append();
    if (ok) {
        try {
            // Starts at 0 rather than kDirty, since MarkOrder skips an order already flagged and
            // would leave this one out of the list.
            orderFlags.push_back(0);
            orderStamps.emplace_back();
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        ordersReady = false;
        return;
    }
    TakeStamp(&orderStamps.back(), OrderItems(orders)[at]);
    CountCancel(at, OrderItems(orders)[at], +1);
    MarkOrder(at);
    // Taken last, so that the mark covers the new order once its groups, flags and stamp are in
    // place.
    ordersMark.Take(orders);
}

// To be called after the record at this position was written in place. Its amount is not computed
// here but queued, so several changes before the next sum cost one computation.
void BookIndex::OrderChanged(TListBuffer& orders, int32_t at) {
    if (!ordersReady || !ordersMark.Matches(orders)) {
        ordersReady = false;
        return;
    }
    const CZqxOrder& now = OrderItems(orders)[at];
    OrderStamp& stamp = orderStamps[static_cast<size_t>(at)];
    // A record that changed its keys sits in the wrong groups: start afresh.
    if (CheckStamp(stamp, now) == Proof::kKeys) {
        ordersReady = false;
        return;
    }
    CountCancel(at, now, -1);
    TakeStamp(&stamp, now);
    CountCancel(at, now, +1);
    MarkOrder(at);
}

// Looks in the groups as they stand and does not sync them, so SyncOrders must have succeeded
// first. A NULL id gives -1, like an id that is not found.
int32_t BookIndex::FindOrder(TListBuffer& orders, const char* orderID) {
    if (orderID == nullptr) return -1;
    RecordKey key;
    KeyText(&key, 0, orderID);
    return ordersByID.First(orders.GetPtr(), sizeof(CZqxOrder), key);
}

// The start of a walk that NextOrderOf continues until a negative position, as in RatesChanged.
int32_t BookIndex::FirstOrderOf(TListBuffer& orders, const char* exchange, const char* instrument) {
    RecordKey key;
    KeyText(&key, 0, exchange);
    KeyText(&key, 1, instrument);
    return ordersByContract.First(orders.GetPtr(), sizeof(CZqxOrder), key);
}

namespace {

// What of a quote the figures read: the margin bases of types '1' to '3', a market order's price.
bool SameBasis(const CZqxQuote& a, const CZqxQuote& b) {
    return a.PreSettlement == b.PreSettlement && a.RefPrice2 == b.RefPrice2 &&
           a.RefPrice3 == b.RefPrice3 && a.AskPrice1 == b.AskPrice1 && a.BidPrice1 == b.BidPrice1;
}

}  // namespace

// The quote of the order's contract in this sum: asked of the host once per contract and sum.
// NULL when memory ran out (the order then asks for itself).
BookIndex::QuoteSlot* BookIndex::SumQuote(CRavuZaduve& trader, const CZqxOrder& order) {
    const ContractKey key(order);
    QuoteSlot* slot = nullptr;
    try {
        // The line feed keeps the two parts apart: without it, "AB" with "C" and "A" with "BC"
        // would share one slot.
        quoteName.assign(key.exchange).append(1, '\n').append(key.instrument);
        auto found = quoteSlotOf.find(quoteName);
        if (found == quoteSlotOf.end()) {
            quoteSlots.emplace_back();
            QuoteSlot& made = quoteSlots.back();
            made.exchange = key.exchange;
            made.instrument = key.instrument;
            found = quoteSlotOf.emplace(quoteName, quoteSlots.size() - 1).first;
        }
        slot = &quoteSlots[found->second];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // sumNumber rises with every sum, which makes all slots stale at once without touching them.
    if (slot->askedIn != sumNumber) {
        CZqxQuote now;
        // A host that fills in nothing leaves zeros here, not stray memory.
        std::memset(&now, 0, sizeof(now));
        zqx::Notify(trader, &CRavuZaduve::GetQuote, slot->exchange.c_str(),
                    slot->instrument.c_str(), &now);
        CallerRan();
        // Must be worked out before the new quote replaces the old one. A contract asked for the
        // first time counts as moved, because there is nothing to compare with.
        slot->moved = !slot->known || !SameBasis(now, slot->quote);
        slot->quote = now;
        slot->known = true;
        slot->askedIn = sumNumber;
    }
    return slot;
}

bool BookIndex::RecomputeOrder(CRavuZaduve& trader, TListBuffer& orders, int32_t at, bool* quoted) {
    // A copy: the host's quote runs in between and may touch the book.
    const CZqxOrder order = OrderItems(orders)[at];
    const QuoteSlot* slot =
        OrderUsesQuote(lastMarginPriceType, order) ? SumQuote(trader, order) : nullptr;
    double margin = 0, fee = 0;
    OrderMarginAndCommission(trader, lastMarginPriceType, order, false, &margin, &fee, quoted,
                             slot != nullptr ? &slot->quote : nullptr);
    // The calls above may have run host code that changed the list, and then position at may
    // belong to another order. The amount is dropped, and the false result makes FrozenCash give
    // up the index.
    if (!ordersReady || !ordersMark.Matches(orders)) return false;
    orderFlags[static_cast<size_t>(at)] &= static_cast<uint8_t>(~kDirty);
    // Stores this order's share at its own position, e.g. margin 5000 and fee 12.5 as 5012.5, so a
    // later change replaces one share instead of adding up all orders again.
    return frozenCash.Set(at, margin + fee);
}

bool BookIndex::RecomputeOrders(CRavuZaduve& trader, TListBuffer& orders) {
    ++sumNumber;
    std::vector<int32_t> work;
    if (allOrdersDirty) {
        // Cleared before the loop, so an order marked by host code during the loop is queued for
        // the next sum instead of being lost.
        allOrdersDirty = false;
        dirtyOrders.clear();
        quotedOrders.clear();
        // The cancel flags survive because the counts still rest on them; the dirty, quoted, fresh
        // and seen flags start anew.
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
    // The queue is taken over whole. Orders marked while this one is worked off go into the
    // emptied dirtyOrders and do not disturb the iteration.
    work.swap(dirtyOrders);
    for (int32_t at : work) {
        bool quoted = false;
        if (!RecomputeOrder(trader, orders, at, &quoted)) return false;
        uint8_t& flags = orderFlags[static_cast<size_t>(at)];
        // Tells the loop over quoted orders below that this amount was already formed in this sum.
        flags |= kFresh;
        if (quoted && !(flags & kQuoted)) {
            if (!Push(quotedOrders, at)) return false;
            flags |= kQuoted;
        } else if (!quoted) {
            flags = static_cast<uint8_t>(flags & ~kQuoted);  // leaves the list below
        }
    }
    // Orders priced from the quote are recomputed when their contract's quote moved (asked once
    // per contract and sum); those no longer priced so leave the list.
    std::vector<int32_t> quoted;
    // quotedOrders is emptied and filled again with the orders that still depend on a quote.
    quoted.swap(quotedOrders);
    for (int32_t at : quoted) {
        uint8_t flags = orderFlags[static_cast<size_t>(at)];
        if (!(flags & kQuoted) || (flags & kSeen)) continue;
        orderFlags[static_cast<size_t>(at)] |= kSeen;
        bool still = true;
        if (!(flags & kFresh)) {
            // With three unchanged orders on one contract, the host is asked once; if the quote
            // did not move, none of the three is recomputed.
            const QuoteSlot* slot = SumQuote(trader, OrderItems(orders)[at]);
            if ((slot == nullptr || slot->moved) && !RecomputeOrder(trader, orders, at, &still))
                return false;
        }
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

// Syncs, recomputes what is dirty or repriced, then adds up the shares. On false, out is untouched
// and the caller has to obtain the figure another way.
bool BookIndex::FrozenCash(CRavuZaduve& trader, TListBuffer& orders, char marginPriceType,
                           double* out) {
    if (!SyncOrders(orders)) return false;
    // The margin price type enters every order's margin, so a new type makes all kept shares stale
    // at once.
    if (marginPriceType != lastMarginPriceType) {
        lastMarginPriceType = marginPriceType;
        allOrdersDirty = true;
    }
    // The mark is tested again here because SumQuote may run host code for an order that then
    // needs no recomputing, so RecomputeOrder's own test does not cover that call.
    if (!RecomputeOrders(trader, orders) || !ordersMark.Matches(orders)) {
        ordersReady = false;
        return false;
    }
    *out = frozenCash.Sum();
    return true;
}

// ---- trades

bool BookIndex::RebuildTrades(TListBuffer& trades) {
    // Follows RebuildOrders, with three groupings and no cancel count: not ready until all parts
    // are built, and every trade dirty afterwards.
    tradesReady = false;
    const int32_t count = trades.GetNum();
    const char* items = trades.GetPtr();
    dirtyTrades.clear();
    if (!tradesByOrder.Build(items, count, sizeof(CZqxTrade)) ||
        !tradesByContract.Build(items, count, sizeof(CZqxTrade)) ||
        !tradesByKey.Build(items, count, sizeof(CZqxTrade)) || !commission.Reset(count))
        return false;
    try {
        const size_t room = static_cast<size_t>(count) + static_cast<size_t>(count) / 4 + 64;
        tradeDirty.reserve(room);
        tradeDirty.assign(static_cast<size_t>(count), 1);
        tradeStamps.reserve(room);
        tradeStamps.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
        TakeStamp(&tradeStamps[static_cast<size_t>(i)], TradeItems(trades)[i]);
    allTradesDirty = true;
    tradesMark.Take(trades);
    tradesReady = true;
    return true;
}

// A trade whose figures changed is stamped again and queued; one whose keys changed ends the
// check, and SyncTrades rebuilds.
bool BookIndex::VerifyTrades(TListBuffer& trades) {
    const CZqxTrade* items = TradeItems(trades);
    for (int32_t i = 0; i < tradesMark.count; ++i) {
        TradeStamp& stamp = tradeStamps[static_cast<size_t>(i)];
        switch (CheckStamp(stamp, items[i])) {
            case Proof::kSame:
                continue;
            case Proof::kKeys:
                return false;
            case Proof::kFigures:
                TakeStamp(&stamp, items[i]);
                MarkTrade(i);
                continue;
        }
    }
    return true;
}

// The same ladder of tests as SyncOrders, with a proof bit of its own, so proving the orders says
// nothing about the trades.
bool BookIndex::SyncTrades(TListBuffer& trades) {
    const bool kept = tradesReady && tradesMark.Matches(trades) &&
                      ((proved & kTradesProved) || VerifyTrades(trades));
    if (!kept && !RebuildTrades(trades)) return false;
    if (passDepth > 0) proved |= kTradesProved;
    return true;
}

void BookIndex::MarkTrade(int32_t at) {
    uint8_t& dirty = tradeDirty[static_cast<size_t>(at)];
    if (allTradesDirty || dirty) return;
    if (!Push(dirtyTrades, at)) {
        allTradesDirty = true;
        return;
    }
    // Set only after the push succeeded, so a set flag means the position really is in
    // dirtyTrades.
    dirty = 1;
}

// Called with the trade already last in the list. A count that does not fit, or memory running
// out, is not reported: it clears tradesReady and the next SyncTrades rebuilds.
void BookIndex::TradeAppended(TListBuffer& trades) {
    const int32_t at = trades.GetNum() - 1;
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
            tradeDirty.push_back(0);
            tradeStamps.emplace_back();
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        tradesReady = false;
        return;
    }
    TakeStamp(&tradeStamps.back(), TradeItems(trades)[at]);
    MarkTrade(at);
    tradesMark.Take(trades);
}

// For a trade rewritten in place. Changed keys are not moved between groups; they clear
// tradesReady instead.
void BookIndex::TradeChanged(TListBuffer& trades, int32_t at) {
    if (!tradesReady || !tradesMark.Matches(trades)) {
        tradesReady = false;
        return;
    }
    const CZqxTrade& now = TradeItems(trades)[at];
    TradeStamp& stamp = tradeStamps[static_cast<size_t>(at)];
    if (CheckStamp(stamp, now) == Proof::kKeys) {
        tradesReady = false;
        return;
    }
    TakeStamp(&stamp, now);
    MarkTrade(at);
}

// The id is read as a fixed field, just as TradeOrderKey reads the stored ones, so both keys are
// cut in the same way.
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

// Only the exchange and the trade id of t matter; its other fields may differ from the stored
// trade.
int32_t BookIndex::FindTrade(TListBuffer& trades, const CZqxTrade& t) {
    return tradesByKey.First(trades.GetPtr(), sizeof(CZqxTrade), TradeKey(&t));
}

// Recomputes the commission of new or changed trades and keeps the rest, so one added trade costs
// one calculation. On false, out is untouched.
bool BookIndex::Commission(CRavuZaduve& trader, TListBuffer& trades, double* out) {
    if (!SyncTrades(trades)) return false;
    auto recompute = [&](int32_t at) {
        // A copy, because CalcTradeComission takes a pointer it could write through; the record in
        // the list stays as it was stamped.
        CZqxTrade trade = TradeItems(trades)[at];
        double c = 0;
        trader.CalcTradeComission(&trade, &c);
        tradeDirty[static_cast<size_t>(at)] = 0;
        return commission.Set(at, c);
    };
    if (allTradesDirty) {
        allTradesDirty = false;
        dirtyTrades.clear();
        // The assignment in the return yields false, so one statement both gives up the index and
        // reports the failure.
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

void BookIndex::RatesChanged(TListBuffer& orders, TListBuffer& trades, TListBuffer& contracts,
                             const CZqxTraderContract& entry) {
    // The entry's kept copy follows, so the next check does not take it for a caller's change.
    const ptrdiff_t place = contractsMark.Matches(contracts) ? ContractPlace(&entry) : -1;
    if (place >= 0) TakeStamp(&contractStamps[static_cast<size_t>(place)], entry);
    // A record without an exchange finds its instrument on whichever exchange lists it.
    char exchange[sizeof(entry.ExchangeID)];
    // Local copies give KeyText NUL-terminated texts.
    char instrument[sizeof(entry.InstrumentID)];
    CopyField(exchange, entry.ExchangeID);
    CopyField(instrument, entry.InstrumentID);
    char none[sizeof(entry.ExchangeID)] = {};
    const char* const exchanges[] = {exchange, none};
    // A stale index needs no marks: its rebuild makes every order dirty in any case.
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

// Turns an entry's address into its position in the list the stamps were taken from. With three
// contracts, first + 2 gives 2 and first + 3 gives -1. The result is also held to the number of
// stamps, so callers may index them with it.
ptrdiff_t BookIndex::ContractPlace(const CZqxTraderContract* entry) const {
    const CZqxTraderContract* first =
        reinterpret_cast<const CZqxTraderContract*>(contractsMark.items);
    if (first == nullptr) return -1;
    const ptrdiff_t at = entry - first;
    if (at < 0 || at >= contractsMark.count || static_cast<size_t>(at) >= contractStamps.size())
        return -1;
    return at;
}

// Records that a kept figure now rests on this entry's multiple and rates. The stamp is taken at
// the first use alone: retaking it later could hide a rate change that older figures have not
// followed yet.
void BookIndex::ContractUsed(const CZqxTraderContract* entry) {
    const ptrdiff_t at = ContractPlace(entry);
    if (at < 0) return;
    // What the figure is formed from now is what the next check holds the entry to.
    if (!contractUsed[static_cast<size_t>(at)])
        TakeStamp(&contractStamps[static_cast<size_t>(at)], *entry);
    contractUsed[static_cast<size_t>(at)] = 1;
}

// Every entry's key (which entry a look-up finds), and the multiple and rates of the entries
// kept figures were formed from; the others' rates are read afresh whenever they are used.
void BookIndex::CheckContracts(TListBuffer& contracts, TListBuffer& orders, TListBuffer& trades) {
    const CZqxTraderContract* items =
        reinterpret_cast<const CZqxTraderContract*>(contracts.GetPtr());
    const size_t count = static_cast<size_t>(contracts.GetNum());
    // All three sizes must agree before stamps and used flags may be read by position.
    bool keys = contractsMark.Matches(contracts) && contractStamps.size() == count &&
                contractUsed.size() == count;
    // The proof bit does not suffice alone: a list that no longer matches its mark is examined
    // even within a pass.
    if (keys && (proved & kContractsProved)) return;
    for (size_t i = 0; keys && i < count; ++i) {
        const ContractStamp& k = contractStamps[i];
        const CZqxTraderContract& c = items[i];
        keys = SameBytes(k.exchange, c.ExchangeID) && SameBytes(k.instrument, c.InstrumentID);
        // An entry no kept figure was formed from may change its rates freely; there is nothing to
        // recompute for it.
        if (keys && contractUsed[i] &&
            (k.multiple != c.VolumeMultiple ||
             std::memcmp(k.margin, c.MarginRate, sizeof(k.margin)) != 0 ||
             std::memcmp(&k.commission, &c.CommissionRate, sizeof(k.commission)) != 0)) {
            // Only this entry's figures: its orders and trades are recomputed (and its copy
            // taken again).
            RatesChanged(orders, trades, contracts, c);
        }
    }
    if (passDepth > 0) proved |= kContractsProved;
    // Reached with keys true when each look-up still finds the same entry; changed rates were
    // dealt with one by one above.
    if (keys) return;
    ContractsChanged();
    try {
        contractStamps.resize(count);
        // No entry counts as used until ContractUsed reports it again.
        contractUsed.assign(count, 0);
    } catch (const std::bad_alloc&) {
        contractsMark = ListMark();  // checked afresh, and found changed, every time
        contractStamps.clear();
        contractUsed.clear();
        return;
    }
    for (size_t i = 0; i < count; ++i)
        TakeStamp(&contractStamps[i], items[i]);
    contractsMark.Take(contracts);
}

// Finds the run of details that belongs to one position, by exchange, instrument and direction.
// Sync comes before RunOf because the index must first agree with the chain that starts at head.
// False, also given without an index, tells the caller to do without the run.
bool DetailRunOf(BookIndex* index, CZqxPositionDetailEx* head, const CZqxPositionEx& position,
                 DetailIndex::Run** run) {
    *run = nullptr;
    return index != nullptr && index->Details().Sync(head) &&
           index->Details().RunOf(position.ExchangeID, position.InstrumentID, position.Direction,
                                  run);
}

// Vectors mostly enter with their capacity, so room reserved ahead counts as used; the quote slots
// enter with their number.
size_t BookIndex::MemoryBytes() const {
    return ordersByID.MemoryBytes() + ordersByContract.MemoryBytes() + orderFlags.capacity() +
           orderStamps.capacity() * sizeof(OrderStamp) +
           tradeStamps.capacity() * sizeof(TradeStamp) +
           contractStamps.capacity() * sizeof(ContractStamp) + contractUsed.capacity() +
           quoteSlots.size() * sizeof(QuoteSlot) +
           (dirtyOrders.capacity() + quotedOrders.capacity()) * sizeof(int32_t) +
           frozenCash.MemoryBytes() + tradesByOrder.MemoryBytes() + tradesByContract.MemoryBytes() +
           tradesByKey.MemoryBytes() + tradeDirty.capacity() +
           dirtyTrades.capacity() * sizeof(int32_t) + commission.MemoryBytes() +
           details.MemoryBytes();
}

}  // namespace zqx
