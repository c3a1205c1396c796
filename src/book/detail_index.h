// The position-detail chain kept as runs, so that a trade does not walk, sort and sum the whole
// chain. In the sorted chain the details of one exchange, instrument and direction follow each
// other (a run); the index holds each run's nodes in chain order, with what the trade's walks
// read of them, and knows the chain's tail. So an append finds the tail at once, the one new
// detail of an opening trade goes into its run where the sort would put it, and a close, a
// position's margin and its cost look at their run alone.
//
// It follows the chain through the book's operations (append, sort, clear, close). Callers may
// relink the chain or write its nodes themselves, so every Sync walks the chain against the runs:
// values that differ are read again, and a node out of its place, of another run or an open date
// or trade number other than the one it was placed by, makes the index be built afresh.
// Callers hold queryLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ZqxRecords.h"
#include "foundation/book_codes.h"

namespace zqx {

class DetailIndex {
public:
    // What the walks read of a node, beside it.
    struct Kept {
        int64_t tradeNumber;  // the sort's last key, read once
        double byDate;
        double byTrade;
        double margin;
        int32_t openDate;
        int32_t volume;
        char hedge;
        char tradeID[24];  // what tradeNumber was read from
    };
    struct Run {
        std::vector<CZqxPositionDetailEx*> nodes;
        std::vector<Kept> kept;
    };

    // The chain changed as a whole: rebuilt at the next use.
    void Moved() { ready = false; }
    // Within a notice's run a proved chain stays proved until a callback (BookIndex::PassBegins).
    void EnterPass() { ++passDepth; }
    void LeavePass() {
        if (--passDepth == 0) proved = false;
    }
    void Unprove() { proved = false; }
    // Brings the index up to the chain at head; false when it cannot serve (no memory).
    bool Sync(CZqxPositionDetailEx* head);
    // The last node, or NULL for an empty chain (after Sync).
    CZqxPositionDetailEx* Tail() const { return tail; }
    // After node was linked at the tail.
    void Appended(CZqxPositionDetailEx* node);
    // After node was linked after last, the chain's end as found by a walk (NULL: the chain was
    // empty): followed when that is the tail the index knows, else the index starts afresh.
    void AppendedAfter(CZqxPositionDetailEx* last, CZqxPositionDetailEx* node);
    // Sorts the chain as SortChain would, when at most its last node is out of order: true when
    // done here (head relinked), false when the caller sorts the whole chain.
    bool SortAppended(CZqxPositionDetailEx*& head);
    // After the caller sorted the chain whole.
    void SortedWhole(CZqxPositionDetailEx* head);
    // The run of one exchange, instrument and direction (*run NULL when there is none); false
    // when the chain is not known to be sorted (the caller walks it all).
    bool RunOf(const char (&exchange)[12], const char (&instrument)[32], char direction, Run** run);
    // The node at `at` of run changed its volume, margin or close profits.
    void NodeChanged(Run* run, size_t at);
    // Over run, in chain order: the margins of the details of that hedge flag whose open date
    // fits positionDate (0 any, 1 before today, 2 today), added to *sum as the walk adds them.
    void AddMargins(const Run& run, char hedge, int8_t positionDate, int32_t tradeDate,
                    double* sum);
    // The sums of the close profits over the chain, in chain order; false when the chain is
    // not known to be sorted.
    bool ProfitSums(double* byDate, double* byTrade) const;
    size_t MemoryBytes() const;

private:
    struct RunKey {
        std::string exchange;
        std::string instrument;
        char direction;
        bool operator<(const RunKey& o) const;
    };
    static RunKey KeyOf(const CZqxPositionDetailEx& d);
    static Kept KeptOf(const CZqxPositionDetailEx& d, int64_t tradeNumber);
    void Build(CZqxPositionDetailEx* head);
    void AddToRun(CZqxPositionDetailEx* node, int64_t tradeNumber);
    bool Verify(CZqxPositionDetailEx* head);

    bool ready = false;
    bool sorted = false;  // the chain is the runs one after the other (and `extra`)
    CZqxPositionDetailEx* knownHead = nullptr;
    CZqxPositionDetailEx* tail = nullptr;
    CZqxPositionDetailEx* extra = nullptr;  // appended last, not yet in its place
    size_t count = 0;
    int32_t passDepth = 0;
    bool proved = false;
    std::map<RunKey, Run> runs;
};

// Whether a detail opened today (or before) belongs to a position record of positionDate: the
// whole position takes both, the other records their own part.
inline bool FitsPositionDate(int8_t positionDate, bool openedToday) {
    return positionDate == kWholePosition || (positionDate == kBeforeToday && !openedToday) ||
           (positionDate == kOpenedToday && openedToday);
}

// The leading decimal integer of a trade number; exchanges may pad it with leading spaces.
int64_t TradeNumber(const char (&tradeID)[24]);
// The detail chain's order: exchange, instrument, direction, open date, trade number.
int CompareDetailKeys(const CZqxPositionDetailEx& a, int64_t aNumber, const CZqxPositionDetailEx& b,
                      int64_t bNumber);

}  // namespace zqx
