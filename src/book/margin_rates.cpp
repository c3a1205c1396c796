// Margin and commission rates kept inside the contract entries: storing them, telling whether
// a contract has them, and finding the first book record whose contract still lacks them.
#include <cstring>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "book/book_index.h"
#include "book/book_state.h"
#include "book/funds_common.h"

namespace {

bool HasMarginRate(const CZqxMarginRate& r) {
    return r.LongByMoney != 0 || r.LongByVolume != 0 || r.ShortByMoney != 0 || r.ShortByVolume != 0;
}

bool HasCommissionRate(const CZqxCommissionRate& r) {
    return r.OpenByMoney != 0 || r.OpenByVolume != 0 || r.CloseByMoney != 0 ||
           r.CloseByVolume != 0 || r.CloseTodayByMoney != 0 || r.CloseTodayByVolume != 0;
}

// Copies a record's keys into the caller's outputs (12 and 32 bytes of room).
template <typename R>
void ReportKeys(const R& record, char* exchange, char* instrument) {
    const zqx::ContractKey key(record);
    if (exchange != nullptr) CopyText(exchange, sizeof(key.exchange), key.exchange);
    if (instrument != nullptr) CopyText(instrument, sizeof(key.instrument), key.instrument);
}

}  // namespace

// A contract the book does not know counts as ready, so nobody queries rates for it.
int CRavuZaduve::IsMarginRateReady(const char* exchange, const char* instrument, char hedge) {
    CAutoLock lock(&queryLock);
    const CZqxTraderContract* c = GetContract(exchange, instrument);
    if (c == nullptr) return 1;
    return HasMarginRate(c->MarginRate[zqx::MarginSlot(hedge)]) ? 1 : 0;
}

int CRavuZaduve::IsCommissionRateReady(const char* exchange, const char* instrument) {
    CAutoLock lock(&queryLock);
    const CZqxTraderContract* c = GetContract(exchange, instrument);
    if (c == nullptr) return 1;
    return HasCommissionRate(c->CommissionRate) ? 1 : 0;
}

// Orders first, then trades, then positions; the first record that is not ready wins. The scan
// holds queryLock: another thread growing a list would otherwise move it under our feet.
int CRavuZaduve::CheckMarginRate(char* exchange, char* instrument, char* hedge) {
    CAutoLock lock(&queryLock);
    CZqxOrder* o = zqx::ListItems<CZqxOrder>(orders);
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        if (IsMarginRateReady(o[i].ExchangeID, o[i].InstrumentID, o[i].HedgeFlag)) continue;
        ReportKeys(o[i], exchange, instrument);
        if (hedge != nullptr) *hedge = o[i].HedgeFlag;
        return 1;
    }
    CZqxTrade* t = zqx::ListItems<CZqxTrade>(trades);
    for (int32_t i = 0; i < trades.GetNum(); ++i) {
        if (IsMarginRateReady(t[i].ExchangeID, t[i].InstrumentID, t[i].HedgeFlag)) continue;
        ReportKeys(t[i], exchange, instrument);
        if (hedge != nullptr) *hedge = t[i].HedgeFlag;
        return 1;
    }
    for (CZqxPositionEx* p = positions; p != nullptr; p = p->Next) {
        if (IsMarginRateReady(p->ExchangeID, p->InstrumentID, p->HedgeFlag)) continue;
        ReportKeys(*p, exchange, instrument);
        if (hedge != nullptr) *hedge = p->HedgeFlag;
        return 1;
    }
    return 0;
}

int CRavuZaduve::CheckCommissionRate(char* exchange, char* instrument) {
    CAutoLock lock(&queryLock);
    CZqxOrder* o = zqx::ListItems<CZqxOrder>(orders);
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        if (IsCommissionRateReady(o[i].ExchangeID, o[i].InstrumentID)) continue;
        ReportKeys(o[i], exchange, instrument);
        return 1;
    }
    CZqxTrade* t = zqx::ListItems<CZqxTrade>(trades);
    for (int32_t i = 0; i < trades.GetNum(); ++i) {
        if (IsCommissionRateReady(t[i].ExchangeID, t[i].InstrumentID)) continue;
        ReportKeys(t[i], exchange, instrument);
        return 1;
    }
    for (CZqxPositionEx* p = positions; p != nullptr; p = p->Next) {
        if (IsCommissionRateReady(p->ExchangeID, p->InstrumentID)) continue;
        ReportKeys(*p, exchange, instrument);
        return 1;
    }
    return 0;
}

int CRavuZaduve::SetMarginRate(CZqxMarginRate* rate) {
    if (rate == nullptr) return 0;
    CAutoLock lock(&queryLock);
    CZqxTraderContract* c = GetContract(rate->ExchangeID, rate->InstrumentID);
    if (c == nullptr) return 0;
    c->MarginRate[zqx::MarginSlot(rate->HedgeFlag)] = *rate;
    if (zqx::BookIndex* kept = zqx::KeptIndex(this))
        kept->RatesChanged(orders, trades, contracts, *c);
    return 1;
}

int CRavuZaduve::SetCommissionRate(CZqxCommissionRate* rate) {
    if (rate == nullptr) return 0;
    CAutoLock lock(&queryLock);
    CZqxTraderContract* c = GetContract(rate->ExchangeID, rate->InstrumentID);
    if (c == nullptr) return 0;
    c->CommissionRate = *rate;
    if (zqx::BookIndex* kept = zqx::KeptIndex(this))
        kept->RatesChanged(orders, trades, contracts, *c);
    return 1;
}
