// Margin held by details and positions, margin and commission frozen by working orders and the
// commission of trades, from the rates in the contract entries and the host's quote.
#include <cstring>

#include "CRavuZaduve.h"
#include "book/book_index.h"
#include "book/book_state.h"
#include "book/funds_common.h"
#include "book/margin_calc.h"

namespace {

constexpr double kThousandth = 0.001;

// What a computation needs of a contract entry, copied out under queryLock so that the entry
// is not read while the host's GetQuote runs.
struct Rates {
    double multiple;
    CZqxMarginRate margin;
    CZqxCommissionRate commission;
};

void ByMoneyAndVolume(const CZqxMarginRate& r, char direction, double* byMoney, double* byVolume) {
    const bool isLong = zqx::IsBuy(direction);
    *byMoney = isLong ? r.LongByMoney : r.ShortByMoney;
    *byVolume = isLong ? r.LongByVolume : r.ShortByVolume;
}

void CommissionPair(const CZqxCommissionRate& r, char offset, double* byMoney, double* byVolume) {
    if (offset == zqx::kCloseToday) {
        *byMoney = r.CloseTodayByMoney;
        *byVolume = r.CloseTodayByVolume;
    } else if (offset == zqx::kClose) {
        *byMoney = r.CloseByMoney;
        *byVolume = r.CloseByVolume;
    } else {
        *byMoney = r.OpenByMoney;
        *byVolume = r.OpenByVolume;
    }
}

// The quote price that margin price types '1' to '3' select, in currency units; false for any
// other type (the caller's own price then).
bool QuoteBasis(char marginPriceType, const CZqxQuote& q, double* basis) {
    switch (marginPriceType) {
        case '1':
            *basis = q.PreSettlement * kThousandth;
            return true;
        case '2':
            *basis = q.RefPrice2 * kThousandth;
            return true;
        case '3':
            *basis = q.RefPrice3 * kThousandth;
            return true;
        default:
            return false;
    }
}

// The contract entry's multiple and the rates for a hedge flag; false for an unknown contract.
bool LookUpRates(CRavuZaduve& trader, const char* exchange, const char* instrument, char hedge,
                 Rates* out) {
    CAutoLock guard(trader.GetQueryLock());
    const CZqxTraderContract* c = trader.GetContract(exchange, instrument);
    if (c == nullptr) return false;
    // The index proves the rates of the entries its kept figures came from at every sum.
    if (zqx::BookIndex* kept = zqx::KeptIndex(&trader)) kept->ContractUsed(c);
    out->multiple = c->VolumeMultiple;
    out->margin = c->MarginRate[zqx::MarginSlot(hedge)];
    out->commission = c->CommissionRate;
    return true;
}

}  // namespace

bool zqx::OrderUsesQuote(char marginPriceType, const CZqxOrder& order) {
    if (!zqx::IsWorking(order.OrderStatus) || zqx::RestVolume(order) <= 0) return false;
    CZqxQuote none;
    std::memset(&none, 0, sizeof(none));
    double unused = 0;
    return order.LimitPrice == 0 ||
           (order.OffsetFlag == zqx::kOpen && QuoteBasis(marginPriceType, none, &unused));
}

void zqx::OrderMarginAndCommission(CRavuZaduve& trader, char marginPriceType,
                                   const CZqxOrder& order, bool quoteAlways, double* margin,
                                   double* commission, bool* quoted, const CZqxQuote* given) {
    *margin = 0;
    *commission = 0;
    if (quoted != nullptr) *quoted = false;
    if (!zqx::IsWorking(order.OrderStatus)) return;
    const int64_t rest = zqx::RestVolume(order);
    if (rest <= 0) return;
    // Everything read from the order is read before the host runs (it may touch the book).
    const zqx::ContractKey key(order);
    const char direction = order.Direction;
    const char offset = order.OffsetFlag;
    const double limitPrice = order.LimitPrice;
    Rates rates;
    if (!LookUpRates(trader, key.exchange, key.instrument, order.HedgeFlag, &rates)) return;

    CZqxQuote quote;
    std::memset(&quote, 0, sizeof(quote));
    double unused = 0;
    const bool fromQuote =
        limitPrice == 0 || (offset == zqx::kOpen && QuoteBasis(marginPriceType, quote, &unused));
    if (quoted != nullptr) *quoted = fromQuote;
    // Without a use for them the quote's prices stay 0: the figures are the same either way.
    if (given != nullptr && fromQuote) {
        quote = *given;
    } else if (quoteAlways || fromQuote) {
        zqx::NotifyCaller(trader, &CRavuZaduve::GetQuote, key.exchange, key.instrument, &quote);
    }

    double price = limitPrice;
    if (price == 0)
        price = (zqx::IsBuy(direction) ? quote.AskPrice1 : quote.BidPrice1) * kThousandth;
    const double lots = static_cast<double>(rest);

    if (offset == zqx::kOpen) {
        double basis = price;
        QuoteBasis(marginPriceType, quote, &basis);
        double byMoney = 0, byVolume = 0;
        ByMoneyAndVolume(rates.margin, direction, &byMoney, &byVolume);
        *margin = (byMoney * rates.multiple * basis + byVolume) * lots;
    }
    double byMoney = 0, byVolume = 0;
    CommissionPair(rates.commission, offset, &byMoney, &byVolume);
    *commission = (price * rates.multiple * byMoney + byVolume) * lots;
}

void CRavuZaduve::CalcOrderMarginAndComission(CZqxOrder* order, double* margin,
                                              double* commission) {
    if (margin != nullptr) *margin = 0;
    if (commission != nullptr) *commission = 0;
    if (order == nullptr) return;
    double m = 0, c = 0;
    zqx::OrderMarginAndCommission(*this, tradeParams.MarginPriceType, *order, true, &m, &c,
                                  nullptr);
    if (margin != nullptr) *margin = m;
    if (commission != nullptr) *commission = c;
}

void CRavuZaduve::CalcTradeComission(CZqxTrade* trade, double* commission) {
    if (commission == nullptr) return;
    *commission = 0;
    if (trade == nullptr) return;
    Rates rates;
    if (!LookUpRates(*this, trade->ExchangeID, trade->InstrumentID, trade->HedgeFlag, &rates))
        return;
    double byMoney = 0, byVolume = 0;
    CommissionPair(rates.commission, trade->OffsetFlag, &byMoney, &byVolume);
    *commission = (rates.multiple * trade->Price * byMoney + byVolume) * trade->Volume;
}

void zqx::PositionDetailMargin(CRavuZaduve& trader, CZqxPositionDetailEx* detail) {
    detail->Margin = 0;
    const zqx::ContractKey key(*detail);
    Rates rates;
    if (!LookUpRates(trader, key.exchange, key.instrument, detail->HedgeFlag, &rates)) return;

    CZqxQuote quote;
    std::memset(&quote, 0, sizeof(quote));
    zqx::NotifyCaller(trader, &CRavuZaduve::GetQuote, key.exchange, key.instrument, &quote);

    // Lots opened before today are held at the previous settlement price.
    double basis = detail->OpenPrice;
    if (detail->OpenDate != trader.GetTradeDate())
        basis = quote.PreSettlement * kThousandth;
    else
        QuoteBasis(trader.GetTradeParams()->MarginPriceType, quote, &basis);
    double byMoney = 0, byVolume = 0;
    ByMoneyAndVolume(rates.margin, detail->Direction, &byMoney, &byVolume);
    detail->Margin = (byMoney * basis * rates.multiple + byVolume) * detail->Volume;
}

void CRavuZaduve::CalcPositionDetailMargin(CZqxPositionDetailEx* detail) {
    if (detail == nullptr) return;
    zqx::PositionDetailMargin(*this, detail);
    // The detail may be a node of the chain: proved again at its next use.
    CAutoLock lock(&queryLock);
    zqx::CallerRan(zqx::KeptIndex(this));
}

void CRavuZaduve::CalcPositionMargin(CZqxPositionEx* position) {
    if (position == nullptr) return;
    position->Margin = 0;
    CAutoLock lock(&queryLock);
    const int8_t date = position->PositionDate;
    if (date < zqx::kWholePosition || date > zqx::kOpenedToday) return;
    // Only the run of the position's contract and side can match.
    zqx::BookIndex* index = Index();
    zqx::DetailIndex::Run* run = nullptr;
    if (zqx::DetailRunOf(index, positionDetails, *position, &run)) {
        if (run != nullptr)
            index->Details().AddMargins(*run, position->HedgeFlag, date, tradeDate,
                                        &position->Margin);
        return;
    }
    for (const CZqxPositionDetailEx* d = positionDetails; d != nullptr; d = d->Next) {
        if (d->Direction != position->Direction || d->HedgeFlag != position->HedgeFlag ||
            !zqx::SameContract(*d, *position))
            continue;
        if (zqx::FitsPositionDate(date, d->OpenDate == tradeDate)) position->Margin += d->Margin;
    }
}

void CRavuZaduve::CalcPositionMargin() {
    CAutoLock lock(&queryLock);
    for (CZqxPositionEx* p = positions; p != nullptr; p = p->Next)
        CalcPositionMargin(p);
}
