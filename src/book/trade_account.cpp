// The funds figures of the account summary, the average traded price of orders and the count
// of cancelled orders.
#include "CRavuZaduve.h"
#include "book/book_index.h"
#include "book/book_state.h"
#include "book/funds_common.h"

namespace {

// The walk's first look-up of rates sorts a contract list that is not sorted (GetContract): one
// look-up here does the same, so that the list and the entries found are those of the walk even
// when no kept share is recomputed. Trades are looked at first (every one is looked up), then
// the working orders; the sort does not depend on which record asks.
void SortContractsAsTheWalk(CRavuZaduve& trader, TListBuffer& orders, TListBuffer& trades) {
    const CZqxTrade* t = zqx::ListItems<CZqxTrade>(trades);
    for (int32_t i = 0; i < trades.GetNum(); ++i) {
        if (t[i].InstrumentID[0] == '\0') continue;
        const zqx::ContractKey key(t[i]);
        trader.GetContract(key.exchange, key.instrument);
        return;
    }
    const CZqxOrder* o = zqx::ListItems<CZqxOrder>(orders);
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        if (!zqx::IsWorking(o[i].OrderStatus) || zqx::RestVolume(o[i]) <= 0 ||
            o[i].InstrumentID[0] == '\0')
            continue;
        const zqx::ContractKey key(o[i]);
        trader.GetContract(key.exchange, key.instrument);
        return;
    }
}

}  // namespace

// Each order's and trade's share is kept with the index and recomputed only when it may have
// changed; the sums come out as the walks below would form them. The walks remain for a book
// whose index could not be had.
void CRavuZaduve::UpdateTradeAccount() {
    if (!MarginRateSupported()) return;
    CAutoLock lock(&queryLock);
    zqx::BookIndex* index = Index();
    if (index != nullptr) {
        SortContractsAsTheWalk(*this, orders, trades);
        index->CheckContracts(contracts, orders, trades);
    }
    double frozenCash = 0;
    if (index == nullptr ||
        !index->FrozenCash(*this, orders, tradeParams.MarginPriceType, &frozenCash)) {
        // Orders by index, re-read each step: the host's GetQuote runs in between.
        frozenCash = 0;
        for (int32_t i = 0; i < orders.GetNum(); ++i) {
            double margin = 0, commission = 0;
            CalcOrderMarginAndComission(zqx::ListItems<CZqxOrder>(orders) + i, &margin,
                                        &commission);
            frozenCash += margin + commission;
        }
    }
    double tradeCommission = 0;
    if (index == nullptr || !index->Commission(*this, trades, &tradeCommission)) {
        tradeCommission = 0;
        for (int32_t i = 0; i < trades.GetNum(); ++i) {
            double commission = 0;
            CalcTradeComission(zqx::ListItems<CZqxTrade>(trades) + i, &commission);
            tradeCommission += commission;
        }
    }
    double margin = 0;
    for (const CZqxPositionEx* p = positions; p != nullptr; p = p->Next)
        margin += p->Margin;

    accountSummary.FrozenCash = frozenCash;
    accountSummary.Commission = tradeCommission;
    accountSummary.Margin = margin;
    UpdateBalance();
}

// Its callers hold queryLock.
void CRavuZaduve::UpdateCloseProfit() {
    if (!PositionDetailSupported()) return;
    double byDate = 0, byTrade = 0;
    zqx::BookIndex* index = Index();
    if (index == nullptr || !index->Details().Sync(positionDetails) ||
        !index->Details().ProfitSums(&byDate, &byTrade)) {
        byDate = byTrade = 0;
        for (const CZqxPositionDetailEx* d = positionDetails; d != nullptr; d = d->Next) {
            byDate += d->CloseProfitByDate;
            byTrade += d->CloseProfitByTrade;
        }
    }
    accountSummary.CloseProfitByDate = byDate;
    accountSummary.CloseProfitByTrade = byTrade;
}

// Counts the cancelled orders that had reached the exchange (they carry an OrderSysID).
void CRavuZaduve::CalcCancelTimes() {
    cancelCount = 0;
    CAutoLock lock(&queryLock);
    const bool cffexOnly = options != nullptr && options->CffexOnly != 0;
    zqx::BookIndex* index = Index();
    if (index != nullptr && index->SyncOrders(orders)) {
        cancelCount = index->CancelCount(cffexOnly);
        return;
    }
    const CZqxOrder* items = zqx::ListItems<CZqxOrder>(orders);
    int32_t count = 0;
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        const CZqxOrder& o = items[i];
        if (o.OrderStatus != '4' || o.OrderSysID[0] == '\0') continue;
        if (cffexOnly && !zqx::IsCffex(o.ExchangeID)) continue;
        ++count;
    }
    cancelCount = count;
}

void CRavuZaduve::CalcOrderTradePrice(CZqxOrder* order) {
    if (order == nullptr) return;
    CAutoLock lock(&queryLock);
    order->TradePrice = 0;
    int64_t volume = 0;
    double value = 0;
    const CZqxTrade* items = zqx::ListItems<CZqxTrade>(trades);
    auto add = [&](const CZqxTrade& t) {
        volume += t.Volume;
        value += static_cast<double>(t.Volume) * t.Price;
    };
    zqx::BookIndex* index = Index();
    if (index != nullptr && index->SyncTrades(trades)) {
        for (int32_t i = index->FirstTradeOfOrder(trades, order->OrderID); i >= 0;
             i = index->NextTradeOfOrder(i))
            add(items[i]);
    } else {
        for (int32_t i = 0; i < trades.GetNum(); ++i)
            if (zqx::CompareField(items[i].OrderID, order->OrderID) == 0) add(items[i]);
    }
    if (volume > 0) order->TradePrice = value / static_cast<double>(volume);
}

// NULL recomputes every order quietly; a key recomputes the first order with it and tells the
// host.
void CRavuZaduve::CalcOrderTradePrice(const char* orderID) {
    CAutoLock lock(&queryLock);
    CZqxOrder* items = zqx::ListItems<CZqxOrder>(orders);
    if (orderID != nullptr) {
        const int32_t at = zqx::FindOrderIndexed(Index(), orders, orderID);
        if (at < 0) return;
        CalcOrderTradePrice(items + at);
        zqx::NotifyCaller(*this, &CRavuZaduve::OnOrdersChanged);
        return;
    }
    for (int32_t i = 0; i < orders.GetNum(); ++i)
        CalcOrderTradePrice(items + i);
}

// Part of the interface, but the book computes neither the balance nor the position profit:
// the adapter writes the balance into the summary itself.
void CRavuZaduve::UpdateBalance() {}

void CRavuZaduve::UpdatePositionProfit(CZqxContract*) {}
