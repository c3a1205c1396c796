// Keys are stored as whole OrderID fields, zero-filled after the text, and compared up to the
// NUL (a record from a file may lack it).
#include "orders/pending_gone.h"

#include "foundation/field_text.h"
#include "foundation/trader_side.h"

namespace {

typedef char OrderKey[sizeof(CZqxOrder::OrderID)];

}  // namespace

namespace zqx {

TListBuffer* GonePendingOf(const CRavuZaduve* trader) {
    TraderSide* side = FindTraderSide(trader);
    return side != nullptr ? &side->pendingGone : nullptr;
}

bool IsGonePending(TListBuffer* gone, const char* orderID) {
    if (gone == nullptr) return false;
    const OrderKey* keys = reinterpret_cast<const OrderKey*>(gone->GetPtr());
    for (int32_t i = 0; i < gone->GetNum(); ++i)
        if (CompareField(keys[i], orderID, sizeof(OrderKey)) == 0) return true;
    return false;
}

bool RememberGonePending(TListBuffer* gone, const CZqxOrder& order) {
    if (gone == nullptr) return false;
    if (IsGonePending(gone, order.OrderID)) return true;
    OrderKey key;
    CopyField(key, order.OrderID);
    const int32_t before = gone->GetNum();
    return gone->AddItem(key, 1) > before;
}

}  // namespace zqx
