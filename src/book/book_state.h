// What the book keeps for a trader beside its lists: the look-up indexes with the kept shares of
// the funds figures, and the kept copy of orders.ini. Both live in the trader's side record
// (foundation/trader_side.h), not in the trader object, so the object's layout, which adapters
// are built against, stays as it is.
#pragma once

#include <string>
#include <utility>

#include "book/book_index.h"
#include "foundation/callback_barrier.h"
#include "foundation/trader_side.h"

namespace zqx {

// After a file in folder could not be written: when folder does not exist, tells the user so
// on code 0, once per folder and trader (the library creates no folders; the host does).
// The caller holds the trader's queryLock.
void ReportMissingFolder(CRavuZaduve* trader, const std::string& folder);

// Ends the book's parts of the trader's side record; called by the trader's destructor before
// the record itself goes.
void DropBookState(const CRavuZaduve* trader);

// The trader's index if one was made, without making one. Callers hold the trader's queryLock,
// as for the lists themselves.
inline BookIndex* KeptIndex(const CRavuZaduve* trader) {
    TraderSide* side = FindTraderSide(trader);
    return side != nullptr ? side->index : nullptr;
}

// Calls one of the trader's book notices through the barrier (Notify); the callers' code ran
// there, so the index proves itself again at its next use. Callers hold queryLock.
template <typename... Params, typename... Args>
void NotifyCaller(CRavuZaduve& trader, void (CRavuZaduve::*notice)(Params...), Args&&... args) {
    Notify(trader, notice, std::forward<Args>(args)...);
    CallerRan(KeptIndex(&trader));
}

}  // namespace zqx
