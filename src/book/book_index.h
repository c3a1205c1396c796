// What the book keeps beside its order and trade lists so that a notice costs the same in a
// book of 100 orders as in one of 100 000: look-ups by key (key_chains.h) and each record's
// contribution to the funds figures (kept_sum.h), recomputed only where something changed.
//
// The lists stay the one truth. Callers may change them in place without telling the book
// (writes through GetPtr, GetContract and the chain nodes, the lists' own Modify, Delete, sort
// and the like), so the index proves itself at every use: beside each record it keeps a stamp
// of what its groups and kept figures were formed from, and a use first compares every record
// with its stamp. A record whose figures' inputs differ is recomputed; one whose keys differ
// (or a list of another address or count) makes the index start afresh. The book's own
// operations tell the index what they changed, which only saves that comparison work.
// Callers hold queryLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "TListBuffer.h"
#include "ZqxRecords.h"
#include "book/detail_index.h"
#include "book/kept_sum.h"
#include "book/key_chains.h"

class CRavuZaduve;

namespace zqx {

class BookIndex {
public:
    BookIndex();

    // ---- Orders. Every use starts with SyncOrders; false means the index cannot serve (no
    // memory) and the caller walks the list itself.
    bool SyncOrders(TListBuffer& orders);
    // After one record was appended by the book.
    void OrderAppended(TListBuffer& orders);
    // After the book changed the record at `at` in place.
    void OrderChanged(TListBuffer& orders, int32_t at);
    // After the list was sorted, cleared or reloaded: rebuilt at the next use.
    void OrdersMoved() { ordersReady = false; }
    // The first order with that key, or -1.
    int32_t FindOrder(TListBuffer& orders, const char* orderID);
    // The orders of one exchange and instrument, in list order: first, then NextOrderOf.
    int32_t FirstOrderOf(TListBuffer& orders, const char* exchange, const char* instrument);
    int32_t NextOrderOf(int32_t at) const { return ordersByContract.Next(at); }
    // Cancelled orders that reached the exchange (all, or those of CFFEX only).
    int32_t CancelCount(bool cffexOnly) const { return cffexOnly ? cancelsCffex : cancels; }
    // Margin plus commission frozen by all orders, summed in list order; false when the index
    // could not serve (the caller sums by walking).
    bool FrozenCash(CRavuZaduve& trader, TListBuffer& orders, char marginPriceType, double* out);

    // ---- Trades, the same way.
    bool SyncTrades(TListBuffer& trades);
    void TradeAppended(TListBuffer& trades);
    void TradeChanged(TListBuffer& trades, int32_t at);
    void TradesMoved() { tradesReady = false; }
    // The trades of one order (by OrderID, as a field), in list order.
    int32_t FirstTradeOfOrder(TListBuffer& trades, const char (&orderID)[32]);
    int32_t NextTradeOfOrder(int32_t at) const { return tradesByOrder.Next(at); }
    // The trades of one exchange and instrument (texts), in list order.
    int32_t FirstTradeOf(TListBuffer& trades, const char* exchange, const char* instrument);
    int32_t NextTradeOf(int32_t at) const { return tradesByContract.Next(at); }
    // The first trade with that exchange and trade number, or -1.
    int32_t FindTrade(TListBuffer& trades, const CZqxTrade& key);
    bool Commission(CRavuZaduve& trader, TListBuffer& trades, double* out);

    // ---- Contracts: what depends on them is recomputed at the next sum.
    // The rates of entry changed: its orders and trades (and those that name no exchange).
    void RatesChanged(TListBuffer& orders, TListBuffer& trades, TListBuffer& contracts,
                      const CZqxTraderContract& entry);
    // Entries came, went or moved: every order and trade.
    void ContractsChanged() {
        allOrdersDirty = true;
        allTradesDirty = true;
    }
    // A figure was formed from this entry (a pointer into the contract list): its rates are
    // proved at every check from now on.
    void ContractUsed(const CZqxTraderContract* entry);
    // Compares the contract list with the kept copy of its keys, and of the multiples and rates
    // of the entries in use: an entry whose rates changed behind the book's back has its orders'
    // and trades' shares recomputed; keys that changed (entries that moved) all shares.
    void CheckContracts(TListBuffer& contracts, TListBuffer& orders, TListBuffer& trades);

    // ---- The position-detail chain.
    DetailIndex& Details() { return details; }

    // ---- A notice's run. Between its start and its end the callers' code runs only in the
    // callbacks it makes (queryLock is held), so what a use proved stays proved until the next
    // callback; outside a run every use proves again.
    void PassBegins();
    void PassEnds();
    // A callback ran (the host's or the adapter's code): the next use proves again.
    void CallerRan();

    size_t MemoryBytes() const;

private:
    // What an order's groups and kept figures were formed from.
    struct OrderStamp {
        char exchange[12];
        char instrument[32];
        char orderID[32];
        char flags[4];  // Direction, OffsetFlag, HedgeFlag, OrderStatus
        bool sysID;     // OrderSysID is not empty
        int32_t volumeTotal;
        int32_t volumeTraded;
        double limitPrice;
    };
    struct TradeStamp {
        char exchange[12];
        char instrument[32];
        char flags[3];  // Direction, OffsetFlag, HedgeFlag
        char tradeID[24];
        char orderID[32];
        int32_t volume;
        double price;
    };
    struct ContractStamp {
        char exchange[12];
        char instrument[32];
        int32_t multiple;
        CZqxMarginRate margin[3];
        CZqxCommissionRate commission;
    };
    enum class Proof { kSame, kFigures, kKeys };
    // A contract's quote as the last sum had it.
    struct QuoteSlot {
        std::string exchange;
        std::string instrument;
        CZqxQuote quote;
        bool known = false;
        bool moved = false;    // its basis differs from the sum before
        uint64_t askedIn = 0;  // the sum it was asked in
    };
    QuoteSlot* SumQuote(CRavuZaduve& trader, const CZqxOrder& order);
    static void TakeStamp(OrderStamp* stamp, const CZqxOrder& o);
    static Proof CheckStamp(const OrderStamp& stamp, const CZqxOrder& o);
    static void TakeStamp(TradeStamp* stamp, const CZqxTrade& t);
    static Proof CheckStamp(const TradeStamp& stamp, const CZqxTrade& t);
    static void TakeStamp(ContractStamp* stamp, const CZqxTraderContract& c);
    bool VerifyOrders(TListBuffer& orders);
    bool VerifyTrades(TListBuffer& trades);

    struct ListMark {
        const char* items = nullptr;
        int32_t count = -1;
        bool Matches(TListBuffer& list) const {
            return items == list.GetPtr() && count == list.GetNum();
        }
        void Take(TListBuffer& list) {
            items = list.GetPtr();
            count = list.GetNum();
        }
    };
    // Per order: how its kept figure and counts stand.
    enum : uint8_t {
        kDirty = 1,   // its figure is to be recomputed
        kQuoted = 2,  // its figure depends on the host's quote: recomputed when that moved
        kCancel = 4,
        kCancelCffex = 8,
        kFresh = 16,  // recomputed in this pass already
        kSeen = 32,   // met once in this pass's walk of the quoted orders
    };

    bool RebuildOrders(TListBuffer& orders);
    bool RebuildTrades(TListBuffer& trades);
    void CountCancel(int32_t at, const CZqxOrder& order, int sign);
    void MarkOrder(int32_t at);
    void MarkTrade(int32_t at);
    bool RecomputeOrder(CRavuZaduve& trader, TListBuffer& orders, int32_t at, bool* quoted);
    bool RecomputeOrders(CRavuZaduve& trader, TListBuffer& orders);
    // entry's place in the contract list as last checked, or -1 when it is no entry of it
    ptrdiff_t ContractPlace(const CZqxTraderContract* entry) const;

    // what this run proved (kProved... bits) and how deep the runs nest
    enum : uint8_t { kOrdersProved = 1, kTradesProved = 2, kContractsProved = 4 };
    uint8_t proved = 0;
    int32_t passDepth = 0;
    // orders
    bool ordersReady = false;
    ListMark ordersMark;
    KeyChains ordersByID;
    KeyChains ordersByContract;
    std::vector<uint8_t> orderFlags;
    std::vector<OrderStamp> orderStamps;
    std::vector<int32_t> dirtyOrders;
    std::vector<int32_t> quotedOrders;
    bool allOrdersDirty = true;
    char lastMarginPriceType = 0;
    KeptSum frozenCash;
    int32_t cancels = 0;
    int32_t cancelsCffex = 0;
    // trades
    bool tradesReady = false;
    ListMark tradesMark;
    KeyChains tradesByOrder;
    KeyChains tradesByContract;
    KeyChains tradesByKey;
    std::vector<uint8_t> tradeDirty;
    std::vector<TradeStamp> tradeStamps;
    std::vector<int32_t> dirtyTrades;
    bool allTradesDirty = true;
    KeptSum commission;
    // contracts
    ListMark contractsMark;
    std::vector<ContractStamp> contractStamps;
    std::vector<uint8_t> contractUsed;  // per entry: a kept figure was formed from it
    // quotes
    std::deque<QuoteSlot> quoteSlots;
    std::unordered_map<std::string, size_t> quoteSlotOf;
    std::string quoteName;  // SumQuote's look-up key, kept so that a look-up allocates nothing
    uint64_t sumNumber = 0;
    DetailIndex details;
};

// A notice's run of the trader's book (see BookIndex::PassBegins); index may be NULL.
class BookPass {
public:
    explicit BookPass(BookIndex* index) : index(index) {
        if (index != nullptr) index->PassBegins();
    }
    ~BookPass() {
        if (index != nullptr) index->PassEnds();
    }
    BookPass(const BookPass&) = delete;
    BookPass& operator=(const BookPass&) = delete;

private:
    BookIndex* index;
};

// After a callback into the host's or the adapter's code; index may be NULL.
inline void CallerRan(BookIndex* index) {
    if (index != nullptr) index->CallerRan();
}

// The run of the details of position's contract and side when the index serves (*run NULL when
// there are none): true; false when the caller walks the chain at head.
bool DetailRunOf(BookIndex* index, CZqxPositionDetailEx* head, const CZqxPositionEx& position,
                 DetailIndex::Run** run);

// The first order with that key: through the index when it serves, else by a walk.
int32_t FindOrderIndexed(BookIndex* index, TListBuffer& orders, const char* orderID);

}  // namespace zqx
