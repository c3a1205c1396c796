// Orderings of the book and the contract look-up. Lists sort in place (a no-op while still
// marked sorted); chains sort an array of their node pointers and are relinked in that order.
#include <algorithm>
#include <cstring>
#include <new>

#include "CRavuZaduve.h"
#include "book/book_index.h"
#include "book/book_state.h"
#include "book/funds_common.h"
#include "foundation/field_text.h"

namespace {

template <typename T>
int CompareValues(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

using zqx::TradeNumber;

int CompareOrders(const void* left, const void* right) {
    const CZqxOrder* a = static_cast<const CZqxOrder*>(left);
    const CZqxOrder* b = static_cast<const CZqxOrder*>(right);
    if (a->BatchID != 0 && b->BatchID != 0 && a->BatchID != b->BatchID)
        return CompareValues(a->BatchID, b->BatchID);
    return zqx::CompareField(a->OrderID, b->OrderID);
}

int CompareTrades(const void* left, const void* right) {
    const CZqxTrade* a = static_cast<const CZqxTrade*>(left);
    const CZqxTrade* b = static_cast<const CZqxTrade*>(right);
    if (zqx::CompareField(a->ExchangeID, b->ExchangeID) == 0)
        return CompareValues(TradeNumber(a->TradeID), TradeNumber(b->TradeID));
    if (int c = CompareValues(a->OrderingNumber, b->OrderingNumber)) return c;
    return zqx::CompareField(a->OrderingText, b->OrderingText);
}

int CompareContracts(const void* left, const void* right) {
    const CZqxTraderContract* a = static_cast<const CZqxTraderContract*>(left);
    const CZqxTraderContract* b = static_cast<const CZqxTraderContract*>(right);
    if (int c = zqx::CompareField(a->ExchangeID, b->ExchangeID)) return c;
    return zqx::CompareField(a->InstrumentID, b->InstrumentID);
}

int ComparePositions(const CZqxPositionEx* a, const CZqxPositionEx* b) {
    if (int c = zqx::CompareField(a->ExchangeID, b->ExchangeID)) return c;
    if (int c = zqx::CompareField(a->InstrumentID, b->InstrumentID)) return c;
    if (int c = CompareValues<unsigned char>(a->Direction, b->Direction)) return c;
    return CompareValues<int8_t>(a->PositionDate, b->PositionDate);
}

int CompareDetails(const CZqxPositionDetailEx* a, const CZqxPositionDetailEx* b) {
    return zqx::CompareDetailKeys(*a, TradeNumber(a->TradeID), *b, TradeNumber(b->TradeID));
}

// Reorders the chain; false, with the chain as it was, when the pointer array cannot be had.
// Nodes with equal keys keep their chain order.
template <typename Node>
bool SortChain(Node*& head, int (*compare)(const Node*, const Node*)) {
    size_t count = 0;
    for (Node* node = head; node != nullptr; node = node->Next)
        ++count;
    if (count < 2) return true;
    Node** nodes = new (std::nothrow) Node*[count];
    if (nodes == nullptr) return false;
    size_t i = 0;
    for (Node* node = head; node != nullptr; node = node->Next)
        nodes[i++] = node;
    std::stable_sort(nodes, nodes + count,
                     [compare](const Node* a, const Node* b) { return compare(a, b) < 0; });
    for (i = 0; i + 1 < count; ++i)
        nodes[i]->Next = nodes[i + 1];
    nodes[count - 1]->Next = nullptr;
    head = nodes[0];
    delete[] nodes;
    return true;
}

// First index in [from, to) whose exchange differs from that of items[from]; the items are
// sorted by exchange first.
int32_t EndOfExchange(const CZqxTraderContract* items, int32_t from, int32_t to) {
    int32_t lo = from + 1;
    int32_t hi = to;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (zqx::CompareField(items[mid].ExchangeID, items[from].ExchangeID) == 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// Binary search for the instrument among [from, to), all of one exchange; -1 when absent.
int32_t FindInstrument(const CZqxTraderContract* items, int32_t from, int32_t to,
                       const char (&instrument)[32]) {
    int32_t lo = from;
    int32_t hi = to - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int c = zqx::CompareField(instrument, items[mid].InstrumentID);
        if (c == 0) return mid;
        if (c < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return -1;
}

}  // namespace

int CRavuZaduve::SortOrders() {
    CAutoLock lock(&queryLock);
    orders.sort(CompareOrders);
    // Records may have moved (equal keys too: the sort is not stable).
    if (zqx::BookIndex* kept = zqx::KeptIndex(this)) kept->OrdersMoved();
    return 1;
}

int CRavuZaduve::SortTrades() {
    CAutoLock lock(&queryLock);
    trades.sort(CompareTrades);
    if (zqx::BookIndex* kept = zqx::KeptIndex(this)) kept->TradesMoved();
    return 1;
}

int CRavuZaduve::SortContracts() {
    CAutoLock lock(&queryLock);
    contracts.sort(CompareContracts);
    if (zqx::BookIndex* kept = zqx::KeptIndex(this)) kept->ContractsChanged();
    return 1;
}

int CRavuZaduve::SortPositions() {
    CAutoLock lock(&queryLock);
    return SortChain(positions, ComparePositions) ? 1 : 0;
}

// An opening trade appends one detail and sorts: that one is put in its place, as the sort would.
int CRavuZaduve::SortPositionDetails() {
    CAutoLock lock(&queryLock);
    zqx::BookIndex* index = Index();
    const bool known = index != nullptr && index->Details().Sync(positionDetails);
    if (known && index->Details().SortAppended(positionDetails)) return 1;
    if (!SortChain(positionDetails, CompareDetails)) return 0;
    if (known) index->Details().SortedWhole(positionDetails);
    return 1;
}

// Without an exchange the sorted list is searched one exchange range at a time (each range
// sorted by instrument): a binary search per exchange, and the first exchange in order that
// lists the instrument wins.
CZqxTraderContract* CRavuZaduve::GetContract(const char* exchange, const char* instrument) {
    if (instrument == nullptr || instrument[0] == '\0') return nullptr;
    CZqxTraderContract key;
    std::memset(&key, 0, sizeof(key));
    if (exchange != nullptr) zqx::CopyFieldText(key.ExchangeID, exchange);
    zqx::CopyFieldText(key.InstrumentID, instrument);

    if (key.ExchangeID[0] != '\0') {
        const int32_t at = contracts.Search(&key, CompareContracts);
        return at < 0 ? nullptr : zqx::ListItems<CZqxTraderContract>(contracts) + at;
    }
    contracts.sort(CompareContracts);
    CZqxTraderContract* items = zqx::ListItems<CZqxTraderContract>(contracts);
    const int32_t count = contracts.GetNum();
    for (int32_t from = 0; from < count;) {
        const int32_t to = EndOfExchange(items, from, count);
        const int32_t at = FindInstrument(items, from, to, key.InstrumentID);
        if (at >= 0) return items + at;
        from = to;
    }
    return nullptr;
}
