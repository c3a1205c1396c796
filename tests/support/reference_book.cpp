// The naive book; see reference_book.h. Each function walks the whole of every list it reads.
#include "support/reference_book.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ZqxPlatform.h"
#include "book/orders_ini.h"
#include "foundation/decimal_text.h"
#include "platform/zqx_ini.h"

namespace {

// Quote and pre-settlement prices are whole thousandths. This factor brings them to the unit of
// LimitPrice, Price and OpenPrice, so 3500000 becomes 3500.
constexpr double kThousandth = 0.001;

// Reads at most size - 1 bytes, so the last byte of a field does not count as text. A 12-byte
// field without a terminator has length 11, and a copy of that length leaves room for a
// terminator.
size_t Len(const char* field, size_t size) {
    return size == 0 ? 0 : strnlen(field, size - 1);
}

// Orders by bytes and then by length, so "cu" comes before "cu1". Bytes after the terminator are
// ignored; a memcmp of the whole array would let leftovers there make equal names differ.
template <size_t N>
int Cmp(const char (&a)[N], const char (&b)[N]) {
    const size_t la = Len(a, N), lb = Len(b, N);
    const int c = std::memcmp(a, b, la < lb ? la : lb);
    if (c != 0) return c < 0 ? -1 : 1;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

template <size_t N>
bool Is(const char (&field)[N], const char* text) {
    const size_t len = Len(field, N);
    // When the first len characters agree, text has at least len characters, so reading text[len]
    // stays inside it. That check rejects longer texts: the field "SHFE" does not match "SHFE2".
    return std::strncmp(field, text, len) == 0 && text[len] == '\0';
}

template <size_t N>
void Copy(char (&dst)[N], const char (&src)[N]) {
    const size_t len = Len(src, N);
    // The unary plus turns both arrays into pointers, so this compares addresses. Copying a field
    // onto itself then only clears its tail.
    if (+dst != +src) std::memmove(dst, src, len);
    std::memset(dst + len, 0, N - len);
}

template <size_t N>
void CopyText(char (&dst)[N], const char* text) {
    // Text that is too long is cut to N - 1 characters and the rest of the field is zeroed. The
    // pointer must not be null.
    const size_t len = strnlen(text, N - 1);
    std::memmove(dst, text, len);
    std::memset(dst + len, 0, N - len);
}

template <size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(field, Len(field, N));
}

template <typename A, typename B>
bool SameContract(const A& a, const B& b) {
    return Cmp(a.ExchangeID, b.ExchangeID) == 0 && Cmp(a.InstrumentID, b.InstrumentID) == 0;
}

// Limits a 64-bit count to the 32-bit range of the volume fields, so too large a sum stops at the
// end of the range instead of wrapping to the other sign.
int32_t Clamp(int64_t lots) {
    if (lots > INT32_MAX) return INT32_MAX;
    if (lots < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(lots);
}

void AddVolume(int32_t& field, int64_t lots) {
    field = Clamp(static_cast<int64_t>(field) + lots);
}

bool Working(char s) {
    return s == '1' || s == '2';
}
bool Close(char o) {
    return o == '1' || o == '2';
}
// A closing order trades against the position it closes: a '1' order closes a '0' position. Other
// codes give a null character, which callers take as no side at all.
char Opposite(char d) {
    return d == '0' ? '1' : (d == '1' ? '0' : '\0');
}
// Offset '2' matches positions dated 2; other offsets match the remaining dates, so '1' reaches 0
// and 1.
bool CloseMatches(char offset, int8_t date) {
    return offset == '2' ? date == 2 : date != 2;
}
template <size_t N>
bool Stock(const char (&e)[N]) {
    return Is(e, "SHSE-A") || Is(e, "SZSE-A") || Is(e, "SHSE-B") || Is(e, "SZSE-B");
}
// Maps the hedge flag to its index in MarginRate. SetMarginRate and LookUpRates both go through
// it, so a rate is read from the slot it was written to. Unlisted flags share slot 0.
int Slot(char hedge) {
    return hedge == '3' ? 1 : (hedge == '2' ? 2 : 0);
}

// Compares instead of subtracting, since a difference of large values could overflow and change
// sign.
template <typename T>
int Values(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Reads a trade id as a number after skipping leading spaces, so "9" sorts before "10", which text
// order would reverse. The extra byte in the buffer holds the terminator for the parser.
int64_t TradeNumber(const char (&id)[24]) {
    char text[25];
    const size_t len = Len(id, 24);
    std::memcpy(text, id, len);
    text[len] = '\0';
    const char* p = text;
    while (*p == ' ')
        ++p;
    return zqx::ParseLeadingInt64(p);
}

// Batch numbers decide when both are set and differ. If either is 0 or they are equal, the order
// ids decide as text.
int CompareOrders(const void* l, const void* r) {
    const CZqxOrder* a = static_cast<const CZqxOrder*>(l);
    const CZqxOrder* b = static_cast<const CZqxOrder*>(r);
    if (a->BatchID != 0 && b->BatchID != 0 && a->BatchID != b->BatchID)
        return Values(a->BatchID, b->BatchID);
    return Cmp(a->OrderID, b->OrderID);
}

// Trade ids are compared as numbers within one exchange. Across exchanges OrderingNumber decides,
// then OrderingText.
int CompareTrades(const void* l, const void* r) {
    const CZqxTrade* a = static_cast<const CZqxTrade*>(l);
    const CZqxTrade* b = static_cast<const CZqxTrade*>(r);
    if (Cmp(a->ExchangeID, b->ExchangeID) == 0)
        return Values(TradeNumber(a->TradeID), TradeNumber(b->TradeID));
    if (int c = Values(a->OrderingNumber, b->OrderingNumber)) return c;
    return Cmp(a->OrderingText, b->OrderingText);
}

// The sort, the key search and the walk in GetContract rely on this same order: exchange first,
// then instrument. Changing it would break the runs per exchange that the walk depends on.
int CompareContracts(const void* l, const void* r) {
    const CZqxTraderContract* a = static_cast<const CZqxTraderContract*>(l);
    const CZqxTraderContract* b = static_cast<const CZqxTraderContract*>(r);
    if (int c = Cmp(a->ExchangeID, b->ExchangeID)) return c;
    return Cmp(a->InstrumentID, b->InstrumentID);
}

// HedgeFlag takes no part, so positions that differ only in that flag compare equal and keep the
// order they were added in, thanks to the stable sort. Direction is compared as unsigned, so its
// order does not depend on whether char is signed.
bool PositionBefore(const CZqxPositionEx& a, const CZqxPositionEx& b) {
    if (int c = Cmp(a.ExchangeID, b.ExchangeID)) return c < 0;
    if (int c = Cmp(a.InstrumentID, b.InstrumentID)) return c < 0;
    if (int c = Values<unsigned char>(a.Direction, b.Direction)) return c < 0;
    return Values<int8_t>(a.PositionDate, b.PositionDate) < 0;
}

// Within one contract and side, the earliest OpenDate comes first and then the lowest trade
// number. ApplyTradeToDetails walks the list from the front, so this order decides which lots a
// close uses up first.
bool DetailBefore(const CZqxPositionDetailEx& a, const CZqxPositionDetailEx& b) {
    if (int c = Cmp(a.ExchangeID, b.ExchangeID)) return c < 0;
    if (int c = Cmp(a.InstrumentID, b.InstrumentID)) return c < 0;
    if (int c = Values<unsigned char>(a.Direction, b.Direction)) return c < 0;
    if (int c = Values(a.OpenDate, b.OpenDate)) return c < 0;
    return Values(TradeNumber(a.TradeID), TradeNumber(b.TradeID)) < 0;
}

bool Final(char s) {
    return s == '3' || s == '4';
}

}  // namespace

ReferenceBook::ReferenceBook(uint32_t caps, int32_t date, const char* path, ZQX_PLATFORM plat,
                             const char* account, QuoteFunc q)
    : capabilities(caps),
      tradeDate(date),
      workingPath(path),
      platform(plat),
      accountID(account),
      quote(std::move(q)) {}

std::string ReferenceBook::IniPath() const {
    return zqx::OrdersIniPath(workingPath.c_str(), platform, accountID.c_str());
}

// Returns a copy, so a caller can keep the result while later notices change or move the list.
std::vector<CZqxOrder> ReferenceBook::Orders() {
    const CZqxOrder* p = reinterpret_cast<const CZqxOrder*>(orders.GetPtr());
    return std::vector<CZqxOrder>(p, p + orders.GetNum());
}

std::vector<CZqxTrade> ReferenceBook::Trades() {
    const CZqxTrade* p = reinterpret_cast<const CZqxTrade*>(trades.GetPtr());
    return std::vector<CZqxTrade>(p, p + trades.GetNum());
}

void ReferenceBook::AddContract(const CZqxTraderContract& c) {
    contracts.AddItem(&c, 1);
}
void ReferenceBook::SortContracts() {
    contracts.sort(CompareContracts);
}
void ReferenceBook::ClearOrder() {
    orders.Clear();
}
void ReferenceBook::AddOrder(const CZqxOrder& o) {
    orders.AddItem(&o, 1);
}
void ReferenceBook::SortOrders() {
    orders.sort(CompareOrders);
}
void ReferenceBook::ClearTrade() {
    trades.Clear();
}
void ReferenceBook::AddTrade(const CZqxTrade& t) {
    trades.AddItem(&t, 1);
}
void ReferenceBook::SortTrades() {
    trades.sort(CompareTrades);
}
void ReferenceBook::ClearPosition() {
    positions.clear();
}
void ReferenceBook::AddPosition(const CZqxPositionEx& p) {
    positions.push_back(p);
    // The copied record still carries the pointers of its source. They are cleared so that this
    // book does not refer to nodes or settings held elsewhere.
    positions.back().Next = nullptr;
    positions.back().StopSettings = nullptr;
}
void ReferenceBook::SortPositions() {
    std::stable_sort(positions.begin(), positions.end(), PositionBefore);
}
void ReferenceBook::ClearPositionDetail() {
    details.clear();
}
void ReferenceBook::AddPositionDetail(const CZqxPositionDetailEx& d) {
    details.push_back(d);
    details.back().Next = nullptr;
}
void ReferenceBook::SortPositionDetails() {
    std::stable_sort(details.begin(), details.end(), DetailBefore);
}

// Returns the index of the first match, or -1. An index lets callers take a fresh pointer from the
// list after it has changed.
int32_t ReferenceBook::FindOrder(const char* orderID) {
    const CZqxOrder* items = reinterpret_cast<const CZqxOrder*>(orders.GetPtr());
    for (int32_t i = 0; i < orders.GetNum(); ++i)
        if (Is(items[i].OrderID, orderID)) return i;
    return -1;
}

// Finds a contract by exchange and instrument, or by instrument alone when the exchange is null or
// empty. A null or empty instrument finds nothing. The result points into the contract list, so
// use it before contracts are added or sorted again.
CZqxTraderContract* ReferenceBook::GetContract(const char* exchange, const char* instrument) {
    if (instrument == nullptr || instrument[0] == '\0') return nullptr;
    CZqxTraderContract key;
    std::memset(&key, 0, sizeof(key));
    if (exchange != nullptr) CopyText(key.ExchangeID, exchange);
    // The names are cut to the field size here, so a long argument is compared in the same form as
    // a stored one.
    CopyText(key.InstrumentID, instrument);
    if (key.ExchangeID[0] != '\0') {
        const int32_t at = contracts.Search(&key, CompareContracts);
        return at < 0 ? nullptr : reinterpret_cast<CZqxTraderContract*>(contracts.GetPtr()) + at;
    }
    // Any exchange: the first exchange in sorted order that lists the instrument.
    contracts.sort(CompareContracts);
    CZqxTraderContract* items = reinterpret_cast<CZqxTraderContract*>(contracts.GetPtr());
    const int32_t count = contracts.GetNum();
    for (int32_t i = 0; i < count;) {
        // Finds the end of the current exchange's run. With three CFFEX contracts before five SHFE
        // ones, the first pass searches indexes 0 to 2 and the second 3 to 7.
        int32_t end = i;
        while (end < count && Cmp(items[end].ExchangeID, items[i].ExchangeID) == 0)
            ++end;
        int32_t lo = i, hi = end - 1;
        while (lo <= hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            const int c = Cmp(key.InstrumentID, items[mid].InstrumentID);
            if (c == 0) return items + mid;
            if (c < 0)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        i = end;
    }
    return nullptr;
}

// Copies the rates out, so callers hold no pointer into the contract list. On false, out is left
// as it was, and callers stop there with their result at zero.
bool ReferenceBook::LookUpRates(const char* exchange, const char* instrument, char hedge,
                                Rates* out) {
    const CZqxTraderContract* c = GetContract(exchange, instrument);
    if (c == nullptr) return false;
    out->multiple = c->VolumeMultiple;
    out->margin = c->MarginRate[Slot(hedge)];
    out->commission = c->CommissionRate;
    return true;
}

// Returns 1 when the contract was found and 0 when not. A rate without an exchange goes to the
// first exchange that lists the instrument.
int ReferenceBook::SetMarginRate(const CZqxMarginRate& rate) {
    CZqxTraderContract* c = GetContract(rate.ExchangeID, rate.InstrumentID);
    if (c == nullptr) return 0;
    c->MarginRate[Slot(rate.HedgeFlag)] = rate;
    return 1;
}

int ReferenceBook::SetCommissionRate(const CZqxCommissionRate& rate) {
    CZqxTraderContract* c = GetContract(rate.ExchangeID, rate.InstrumentID);
    if (c == nullptr) return 0;
    c->CommissionRate = rate;
    return 1;
}

namespace {

// Gives the rate on contract value and the fixed amount per lot. Directions other than '0' get the
// short rates.
void MarginPair(const CZqxMarginRate& r, char direction, double* m, double* v) {
    const bool isLong = direction == '0';
    *m = isLong ? r.LongByMoney : r.ShortByMoney;
    *v = isLong ? r.LongByVolume : r.ShortByVolume;
}

// Same pair for commission. Offsets other than '1' and '2' are charged as opening.
void CommissionPair(const CZqxCommissionRate& r, char offset, double* m, double* v) {
    if (offset == '2') {
        *m = r.CloseTodayByMoney;
        *v = r.CloseTodayByVolume;
    } else if (offset == '1') {
        *m = r.CloseByMoney;
        *v = r.CloseByVolume;
    } else {
        *m = r.OpenByMoney;
        *v = r.OpenByVolume;
    }
}

// Writes basis only for the three known types. For another type it stays as the caller set it,
// which is how the order or open price becomes the fallback.
bool QuoteBasis(char type, const CZqxQuote& q, double* basis) {
    switch (type) {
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

}  // namespace

// Works out what the unfilled part of a working order ties up. Both results are zero for orders
// that are not working, have nothing left or name an unknown contract.
void ReferenceBook::CalcOrderMarginAndComission(CZqxOrder* order, double* margin,
                                                double* commission) {
    *margin = 0;
    *commission = 0;
    if (!Working(order->OrderStatus)) return;
    // Widened before subtracting so that extreme volumes cannot overflow.
    const int64_t rest = static_cast<int64_t>(order->VolumeTotal) - order->VolumeTraded;
    if (rest <= 0) return;
    char exchange[12], instrument[32];
    Copy(exchange, order->ExchangeID);
    Copy(instrument, order->InstrumentID);
    Rates rates;
    if (!LookUpRates(exchange, instrument, order->HedgeFlag, &rates)) return;
    CZqxQuote q;
    // If the quote function fills in nothing, prices read as zero rather than as leftover stack
    // bytes.
    std::memset(&q, 0, sizeof(q));
    quote(exchange, instrument, &q);
    double price = order->LimitPrice;
    // A LimitPrice of 0 has no price of its own, so the order is valued at the opposite side of
    // the market: the ask for direction '0', the bid otherwise.
    if (price == 0) price = (order->Direction == '0' ? q.AskPrice1 : q.BidPrice1) * kThousandth;
    const double lots = static_cast<double>(rest);
    // Margin is reserved only for opening. With rate 0.1, multiple 10, basis 3500, no fixed amount
    // and 2 lots, it is 0.1 * 10 * 3500 * 2 = 7000.
    if (order->OffsetFlag == '0') {
        double basis = price;
        QuoteBasis(tradeParams.MarginPriceType, q, &basis);
        double m = 0, v = 0;
        MarginPair(rates.margin, order->Direction, &m, &v);
        *margin = (m * rates.multiple * basis + v) * lots;
    }
    // Commission applies to closing orders too and uses the order price, not the margin basis.
    // With price 3500, multiple 10, rate 0.0001 and 1 per lot, 2 lots cost (3.5 + 1) * 2 = 9.
    double m = 0, v = 0;
    CommissionPair(rates.commission, order->OffsetFlag, &m, &v);
    *commission = (price * rates.multiple * m + v) * lots;
}

// Uses the price and volume actually traded, so no quote is asked for. An unknown contract costs
// 0.
void ReferenceBook::CalcTradeComission(CZqxTrade* trade, double* commission) {
    *commission = 0;
    Rates rates;
    if (!LookUpRates(trade->ExchangeID, trade->InstrumentID, trade->HedgeFlag, &rates)) return;
    double m = 0, v = 0;
    CommissionPair(rates.commission, trade->OffsetFlag, &m, &v);
    *commission = (rates.multiple * trade->Price * m + v) * trade->Volume;
}

void ReferenceBook::CalcPositionDetailMargin(CZqxPositionDetailEx* d) {
    d->Margin = 0;
    char exchange[12], instrument[32];
    Copy(exchange, d->ExchangeID);
    Copy(instrument, d->InstrumentID);
    Rates rates;
    if (!LookUpRates(exchange, instrument, d->HedgeFlag, &rates)) return;
    CZqxQuote q;
    std::memset(&q, 0, sizeof(q));
    quote(exchange, instrument, &q);
    double basis = d->OpenPrice;
    // Lots from an earlier day are valued at the pre-settlement price whatever the margin price
    // type. Lots opened on tradeDate follow that type, with their own open price as the fallback.
    if (d->OpenDate != tradeDate)
        basis = q.PreSettlement * kThousandth;
    else
        QuoteBasis(tradeParams.MarginPriceType, q, &basis);
    double m = 0, v = 0;
    MarginPair(rates.margin, d->Direction, &m, &v);
    // Multiplying by the lots held brings the margin of a fully closed detail to zero.
    d->Margin = (m * basis * rates.multiple + v) * d->Volume;
}

// Adds up margins already stored in the details, so CalcPositionDetailMargin must have run on them
// first. Contract, direction and hedge flag must agree. A date outside 0 to 2 leaves the margin at
// zero.
void ReferenceBook::CalcPositionMargin(CZqxPositionEx* p) {
    p->Margin = 0;
    const int8_t date = p->PositionDate;
    if (date < 0 || date > 2) return;
    for (const CZqxPositionDetailEx& d : details) {
        if (d.Direction != p->Direction || d.HedgeFlag != p->HedgeFlag || !SameContract(d, *p))
            continue;
        const bool today = d.OpenDate == tradeDate;
        // Date 0 takes all matching lots, 1 those from earlier days and 2 those of today. With
        // 5000 from today and 3000 from before, the results are 8000, 3000 and 5000.
        if (date == 0 || (date == 1 && !today) || (date == 2 && today)) p->Margin += d.Margin;
    }
}

void ReferenceBook::CalcPositionMargin() {
    for (CZqxPositionEx& p : positions)
        CalcPositionMargin(&p);
}

// Rebuilds three totals from the lists instead of adjusting them, so calling it twice gives the
// same result. Position margins are taken as stored, so they must be up to date. Without the
// margin rate capability the summary keeps its values.
void ReferenceBook::UpdateTradeAccount() {
    if ((capabilities & ZQX_CAP_MARGIN_RATE) == 0) return;
    double frozenCash = 0;
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        double m = 0, c = 0;
        CalcOrderMarginAndComission(reinterpret_cast<CZqxOrder*>(orders.GetPtr()) + i, &m, &c);
        frozenCash += m + c;
    }
    double tradeCommission = 0;
    for (int32_t i = 0; i < trades.GetNum(); ++i) {
        double c = 0;
        CalcTradeComission(reinterpret_cast<CZqxTrade*>(trades.GetPtr()) + i, &c);
        tradeCommission += c;
    }
    double margin = 0;
    for (const CZqxPositionEx& p : positions)
        margin += p.Margin;
    summary.FrozenCash = frozenCash;
    summary.Commission = tradeCommission;
    summary.Margin = margin;
}

void ReferenceBook::UpdateCloseProfit() {
    if ((capabilities & ZQX_CAP_POSITION_DETAIL) == 0) return;
    double byDate = 0, byTrade = 0;
    // Details closed down to volume 0 stay in the list and still carry the profit of their closes,
    // so removing them would lower these totals.
    for (const CZqxPositionDetailEx& d : details) {
        byDate += d.CloseProfitByDate;
        byTrade += d.CloseProfitByTrade;
    }
    summary.CloseProfitByDate = byDate;
    summary.CloseProfitByTrade = byTrade;
}

void ReferenceBook::CalcCancelTimes() {
    // Missing options count as CffexOnly switched off, so cancels on every exchange are counted.
    const bool cffexOnly = options != nullptr && options->CffexOnly != 0;
    const CZqxOrder* items = reinterpret_cast<const CZqxOrder*>(orders.GetPtr());
    int32_t count = 0;
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        const CZqxOrder& o = items[i];
        // An order with status '4' but no system id is left out of the count.
        if (o.OrderStatus != '4' || o.OrderSysID[0] == '\0') continue;
        if (cffexOnly && !Is(o.ExchangeID, "CFFEX")) continue;
        ++count;
    }
    cancelCount = count;
}

// Sets the average fill price weighted by volume, or 0 when the order has no trades. Two lots at
// 3500 and one at 3503 give 10503 / 3 = 3501.
void ReferenceBook::CalcOrderTradePrice(CZqxOrder* order) {
    order->TradePrice = 0;
    int64_t volume = 0;
    double value = 0;
    const CZqxTrade* items = reinterpret_cast<const CZqxTrade*>(trades.GetPtr());
    for (int32_t i = 0; i < trades.GetNum(); ++i) {
        if (Cmp(items[i].OrderID, order->OrderID) != 0) continue;
        volume += items[i].Volume;
        value += static_cast<double>(items[i].Volume) * items[i].Price;
    }
    if (volume > 0) order->TradePrice = value / static_cast<double>(volume);
}

// A null id refreshes the whole list without counting a change. A given id refreshes the first
// match and counts one change; an unknown id does nothing.
void ReferenceBook::CalcOrderTradePrice(const char* orderID) {
    CZqxOrder* items = reinterpret_cast<CZqxOrder*>(orders.GetPtr());
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        if (orderID == nullptr) {
            CalcOrderTradePrice(items + i);
        } else if (Is(items[i].OrderID, orderID)) {
            CalcOrderTradePrice(items + i);
            ++ordersChanged;
            return;
        }
    }
}

// Rebuilds frozen volumes from zero, so orders that have since finished drop out. Working close
// orders freeze lots on the side they close, and stock opens freeze lots on their own side.
void ReferenceBook::UpdateFrozen() {
    for (CZqxPositionEx& p : positions)
        p.FrozenVolume = 0;
    bool added = false;
    const CZqxOrder* items = reinterpret_cast<const CZqxOrder*>(orders.GetPtr());
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        const CZqxOrder& o = items[i];
        if (Close(o.OffsetFlag) && Working(o.OrderStatus)) {
            // An order for 10 lots with 4 traded freezes the other 6.
            const int64_t rest = static_cast<int64_t>(o.VolumeTotal) - o.VolumeTraded;
            const char side = Opposite(o.Direction);
            if (side == '\0') continue;
            for (CZqxPositionEx& p : positions) {
                // GroupKey must agree here too, which the stock branch below does not ask for.
                if (p.HedgeFlag != o.HedgeFlag || !SameContract(p, o) || p.GroupKey != o.GroupKey ||
                    p.Direction != side || !CloseMatches(o.OffsetFlag, p.PositionDate))
                    continue;
                AddVolume(p.FrozenVolume, rest);
                added = added || rest != 0;
            }
        } else if (o.OffsetFlag == '0' && (o.OrderStatus == '2' || o.OrderStatus == '3') &&
                   Stock(o.ExchangeID)) {
            // For stock exchanges it is the filled part of an opening order that is frozen, on
            // positions dated 0 or 2.
            for (CZqxPositionEx& p : positions) {
                if (p.HedgeFlag != o.HedgeFlag || !SameContract(p, o) ||
                    p.Direction != o.Direction || !(p.PositionDate == 0 || p.PositionDate == 2))
                    continue;
                AddVolume(p.FrozenVolume, o.VolumeTraded);
                added = added || o.VolumeTraded != 0;
            }
        }
    }
    // One notice covers the whole pass, and clearing old volumes without adding new ones sends
    // none.
    if (added) ++accountChanged;
}

// Refreshes just the positions that a changed close order can touch: same contract and hedge flag,
// opposite side. The order list must already hold the new state, because volumes are summed from
// it and not from the notice.
void ReferenceBook::UpdateFrozenOnOrderChange(CZqxOrder* n) {
    if (!Close(n->OffsetFlag)) return;
    const char closed = Opposite(n->Direction);
    if (closed == '\0') return;
    bool changed = false;
    for (CZqxPositionEx& p : positions) {
        if (p.HedgeFlag != n->HedgeFlag || !SameContract(p, *n) || p.Direction != closed) continue;
        // Remembers that something was frozen before, so a release down to zero is reported as
        // well.
        changed = changed || p.FrozenVolume != 0;
        p.FrozenVolume = 0;
    }
    const bool shfe = Is(n->ExchangeID, "SHFE");
    const bool stock = Stock(n->ExchangeID);
    const CZqxOrder* items = reinterpret_cast<const CZqxOrder*>(orders.GetPtr());
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        const CZqxOrder& o = items[i];
        if (o.HedgeFlag != n->HedgeFlag || !SameContract(o, *n)) continue;
        if (Working(o.OrderStatus) && o.Direction == n->Direction && Close(o.OffsetFlag)) {
            // Outside SHFE, offset '2' is handled as '1', so it freezes positions dated 0 or 1.
            // Left as '2' it would match only those dated 2. On SHFE the two offsets stay apart.
            const char offset = (o.OffsetFlag == '2' && !shfe) ? '1' : o.OffsetFlag;
            const int64_t rest = static_cast<int64_t>(o.VolumeTotal) - o.VolumeTraded;
            for (CZqxPositionEx& p : positions) {
                if (p.HedgeFlag != o.HedgeFlag || !SameContract(p, o) || p.Direction != closed ||
                    !CloseMatches(offset, p.PositionDate))
                    continue;
                AddVolume(p.FrozenVolume, rest);
                changed = changed || rest != 0;
            }
        } else if (stock && o.Direction == closed && o.OffsetFlag == '0' &&
                   (o.OrderStatus == '2' || o.OrderStatus == '3')) {
            // Filled stock opens were wiped by the reset above, so they have to be added back
            // along with the close orders.
            for (CZqxPositionEx& p : positions) {
                if (p.HedgeFlag != o.HedgeFlag || !SameContract(p, o) ||
                    p.Direction != o.Direction || !(p.PositionDate == 0 || p.PositionDate == 2))
                    continue;
                AddVolume(p.FrozenVolume, o.VolumeTraded);
                changed = changed || o.VolumeTraded != 0;
            }
        }
    }
    if (!changed) return;
    // Counts one change per matching position, unlike UpdateFrozen, which counts one per pass.
    for (const CZqxPositionEx& p : positions)
        if (p.HedgeFlag == n->HedgeFlag && SameContract(p, *n) && p.Direction == closed)
            ++accountChanged;
}

// Settles which of notice and book is newer, completes the insert time, stores the order and then
// refreshes what depends on it. The notice itself is changed along the way, so the caller gets the
// merged state back in it.
void ReferenceBook::OrderChangeNotice(CZqxOrder* notice) {
    CZqxOrder& n = *notice;
    const std::string orderID = Text(n.OrderID);
    const int32_t at = FindOrder(orderID.c_str());
    if (at >= 0) {
        CZqxOrder* b = reinterpret_cast<CZqxOrder*>(orders.GetPtr()) + at;
        if (n.VolumeTotal != 0) {
            // A notice with a total is outdated when the book shows more lots traded, or a final
            // status that the notice lacks. The book's record is then merged into the notice, so a
            // late message with 3 lots traded does not undo 5.
            if (b->VolumeTraded > n.VolumeTraded ||
                (Final(b->OrderStatus) && !Final(n.OrderStatus)))
                n.MergeFrom(*b);
        } else {
            // A notice without a total gives its own fill and what is left after it. Their sum is
            // what was open before that fill, and it is compared with what the book has open.
            const int64_t rest = static_cast<int64_t>(b->VolumeTotal) - b->VolumeTraded;
            const int64_t fill = static_cast<int64_t>(n.VolumeTraded) + n.VolumeLeft;
            // Take total 10 with 4 traded, so 6 are open. Traded 2 and left 5 makes 7, more than
            // is open, so the book wins. Traded 2 and left 4 makes 6, so traded becomes 4 + 2 = 6.
            // Traded 2 and left 1 makes 3, so fills were missed and traded becomes 10 - 1 = 9.
            if (rest < fill) {
                n.MergeFrom(*b);
            } else {
                b->OrderStatus = n.OrderStatus;
                Copy(b->StatusMsg, n.StatusMsg);
                Copy(b->OrderSysID, n.OrderSysID);
                if (rest > fill)
                    b->VolumeTraded = Clamp(static_cast<int64_t>(b->VolumeTotal) - n.VolumeLeft);
                else
                    b->VolumeTraded = Clamp(static_cast<int64_t>(b->VolumeTraded) + n.VolumeTraded);
                // The remainder has been worked into VolumeTraded. The merge then gives the notice
                // the full order, total included, for the steps below.
                b->VolumeLeft = 0;
                n.MergeFrom(*b);
            }
        }
    }
    const std::string ini = IniPath();
    // A known insert time is saved under the order id so that a later notice without one can get
    // it back. If the ini has none either, the local time is used and is not saved here.
    if (n.InsertTime[0] != '\0') {
        ZqxIniWriteString(ini.c_str(), "Insert", orderID.c_str(), Text(n.InsertTime).c_str());
    } else {
        n.InsertTime[0] = '\0';
        ZqxIniReadString(ini.c_str(), "Insert", orderID.c_str(), "", n.InsertTime, 12);
        if (n.InsertTime[0] == '\0') {
            ZQX_SYSTEMTIME now;
            ZqxGetLocalTime(&now);
            char text[32];
            std::snprintf(text, sizeof(text), "%02u:%02u:%02u", unsigned(now.wHour),
                          unsigned(now.wMinute), unsigned(now.wSecond));
            CopyText(n.InsertTime, text);
        }
    }
    if (at >= 0) {
        // Works on a copy and hands it to Modify, so the list gets the finished record in one
        // step.
        CZqxOrder merged = reinterpret_cast<CZqxOrder*>(orders.GetPtr())[at];
        merged.MergeFrom(n);
        merged.TickStamp = 0;
        orders.Modify(at, &merged);
        ++ordersChanged;
    } else if (n.VolumeTraded >= 0) {
        // An order the book does not know is added only when its traded volume is not negative.
        CZqxOrder record;
        std::memset(&record, 0, sizeof(record));
        record.MergeFrom(n);
        if (record.OrderStatus == '1') {
            const uint32_t tick = ZqxGetTickCount();
            // A tick count of 0 is stored as 1, so that 0 can stand for no stamp, as set when a
            // known order is updated.
            record.TickStamp = static_cast<int32_t>(tick == 0 ? 1 : tick);
        }
        // Tests against a small limit instead of zero because the price is a floating-point value.
        if (n.LimitPrice < 1e-7 && n.PriceType == '0') record.PriceType = '1';
        record.VolumeLeft = 0;
        char key[16];
        std::snprintf(key, sizeof(key), "%d", static_cast<int>(record.BatchID));
        record.Source[0] = '\0';
        ZqxIniReadString(ini.c_str(), "Source", key, "", record.Source, 24);
        orders.AddItem(&record, 1);
        // Trades may have arrived before their order, so the fill price is worked out now. The
        // pointer is taken after AddItem, which may have moved the storage.
        CalcOrderTradePrice(reinterpret_cast<CZqxOrder*>(orders.GetPtr()) + orders.GetNum() - 1);
        ++ordersChanged;
    }
    // Must follow the storing above: frozen volumes, cancel count and account totals are all
    // computed from the order list.
    UpdateFrozenOnOrderChange(&n);
    CalcCancelTimes();
    UpdateTradeAccount();
}

// The trade is stored first because the fill price and the average of today's opens are computed
// from the trade list. The account comes last, since it sums the margins that the position update
// sets.
void ReferenceBook::TradeNotice(CZqxContract* contract, CZqxTrade* trade) {
    trades.AddItem(trade, 1);
    ++tradesChanged;
    char orderID[32];
    CopyText(orderID, trade->OrderID);
    CalcOrderTradePrice(orderID);
    UpdatePositionOnOrderDeal(contract, trade);
    UpdateTradeAccount();
}

// Keeps the list of single openings in step with a trade: an open adds an entry, a close uses up
// entries on the opposite side from the front. Other offsets change nothing.
void ReferenceBook::ApplyTradeToDetails(bool shfe, const CZqxContract& contract,
                                        const CZqxTrade& trade) {
    if (trade.OffsetFlag == '0') {
        CZqxPositionDetailEx d;
        std::memset(&d, 0, sizeof(d));
        Copy(d.ExchangeID, trade.ExchangeID);
        Copy(d.InstrumentID, trade.InstrumentID);
        Copy(d.TradeID, trade.TradeID);
        d.Direction = trade.Direction;
        d.HedgeFlag = trade.HedgeFlag;
        d.Volume = trade.Volume;
        d.OpenPrice = trade.Price;
        d.OpenDate = tradeDate;
        // The margin is set before adding because AddPositionDetail stores a copy. Sorting
        // afterwards restores the order that closes depend on.
        CalcPositionDetailMargin(&d);
        AddPositionDetail(d);
        SortPositionDetails();
        return;
    }
    if (trade.OffsetFlag != '1' && trade.OffsetFlag != '2') return;
    const bool closeToday = trade.OffsetFlag == '2';
    const double preSettlement = contract.PreSettlementPrice * 0.001;
    const char side = Opposite(trade.Direction);
    // Closing 5 lots against entries of 3 and 4 empties the first, leaves 2 to close and reduces
    // the second to 2.
    int64_t left = trade.Volume;
    for (size_t i = 0; i < details.size() && left > 0; ++i) {
        CZqxPositionDetailEx* d = &details[i];
        if (d->Volume <= 0 || d->HedgeFlag != trade.HedgeFlag || !SameContract(*d, trade) ||
            side == '\0' || d->Direction != side)
            continue;
        const bool openedToday = d->OpenDate == tradeDate;
        // Offset '2' takes only lots opened today. Offset '1' takes only older lots on SHFE, and
        // elsewhere takes both in list order.
        if (closeToday && !openedToday) continue;
        if (!closeToday && shfe && openedToday) continue;
        const int64_t lots = left < d->Volume ? left : d->Volume;
        // The sign turns a price rise into a profit for direction '0' and a loss for the other
        // side.
        const double factor = static_cast<double>(contract.VolumeMultiple) *
                              static_cast<double>(lots) * (d->Direction == '0' ? 1.0 : -1.0);
        // Profit by date counts older lots from the pre-settlement price, profit by trade from the
        // open price. Two long lots opened earlier at 3500, settled at 3520 and sold at 3530 with
        // multiple 10 give 200 by date and 600 by trade.
        const double base = openedToday ? d->OpenPrice : preSettlement;
        d->CloseProfitByTrade += (trade.Price - d->OpenPrice) * factor;
        d->CloseProfitByDate += (trade.Price - base) * factor;
        if (left < d->Volume) {
            d->Volume -= static_cast<int32_t>(left);
            left = 0;
        } else {
            left -= d->Volume;
            d->Volume = 0;
        }
        CalcPositionDetailMargin(d);
    }
    UpdateCloseProfit();
}

// Recomputes both average prices from the details, so ApplyTradeToDetails must have handled the
// trade before. Without the detail capability nothing changes, CostDirty included.
void ReferenceBook::CalcPositionCost(CZqxContract* contract, CZqxPositionEx* p) {
    if ((capabilities & ZQX_CAP_POSITION_DETAIL) == 0) return;
    const bool oldOnly = Is(p->ExchangeID, "SHFE");
    const double preSettlement = contract->PreSettlementPrice * 0.001;
    int64_t total = 0;
    double openSum = 0, positionSum = 0;
    for (const CZqxPositionDetailEx& d : details) {
        if (d.Volume <= 0 || d.Direction != p->Direction || d.HedgeFlag != p->HedgeFlag ||
            !SameContract(d, *p))
            continue;
        const bool today = d.OpenDate == tradeDate;
        // On SHFE today's lots are held in a separate position, so they must not enter this
        // average.
        if (oldOnly && today) continue;
        total += d.Volume;
        openSum += d.Volume * d.OpenPrice;
        // Take 2 older lots opened at 3500, 1 lot of today at 3560 and a settlement of 3530. The
        // open price is 10560 / 3 = 3520 and the position price 10620 / 3 = 3540.
        positionSum += d.Volume * (today ? d.OpenPrice : preSettlement);
    }
    // When the details do not add up to the position's volume, the prices stay as they were and
    // CostDirty stays set.
    if (total != p->Volume) return;
    p->OpenPrice = total != 0 ? openSum / static_cast<double>(total) : 0;
    p->PositionPrice = total != 0 ? positionSum / static_cast<double>(total) : 0;
    p->BaseOpenPrice = p->OpenPrice;
    p->BasePositionPrice = p->PositionPrice;
    p->CostDirty = 0;
}

// Finds volume and average price of the open trades that remain after passing over the earliest
// lots as closed. Both are 0 when there is no matching open trade or the first one has no volume.
void ReferenceBook::CalcTodayOpen(const char* exchange, const char* instrument, char direction,
                                  char hedge, int todayPart, CZqxPositionEx* position, int* volume,
                                  double* price) {
    *volume = 0;
    *price = 0;
    if (direction != '0' && direction != '1') return;
    const char opposite = Opposite(direction);
    const CZqxTrade* list = reinterpret_cast<const CZqxTrade*>(trades.GetPtr());
    const int32_t count = trades.GetNum();
    auto same = [&](const CZqxTrade& t) {
        return Is(t.ExchangeID, exchange) && Is(t.InstrumentID, instrument);
    };
    auto isOpen = [&](const CZqxTrade& t) {
        return t.OffsetFlag == '0' && t.Direction == direction && t.HedgeFlag == hedge && same(t);
    };
    int32_t first = 0;
    while (first < count && !isOpen(list[first]))
        ++first;
    if (first == count || list[first].Volume == 0) return;
    int64_t skip = 0;
    // For today's part the lots to pass over are the sum of the '2' closes. Otherwise they are
    // what was opened beyond the position's present volume, or none when the position holds more
    // than was opened.
    if (todayPart != 0) {
        for (int32_t i = 0; i < count; ++i) {
            const CZqxTrade& t = list[i];
            if (t.OffsetFlag == '2' && t.Direction == opposite && t.HedgeFlag == hedge && same(t))
                skip += t.Volume;
        }
    } else {
        int64_t opened = 0;
        for (int32_t i = first; i < count; ++i)
            if (isOpen(list[i])) opened += list[i].Volume;
        skip = opened - position->Volume;
        if (skip < 0) skip = 0;
    }
    int32_t start = first;
    int64_t startLots = list[first].Volume;
    // Take opens of 3 at 100 and 4 at 110 with a position of 5, so 2 are passed over. The first
    // trade keeps 1 lot, and the result is 5 lots at (100 + 440) / 5 = 108.
    for (int32_t i = first; i < count; ++i) {
        if (!isOpen(list[i])) continue;
        if (skip >= list[i].Volume) {
            skip -= list[i].Volume;
            continue;
        }
        start = i;
        startLots = list[i].Volume - skip;
        break;
    }
    int64_t lots = startLots;
    double sum = static_cast<double>(startLots) * list[start].Price;
    for (int32_t i = start + 1; i < count; ++i) {
        if (!isOpen(list[i])) continue;
        lots += list[i].Volume;
        sum += static_cast<double>(list[i].Volume) * list[i].Price;
    }
    if (lots > 0) {
        *volume = Clamp(lots);
        *price = sum / static_cast<double>(lots);
    }
}

// Applies a trade to the first position it fits and stops there; an open that fits none creates
// one. Details are updated first because costs and margins below are read from them. A null
// contract leaves details and positions alone.
void ReferenceBook::UpdatePositionOnOrderDeal(CZqxContract* contract, CZqxTrade* trade) {
    if (contract == nullptr) return;
    const CZqxTrade& t = *trade;
    const bool shfe = Is(t.ExchangeID, "SHFE");
    if ((capabilities & ZQX_CAP_POSITION_DETAIL) != 0) ApplyTradeToDetails(shfe, *contract, t);

    for (size_t i = 0; i < positions.size(); ++i) {
        CZqxPositionEx* pos = &positions[i];
        if (pos->HedgeFlag != t.HedgeFlag || !SameContract(*pos, t)) continue;
        const char side = pos->Direction;
        if (side != '0' && side != '1') continue;
        const char closer = Opposite(side);
        const int8_t date = pos->PositionDate;
        int effect = 0;  // 1 add, 2 reduce
        // An open adds to a position dated 0 or 2 on its own side. Offset '1' reduces one dated 0
        // or 1 and offset '2' one dated 2, both on the opposite side.
        if (t.Direction == side && t.OffsetFlag == '0')
            effect = (date == 0 || date == 2) ? 1 : 0;
        else if (t.Direction == closer && t.OffsetFlag == '1')
            effect = (date == 0 || date == 1) ? 2 : 0;
        else if (t.Direction == closer && t.OffsetFlag == '2')
            effect = date == 2 ? 2 : 0;
        if (effect == 0) continue;

        if (effect == 1) {
            const int64_t held = pos->Volume;
            const int64_t added = t.Volume;
            const double total = static_cast<double>(held + added);
            // Skips the average when there are no lots to divide by. Holding 2 at 100 and adding 1
            // at 130 gives 330 / 3 = 110. The base prices are left alone, since they serve as the
            // price of the older lots later.
            if (held + added != 0) {
                pos->OpenPrice = (added * t.Price + held * pos->OpenPrice) / total;
                pos->PositionPrice = (added * t.Price + held * pos->PositionPrice) / total;
            }
            pos->Volume = Clamp(held + added);
        } else {
            pos->Volume = Clamp(static_cast<int64_t>(pos->Volume) - t.Volume);
            if (pos->Volume <= 0) {
                // Erasing makes pos invalid, so the function returns at once.
                positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(i));
                ++accountChanged;
                return;
            }
            int todayVolume = 0;
            double todayPrice = 0;
            char exchange[12], instrument[32];
            Copy(exchange, pos->ExchangeID);
            Copy(instrument, pos->InstrumentID);
            switch (pos->PositionDate) {
                case 0: {
                    // The position's volume is already reduced at this point, which the count of
                    // passed-over lots depends on.
                    CalcTodayOpen(exchange, instrument, pos->Direction, pos->HedgeFlag, 0, pos,
                                  &todayVolume, &todayPrice);
                    const double held = pos->Volume;
                    const double older = held - todayVolume;
                    // Today's remaining lots count at their own average and the rest at the base
                    // price. With 5 held, 2 of them from today at 110 and a base of 100, the
                    // result is (220 + 300) / 5 = 104. The volume is above zero here, as an
                    // emptied position has already returned.
                    pos->OpenPrice = (todayVolume * todayPrice + older * pos->BaseOpenPrice) / held;
                    pos->PositionPrice =
                        (todayVolume * todayPrice + older * pos->BasePositionPrice) / held;
                    // While older lots remain, the details can give a better average than the base
                    // price. If they do not match, the values just set stay.
                    if (pos->Volume > todayVolume) {
                        pos->CostDirty = 1;
                        CalcPositionCost(contract, pos);
                    }
                    break;
                }
                case 1:
                    pos->CostDirty = 1;
                    CalcPositionCost(contract, pos);
                    break;
                case 2:
                    CalcTodayOpen(exchange, instrument, pos->Direction, pos->HedgeFlag, 1, pos,
                                  &todayVolume, &todayPrice);
                    // This position holds only today's lots, so no settlement price enters and
                    // both prices are the same.
                    pos->OpenPrice = todayPrice;
                    pos->PositionPrice = todayPrice;
                    break;
                default:
                    break;
            }
        }
        // Comes after the details were reduced, so the margin covers the lots still held.
        CalcPositionMargin(pos);
        ++accountChanged;
        return;
    }
    // A close that fits no position creates nothing.
    if (t.OffsetFlag != '0') return;
    CZqxPositionEx created;
    std::memset(&created, 0, sizeof(created));
    Copy(created.ExchangeID, contract->ExchangeID);
    Copy(created.InstrumentID, contract->InstrumentID);
    created.Direction = t.Direction;
    created.HedgeFlag = t.HedgeFlag;
    created.Volume = t.Volume;
    created.OpenPrice = t.Price;
    created.PositionPrice = t.Price;
    created.BaseOpenPrice = t.Price;
    created.BasePositionPrice = t.Price;
    // SHFE keeps today's lots apart from older ones, so a new position there is dated 2; elsewhere
    // one position dated 0 covers both.
    created.PositionDate = shfe ? 2 : 0;
    // Finds the detail that this same trade added above. It runs before AddPosition, which stores
    // a copy.
    CalcPositionMargin(&created);
    AddPosition(created);
    SortPositions();
    ++accountChanged;
}
