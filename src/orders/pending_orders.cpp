// The open-triggered pending orders in the book: the orders of status 'p' in the order list.
// Every operation holds queryLock for its whole run, so the list and its file never disagree
// with what another thread reads in between.
#include <cstdio>
#include <string>

#include "CRavuZaduve.h"
#include "foundation/callback_barrier.h"
#include "foundation/field_text.h"
#include "foundation/zqx_texts.h"
#include "orders/pending_file.h"
#include "orders/pending_gone.h"

namespace {

// A field as text, never reading past the field (a record from a file may lack its NUL).
template <size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(field, zqx::FieldLength(field, N));
}

// An order leaving the list: until a save succeeds the file still holds it, and the load must
// not bring it back.
void NoteGone(CRavuZaduve& trader, const CZqxOrder& order) {
    if (!zqx::RememberGonePending(zqx::GonePendingOf(&trader), order))
        zqx::Notify(trader, &CRavuZaduve::OnOutOfMemory);
}

}  // namespace

int CRavuZaduve::IsAnyPendingOrder() {
    CAutoLock lock(&queryLock);
    const CZqxOrder* items = zqx::Orders(orders);
    for (int32_t i = 0; i < orders.GetNum(); ++i)
        if (zqx::IsPendingOrder(items[i])) return 1;
    return 0;
}

unsigned CRavuZaduve::GetPendingOrderList(CZqxOrder* out, unsigned max) {
    CAutoLock lock(&queryLock);
    const CZqxOrder* items = zqx::Orders(orders);
    unsigned count = 0;
    for (int32_t i = 0; i < orders.GetNum(); ++i)
        if (zqx::IsPendingOrder(items[i])) ++count;
    if (count > max || out == nullptr) return count;
    unsigned copied = 0;
    for (int32_t i = 0; i < orders.GetNum(); ++i)
        if (zqx::IsPendingOrder(items[i])) out[copied++] = items[i];
    return count;
}

ZQX_ERRCODE CRavuZaduve::DeletePendingOrder(const char* orderID) {
    if (orderID == nullptr) return 13;
    CAutoLock lock(&queryLock);
    const CZqxOrder* items = zqx::Orders(orders);
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        if (zqx::IsPendingOrder(items[i]) && zqx::FieldEquals(items[i].OrderID, orderID)) {
            NoteGone(*this, items[i]);
            orders.Delete(i, 1);
            SavePendingOrder();
            return 0;
        }
    }
    return 13;
}

int CRavuZaduve::GetPendingTriggered(const char* exchange, CZqxOrder* out) try {
    // Without a place to hand it to, an order taken from the list would be lost.
    if (out == nullptr) return 0;
    CAutoLock lock(&queryLock);
    const CZqxOrder* items = zqx::Orders(orders);
    int32_t at = -1;
    for (int32_t i = 0; i < orders.GetNum() && at < 0; ++i) {
        if (!zqx::IsPendingOrder(items[i])) continue;
        if (exchange == nullptr || zqx::FieldEquals(items[i].ExchangeID, exchange)) at = i;
    }
    if (at < 0) return 0;
    *out = items[at];

    char text[1024];
    std::snprintf(text, sizeof(text), "7|%s|%s|%s|%.3f|%c|%c|%c|%i|%s",
                  exchange ? kZqxTextPendingFiredAutomatic : kZqxTextPendingFiredAfterLogin,
                  Text(out->OrderID).c_str(), Text(out->InstrumentID).c_str(), out->LimitPrice,
                  out->Direction, out->OffsetFlag, out->HedgeFlag, out->VolumeTotal,
                  Text(out->ExchangeID).c_str());
    Log(3008, text);

    NoteGone(*this, items[at]);
    orders.Delete(at, 1);
    SavePendingOrder();
    return 1;
} catch (...) {
    zqx::CallFailed(*this);
    return 0;
}

void CRavuZaduve::LogPendings() try {
    CAutoLock lock(&queryLock);
    const CZqxOrder* items = zqx::Orders(orders);
    char text[1024];
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        const CZqxOrder& o = items[i];
        if (!zqx::IsPendingOrder(o)) continue;
        std::snprintf(text, sizeof(text), "%s|%.3f|%c|%c|%i|%s", Text(o.InstrumentID).c_str(),
                      o.LimitPrice, o.Direction, o.OffsetFlag, o.VolumeTotal,
                      Text(o.ExchangeID).c_str());
        Log(3005, text);
    }
    Log(3005, "");
} catch (...) {
    zqx::CallFailed(*this);
}
