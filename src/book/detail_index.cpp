// The detail chain's runs; see detail_index.h.
#include "book/detail_index.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "book/kept_sum.h"
#include "foundation/decimal_text.h"
#include "foundation/field_text.h"

namespace zqx {

namespace {

template <typename T>
int CompareValues(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Bounded by FieldLength, since a field may fill its whole array and have no terminator.
template <size_t N>
std::string FieldString(const char (&field)[N]) {
    return std::string(field, FieldLength(field, N));
}

}  // namespace

// The copy has one byte more than the field, so an ID that uses all 24 characters still ends in a
// terminator before it is parsed. Leading spaces are stepped over: for "  120" the parse starts at
// the "1".
int64_t TradeNumber(const char (&tradeID)[24]) {
    char text[sizeof(tradeID) + 1];
    const size_t len = FieldLength(tradeID, sizeof(tradeID));
    std::memcpy(text, tradeID, len);
    text[len] = '\0';
    const char* p = text;
    while (*p == ' ')
        ++p;
    return ParseLeadingInt64(p);
}

// Trade IDs count by their number, so 9 comes before 10 although "10" is the smaller text. Two
// details whose numbers are equal compare as 0, and their existing chain order then decides.
int CompareDetailKeys(const CZqxPositionDetailEx& a, int64_t aNumber, const CZqxPositionDetailEx& b,
                      int64_t bNumber) {
    if (int c = CompareField(a.ExchangeID, b.ExchangeID)) return c;
    if (int c = CompareField(a.InstrumentID, b.InstrumentID)) return c;
    if (int c = CompareValues<unsigned char>(a.Direction, b.Direction)) return c;
    if (int c = CompareValues(a.OpenDate, b.OpenDate)) return c;
    return CompareValues(aNumber, bNumber);
}

// As CompareField: bytes as unsigned, a prefix first (std::string compares so).
bool DetailIndex::RunKey::operator<(const RunKey& o) const {
    // Must agree with the first three steps of CompareDetailKeys: walking the map run by run is
    // taken to be walking the sorted chain.
    if (int c = exchange.compare(o.exchange)) return c < 0;
    if (int c = instrument.compare(o.instrument)) return c < 0;
    return static_cast<unsigned char>(direction) < static_cast<unsigned char>(o.direction);
}

DetailIndex::RunKey DetailIndex::KeyOf(const CZqxPositionDetailEx& d) {
    return RunKey{FieldString(d.ExchangeID), FieldString(d.InstrumentID), d.Direction};
}

// The number is passed in so that a refresh need not parse the ID again. The ID is kept as the
// whole raw array, which lets Verify compare it byte for byte.
DetailIndex::Kept DetailIndex::KeptOf(const CZqxPositionDetailEx& d, int64_t number) {
    Kept k{number,
           d.CloseProfitByDate,
           d.CloseProfitByTrade,
           d.Margin,
           d.OpenDate,
           d.Volume,
           d.HedgeFlag,
           {}};
    std::memcpy(k.tradeID, d.TradeID, sizeof(k.tradeID));
    return k;
}

namespace {

// Compares in place, without building a string for each node of the chain.
template <size_t N>
bool KeyIs(const std::string& key, const char (&field)[N]) {
    const size_t len = FieldLength(field, N);
    return key.size() == len && std::memcmp(key.data(), field, len) == 0;
}

}  // namespace

// The chain node by node against the runs, in chain order. Values a caller wrote are taken
// again; anything that moves a node's place fails the proof.
bool DetailIndex::Verify(CZqxPositionDetailEx* head) {
    if (!sorted) return false;  // nothing kept to prove: built afresh (which finds the tail)
    CZqxPositionDetailEx* d = head;
    CZqxPositionDetailEx* last = nullptr;
    for (auto& entry : runs) {
        const RunKey& key = entry.first;
        Run& run = entry.second;
        for (size_t k = 0; k < run.nodes.size(); ++k) {
            // d is reached through the chain itself; the kept pointer is only compared, not
            // followed, so a node that has left the chain is not read here.
            if (d == nullptr || d != run.nodes[k]) return false;
            Kept& kept = run.kept[k];
            if (d->Direction != key.direction || !KeyIs(key.exchange, d->ExchangeID) ||
                !KeyIs(key.instrument, d->InstrumentID) || d->OpenDate != kept.openDate ||
                std::memcmp(d->TradeID, kept.tradeID, sizeof(kept.tradeID)) != 0)
                return false;
            // These values do not affect the order, so a change is absorbed instead of failing the
            // proof. The kept number still holds because the ID was just found unchanged.
            if (d->Volume != kept.volume || d->HedgeFlag != kept.hedge ||
                !SameBits(d->Margin, kept.margin) || !SameBits(d->CloseProfitByDate, kept.byDate) ||
                !SameBits(d->CloseProfitByTrade, kept.byTrade))
                kept = KeptOf(*d, kept.tradeNumber);
            last = d;
            d = d->Next;
        }
    }
    // A waiting node belongs to no run; it has to come directly after the last run's nodes.
    if (extra != nullptr) {
        if (d != extra) return false;
        last = d;
        d = d->Next;
    }
    // The chain must end exactly where the runs do. An empty chain passes too, with last and tail
    // both null.
    return d == nullptr && last == tail;
}

// Appends node to its run, which is the last run or a new one after it.
void DetailIndex::AddToRun(CZqxPositionDetailEx* node, int64_t number) {
    Run& run = runs[KeyOf(*node)];
    // The two vectors run in parallel, index by index. If the second push throws, they differ in
    // length, and the callers' handlers leave the index not ready so that the pair is not used.
    run.nodes.push_back(node);
    run.kept.push_back(KeptOf(*node, number));
}

// With trade numbers 3, 5, 4 in one run, the 4 is the last node and becomes extra. With 5, 3, 4
// the 3 is out of order in the middle, so the runs are given up.
void DetailIndex::Build(CZqxPositionDetailEx* head) {
    runs.clear();
    sorted = true;
    extra = nullptr;
    tail = nullptr;
    count = 0;
    const CZqxPositionDetailEx* last = nullptr;
    int64_t lastNumber = 0;
    for (CZqxPositionDetailEx* d = head; d != nullptr; d = d->Next) {
        ++count;
        tail = d;
        // The walk goes on after the runs are dropped, because count and tail are needed for later
        // appends.
        if (!sorted) continue;
        const int64_t number = TradeNumber(d->TradeID);
        if (last != nullptr && CompareDetailKeys(*last, lastNumber, *d, number) > 0) {
            // Out of order: the last node alone may wait for its place.
            if (d->Next == nullptr) {
                extra = d;
            } else {
                sorted = false;
                runs.clear();
            }
            continue;
        }
        AddToRun(d, number);
        last = d;
        lastNumber = number;
    }
    knownHead = head;
}

// True means the index is in step with the chain, not that the chain is sorted; SortAppended,
// RunOf and ProfitSums check sorted for themselves.
bool DetailIndex::Sync(CZqxPositionDetailEx* head) {
    if (ready && head == knownHead && (proved || Verify(head))) {
        // Within a pass one proof serves the following calls; outside a pass it serves this call
        // only, and the next one walks the chain again.
        proved = passDepth > 0;
        return true;
    }
    // Cleared before building, so a failed allocation leaves an index that the other methods
    // refuse to use.
    ready = false;
    proved = false;
    try {
        Build(head);
    } catch (const std::bad_alloc&) {
        runs.clear();
        return false;
    }
    ready = true;
    proved = passDepth > 0;
    return true;
}

void DetailIndex::Appended(CZqxPositionDetailEx* node) {
    if (!ready) return;
    CZqxPositionDetailEx* before = tail;
    ++count;
    tail = node;
    if (count == 1) knownHead = node;
    if (!sorted) return;
    if (extra != nullptr) {
        // Two out of place: the caller's sort puts the chain in order, and it is read again.
        sorted = false;
        extra = nullptr;
        runs.clear();
        return;
    }
    const int64_t number = TradeNumber(node->TradeID);
    try {
        if (before == nullptr) {
            AddToRun(node, number);
            return;
        }
        // With no extra waiting, the old tail is the last node of the last run, so its number can
        // be read from there without parsing.
        const Run& last = std::prev(runs.end())->second;
        if (CompareDetailKeys(*before, last.kept.back().tradeNumber, *node, number) <= 0)
            AddToRun(node, number);
        else
            extra = node;
    } catch (const std::bad_alloc&) {
        ready = false;
    }
}

void DetailIndex::AppendedAfter(CZqxPositionDetailEx* last, CZqxPositionDetailEx* node) {
    proved = false;  // what came before the append is proved at the next use
    // last must be the tail known here, or null for an empty chain. Anything else means the chain
    // changed unnoticed, and the next Sync builds again.
    if (!ready || last != tail || (last == nullptr && count != 0)) {
        ready = false;
        return;
    }
    Appended(node);
}

// False tells the caller to sort the whole chain. The chain's links are touched only after every
// allocation has succeeded, so on false the chain is as it was.
bool DetailIndex::SortAppended(CZqxPositionDetailEx*& head) {
    if (!ready || head != knownHead || !sorted) return false;
    if (extra == nullptr) return true;  // in order: a stable sort leaves it as it is
    CZqxPositionDetailEx* node = extra;
    const int64_t number = TradeNumber(node->TradeID);
    std::map<RunKey, Run>::iterator it;
    size_t at = 0;
    try {
        it = runs.try_emplace(KeyOf(*node)).first;
        Run& run = it->second;
        // The stable sort puts it after every node of its run that does not sort after it.
        size_t lo = 0, hi = run.nodes.size();
        // For a waiting 5 and a run of 3, 5, 5, 8 the search ends at index 3: after both equal
        // numbers and before the 8.
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (CompareDetailKeys(*node, number, *run.nodes[mid], run.kept[mid].tradeNumber) < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        at = lo;
        run.nodes.insert(run.nodes.begin() + static_cast<std::ptrdiff_t>(at), node);
        run.kept.insert(run.kept.begin() + static_cast<std::ptrdiff_t>(at), KeptOf(*node, number));
    } catch (const std::bad_alloc&) {
        ready = false;
        return false;
    }
    Run& run = it->second;
    // Its neighbours in the sorted chain: within the run, else the runs beside it.
    CZqxPositionDetailEx* previous = nullptr;
    if (at > 0) {
        previous = run.nodes[at - 1];
    } else {
        for (auto p = it; p != runs.begin();) {
            --p;
            if (!p->second.nodes.empty()) {
                previous = p->second.nodes.back();
                break;
            }
        }
    }
    CZqxPositionDetailEx* following = nullptr;
    if (at + 1 < run.nodes.size()) {
        following = run.nodes[at + 1];
    } else {
        for (auto n = std::next(it); n != runs.end(); ++n) {
            if (!n->second.nodes.empty()) {
                following = n->second.nodes.front();
                break;
            }
        }
    }
    // The node was the tail; the node before it in the chain (the last of the last run) ends
    // the chain now.
    CZqxPositionDetailEx* newTail = nullptr;
    for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
        const std::vector<CZqxPositionDetailEx*>& nodes = r->second.nodes;
        // node may already stand last in its run, so it is skipped in the search for the node that
        // preceded it in the old chain.
        for (auto n = nodes.rbegin(); n != nodes.rend() && newTail == nullptr; ++n)
            if (*n != node) newTail = *n;
        if (newTail != nullptr) break;
    }
    // Cut before node is linked: if newTail is also previous, the link to node set below must be
    // the one that stays.
    if (newTail != nullptr) newTail->Next = nullptr;
    node->Next = following;
    if (previous != nullptr)
        previous->Next = node;
    else
        head = node;
    knownHead = head;
    tail = newTail != nullptr ? newTail : node;
    extra = nullptr;
    return true;
}

void DetailIndex::SortedWhole(CZqxPositionDetailEx* head) {
    // Forces a rebuild even when head is unchanged and an earlier proof still stands, since the
    // sort may have relinked any node behind it.
    ready = false;
    Sync(head);
}

bool DetailIndex::RunOf(const char (&exchange)[12], const char (&instrument)[32], char direction,
                        Run** run) {
    // A waiting extra might belong to the requested run and would be missed, so the caller has to
    // walk the chain instead. True with a null run is a real answer: no detail has this contract
    // and side.
    if (!ready || !sorted || extra != nullptr) return false;
    try {
        const auto it =
            runs.find(RunKey{FieldString(exchange), FieldString(instrument), direction});
        *run = it == runs.end() ? nullptr : &it->second;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// For a caller that changed a node's volume, margin or profits but not its ID, so the number is
// carried over.
void DetailIndex::NodeChanged(Run* run, size_t at) {
    run->kept[at] = KeptOf(*run->nodes[at], run->kept[at].tradeNumber);
}

// Adds to what *sum already holds; the caller sets the starting value.
void DetailIndex::AddMargins(const Run& run, char hedge, int8_t positionDate, int32_t tradeDate,
                             double* sum) {
    for (const Kept& k : run.kept) {
        if (k.hedge != hedge) continue;
        if (FitsPositionDate(positionDate, k.openDate == tradeDate)) *sum += k.margin;
    }
}

// From 0 in chain order, as the walk adds them.
bool DetailIndex::ProfitSums(double* byDate, double* byTrade) const {
    if (!ready || !sorted) return false;
    // The order of adding matters in doubles: 1e16 + 1 - 1e16 gives 0, while 1e16 - 1e16 + 1 gives
    // 1.
    double date = 0, trade = 0;
    for (const auto& entry : runs) {
        for (const Kept& k : entry.second.kept) {
            date += k.byDate;
            trade += k.byTrade;
        }
    }
    // The waiting node is the chain's tail, so adding it last keeps chain order. It has no kept
    // copy and is read directly.
    if (extra != nullptr) {
        date += extra->CloseProfitByDate;
        trade += extra->CloseProfitByTrade;
    }
    *byDate = date;
    *byTrade = trade;
    return true;
}

// Counts vector capacity, not size, so reserved but unused room is included.
size_t DetailIndex::MemoryBytes() const {
    size_t bytes = 0;
    for (const auto& entry : runs)
        bytes += entry.second.nodes.capacity() * sizeof(CZqxPositionDetailEx*) +
                 entry.second.kept.capacity() * sizeof(Kept) + sizeof(entry) + 32;
    return bytes;
}

}  // namespace zqx
