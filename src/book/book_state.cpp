// The book's parts of the trader's side record.
#include "book/book_state.h"

#include "book/book_index.h"
#include "book/orders_ini_view.h"

namespace zqx {

void DropBookState(const CRavuZaduve* trader) {
    TraderSide* side = FindTraderSide(trader);
    if (side == nullptr) return;
    delete side->index;
    delete side->ordersIni;
    side->index = nullptr;
    side->ordersIni = nullptr;
}

}  // namespace zqx
