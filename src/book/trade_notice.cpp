// The trade notice: stores the fill, refreshes its order's average price, and updates positions,
// details and funds, whether or not the trade itself could be stored.
#include "CRavuZaduve.h"
#include "book/book_index.h"
#include "book/book_state.h"
#include "foundation/field_text.h"
#include "foundation/zqx_texts.h"

void CRavuZaduve::TradeNotice(CZqxContract* contract, CZqxTrade* trade) {
    if (trade == nullptr) return;
    CAutoLock lock(&queryLock);
    zqx::BookPass pass(Index());
    if (AddTrade(trade)) {
        zqx::NotifyCaller(*this, &CRavuZaduve::OnTradesChanged);
        // A terminated copy of the key: an adapter's field may fill its array.
        char orderID[sizeof(trade->OrderID)];
        zqx::CopyFieldText(orderID, trade->OrderID);
        CalcOrderTradePrice(orderID);
    } else {
        zqx::NotifyCaller(*this, &CRavuZaduve::OnOutOfMemory);
        Log(0, kZqxTextTradeNotStoredNoMemory);
    }
    UpdatePositionOnOrderDeal(contract, trade);
    UpdateTradeAccount();
}
