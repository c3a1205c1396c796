// What the book keeps for a trader beside its lists: the look-up indexes with the kept shares of
// the funds figures, and the kept copy of orders.ini. It lives in a table beside the traders, not
// in the trader object, so the object's layout, which adapters are built against, stays as it is.
#pragma once

#include <string>
#include <vector>

class CRavuZaduve;

namespace zqx {

class BookIndex;
class OrdersIniView;

struct BookState {
    BookIndex* index = nullptr;
    OrdersIniView* ordersIni = nullptr;
    // The missing folders the user has been told of (ReportMissingFolder), once each.
    std::vector<std::string> missingFolders;
};

// After a file in folder could not be written: when folder does not exist, tells the user so
// on code 0, once per folder and trader (the library creates no folders; the host does).
// The caller holds the trader's queryLock.
void ReportMissingFolder(CRavuZaduve* trader, const std::string& folder);

// The trader's state; with make, created on first use. NULL when there is none (or, with make,
// when memory ran out). Callers hold the trader's queryLock, as for the lists themselves.
BookState* FindBookState(const CRavuZaduve* trader, bool make);

// Ends the trader's state; called by the trader's destructor.
void DropBookState(const CRavuZaduve* trader);

// The trader's index if one was made, without making one.
inline BookIndex* KeptIndex(const CRavuZaduve* trader) {
    BookState* state = FindBookState(trader, false);
    return state != nullptr ? state->index : nullptr;
}

}  // namespace zqx
