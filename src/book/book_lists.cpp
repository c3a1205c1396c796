// The book's lists: orders, trades and contracts by value, the exchange accounts and the
// account summary, with their look-ups and copy-outs. Records handed in are copied in; records
// handed out are copies.
#include <cstring>
#include <new>

#include "CRavuZaduve.h"
#include "book/book_index.h"
#include "book/book_state.h"
#include "book/funds_common.h"
#include "foundation/field_text.h"

namespace {

// Appends one record; false when the list could not grow (it is unchanged then).
bool Append(TListBuffer& list, const void* record) {
    const int32_t before = list.GetNum();
    return list.AddItem(record, 1) > before;
}

// Copies every record when capacity allows; returns the number held either way.
template <typename T>
unsigned CopyOut(TListBuffer& list, void* out, unsigned capacity) {
    const int32_t held = list.GetNum();
    const unsigned count = held > 0 ? static_cast<unsigned>(held) : 0;
    if (count == 0 || count > capacity || out == nullptr) return count;
    std::memcpy(out, list.GetPtr(), static_cast<size_t>(count) * sizeof(T));
    return count;
}

}  // namespace

zqx::BookIndex* CRavuZaduve::Index() {
    zqx::TraderSide* side = Side();
    if (side == nullptr) return nullptr;
    if (side->index == nullptr) side->index = new (std::nothrow) zqx::BookIndex();
    return side->index;
}

void CRavuZaduve::BookListsChanged() {
    CAutoLock lock(&queryLock);
    zqx::BookIndex* kept = zqx::KeptIndex(this);
    if (kept == nullptr) return;
    kept->OrdersMoved();
    kept->TradesMoved();
    kept->ContractsChanged();
    kept->Details().Moved();
}

int32_t zqx::FindOrderIndexed(BookIndex* index, TListBuffer& orders, const char* orderID) {
    if (orderID == nullptr) return -1;
    if (index != nullptr && index->SyncOrders(orders)) return index->FindOrder(orders, orderID);
    return FindOrder(orders, orderID);
}

void CRavuZaduve::ClearOrder() {
    CAutoLock lock(&queryLock);
    orders.Clear();
    if (zqx::BookIndex* kept = zqx::KeptIndex(this)) kept->OrdersMoved();
}

void CRavuZaduve::ClearTrade() {
    CAutoLock lock(&queryLock);
    trades.Clear();
    if (zqx::BookIndex* kept = zqx::KeptIndex(this)) kept->TradesMoved();
}

// 0 when the list could not grow: a lost contract must not be reported as stored.
int CRavuZaduve::AddContract(CZqxTraderContract* contract) {
    if (contract == nullptr) return 0;
    CAutoLock lock(&queryLock);
    if (zqx::BookIndex* kept = zqx::KeptIndex(this)) kept->ContractsChanged();
    return Append(contracts, contract) ? 1 : 0;
}

// Copies CZqxTraderContract records (the book's entries), so the caller's array must have room
// for that many of those, not of CZqxContract.
unsigned CRavuZaduve::GetContractList(CZqxContract* out, unsigned capacity) {
    return CopyOut<CZqxTraderContract>(contracts, out, capacity);
}

bool CRavuZaduve::AddOrder(const CZqxOrder* order) {
    if (order == nullptr) return false;
    CAutoLock lock(&queryLock);
    if (!Append(orders, order)) return false;
    // The new record's stamp joins the others; those are proved at the next use, so a list
    // loaded record by record costs one proof, not one per record.
    if (zqx::BookIndex* index = Index()) index->OrderAppended(orders);
    return true;
}

// false only when a new order could not be appended.
bool CRavuZaduve::ModifyOrder(const CZqxOrder* order) {
    if (order == nullptr) return false;
    CAutoLock lock(&queryLock);
    // The key as a terminated text: an adapter's field may fill its array.
    char orderID[sizeof(order->OrderID)];
    zqx::CopyFieldText(orderID, order->OrderID);
    const int32_t at = zqx::FindOrderIndexed(Index(), orders, orderID);
    if (at < 0) return AddOrder(order);
    // Through Modify, so the list no longer counts as sorted: BatchID may have changed.
    CZqxOrder merged = zqx::ListItems<CZqxOrder>(orders)[at];
    merged.MergeFrom(*order);
    orders.Modify(at, &merged);
    if (zqx::BookIndex* kept = zqx::KeptIndex(this)) kept->OrderChanged(orders, at);
    return true;
}

int CRavuZaduve::AddTrade(CZqxTrade* trade) {
    if (trade == nullptr) return 0;
    CAutoLock lock(&queryLock);
    if (!Append(trades, trade)) return 0;
    if (zqx::BookIndex* index = Index()) index->TradeAppended(trades);
    return 1;
}

// 0 only when a new trade could not be appended.
int CRavuZaduve::ModifyTrade(CZqxTrade* trade) {
    if (trade == nullptr) return 0;
    CAutoLock lock(&queryLock);
    CZqxTrade* items = zqx::ListItems<CZqxTrade>(trades);
    int32_t at = -1;
    zqx::BookIndex* index = Index();
    if (index != nullptr && index->SyncTrades(trades)) {
        at = index->FindTrade(trades, *trade);
    } else {
        for (int32_t i = 0; i < trades.GetNum() && at < 0; ++i) {
            if (zqx::CompareField(items[i].ExchangeID, trade->ExchangeID) == 0 &&
                zqx::CompareField(items[i].TradeID, trade->TradeID) == 0)
                at = i;
        }
    }
    if (at < 0) return AddTrade(trade);
    trades.Modify(at, trade);
    if (zqx::BookIndex* kept = zqx::KeptIndex(this)) kept->TradeChanged(trades, at);
    return 1;
}

void CRavuZaduve::GetOrderSysID(const char* orderID, char* out) {
    if (out == nullptr) return;
    constexpr size_t kRoom = sizeof(CZqxOrder::OrderSysID);  // what the caller provides
    CAutoLock lock(&queryLock);
    const int32_t at = zqx::FindOrderIndexed(Index(), orders, orderID);
    size_t len = 0;
    if (at >= 0) {
        const char* sysID = zqx::ListItems<CZqxOrder>(orders)[at].OrderSysID;
        len = zqx::FieldLength(sysID, kRoom);
        std::memcpy(out, sysID, len);
    }
    std::memset(out + len, 0, kRoom - len);
}

int CRavuZaduve::GetOrderByOrderID(const char* orderID, CZqxOrder* out) {
    if (orderID == nullptr || out == nullptr) return 0;
    CAutoLock lock(&queryLock);
    const int32_t at = zqx::FindOrderIndexed(Index(), orders, orderID);
    if (at < 0) return 0;
    *out = zqx::ListItems<CZqxOrder>(orders)[at];
    return 1;
}

int CRavuZaduve::GetOrderByBatchID(int batchID, CZqxOrder* out) {
    if (out == nullptr) return 0;
    CAutoLock lock(&queryLock);
    const CZqxOrder* items = zqx::ListItems<CZqxOrder>(orders);
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        if (items[i].BatchID == batchID) {
            *out = items[i];
            return 1;
        }
    }
    return 0;
}

int CRavuZaduve::GetExchangeAccount(const char* exchange, CZqxExchangeAccount* out) {
    if (exchange == nullptr || out == nullptr) return 0;
    for (const CZqxExchangeAccount& account : exchangeAccounts) {
        if (zqx::FieldEquals(account.ExchangeID, exchange)) {
            *out = account;
            return 1;
        }
    }
    return 0;
}

unsigned CRavuZaduve::GetOrderList(CZqxOrder* out, unsigned capacity) {
    CAutoLock lock(&queryLock);
    return CopyOut<CZqxOrder>(orders, out, capacity);
}

unsigned CRavuZaduve::GetTradeList(CZqxTrade* out, unsigned capacity) {
    CAutoLock lock(&queryLock);
    return CopyOut<CZqxTrade>(trades, out, capacity);
}

void CRavuZaduve::GetAccountSummary(CZqxAccountSummary* out) {
    if (out == nullptr) return;
    CAutoLock lock(&queryLock);
    *out = accountSummary;
}
