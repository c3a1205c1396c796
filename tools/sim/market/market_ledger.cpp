/*
 * Keeps one account's lots, orders and trades, and derives positions and funds from them on
 * request. Booking a trade either appends a lot group or eats into existing ones, and it stores
 * margin and realised profit on the lots themselves. Positions and funds are not cached: each
 * query walks the lots and orders again with the current prices. Frozen amounts likewise come
 * straight from the orders still working, so an order's status and traded volume must be up to
 * date before anything is queried.
 */
#include "market_ledger.h"

#include <algorithm>

namespace zqxsim {

namespace {

// Part 0 accepts every lot, part 2 only lots opened today and part 1 only older ones.
bool Today(const SimLot& lot, int part) {
    return part == 0 || (part == 2) == lot.today;
}

double Sign(char direction) {
    return direction == '0' ? 1.0 : -1.0;
}

}  // namespace

// The account and the view are copied, but the view holds pointers. The contract and price vectors
// must outlive the ledger, and a price changed in them shows up in the next query.
CSimLedger::CSimLedger(const SimMarketAccount& accountConfig, const SimMarketView& marketView)
    : account(accountConfig), view(marketView) {}

void CSimLedger::AddHolding(size_t contract, const SimHolding& holding,
                            const std::string& tradeId) {
    SimLot lot;
    lot.contract = contract;
    lot.exchange = Spec(contract).exchange;
    lot.instrument = Spec(contract).instrument;
    lot.direction = holding.direction;
    lot.hedge = holding.hedge;
    lot.volume = holding.volume;
    lot.openPrice = holding.openPrice;
    lot.openDate = holding.openDate;
    lot.today = false;
    lot.tradeId = tradeId;
    // Computed after the other fields, because LotMargin reads the contract, direction, hedge,
    // volume and today flag of the lot.
    lot.margin = LotMargin(lot);
    lots.push_back(lot);
}

bool CSimLedger::IsShfe(size_t contract) const {
    return Spec(contract).exchange == "SHFE";
}

bool CSimLedger::IsStock(size_t contract) const {
    return SimIsStockExchange(Spec(contract).exchange);
}

int CSimLedger::ClosePart(size_t contract, char offset) const {
    if (!IsShfe(contract)) return 0;
    return offset == '2' ? 2 : 1;
}

char CSimLedger::AppliedOffset(size_t contract, char offset) const {
    if (offset == '0') return '0';
    return IsShfe(contract) ? offset : '1';
}

// A hedge flag other than '3' or '2' falls back to the speculation slot.
const SimMarginRate& CSimLedger::MarginSlot(size_t contract, char hedge) const {
    const SimContractSpec& spec = Spec(contract);
    if (hedge == '3') return spec.margin[1];
    if (hedge == '2') return spec.margin[2];
    return spec.margin[0];
}

double CSimLedger::MarginPerLot(size_t contract, char direction, char hedge, double price) const {
    const SimMarginRate& rate = MarginSlot(contract, hedge);
    const double byMoney = direction == '0' ? rate.longByMoney : rate.shortByMoney;
    const double byVolume = direction == '0' ? rate.longByVolume : rate.shortByVolume;
    return byMoney * price * Spec(contract).volumeMultiple + byVolume;
}

double CSimLedger::CommissionPerLot(size_t contract, char offset, double price) const {
    return SimCommissionPerLot(Spec(contract), offset, price);
}

// Once an order is finished or fully traded it freezes nothing, so margin is released without a
// separate step. A partial fill frees its share: with 5 lots ordered and 2 traded, 3 remain frozen
// at the limit price.
double CSimLedger::FrozenMargin(const SimOrder& order) const {
    if (!order.Working() || order.Rest() <= 0 || order.offset != '0') return 0;
    return MarginPerLot(order.contract, order.direction, order.hedge, order.limitPrice) *
           order.Rest();
}

// A close-today order outside SHFE is a plain close there, so it holds back the close rate
// that its trades will be charged.
double CSimLedger::FrozenCommission(const SimOrder& order) const {
    if (!order.Working() || order.Rest() <= 0) return 0;
    const char offset = AppliedOffset(order.contract, order.offset);
    return CommissionPerLot(order.contract, offset, order.limitPrice) * order.Rest();
}

// The price that by-date profit and margin start from. An old lot opened at 3400 with a previous
// settlement of 3500 counts from 3500, while a lot opened today at 3510 counts from 3510.
double CSimLedger::Basis(const SimLot& lot) const {
    return lot.today ? lot.openPrice : Spec(lot.contract).preSettlement;
}

double CSimLedger::LotMargin(const SimLot& lot) const {
    return MarginPerLot(lot.contract, lot.direction, lot.hedge, Basis(lot)) * lot.volume;
}

// The trade's offset must already be the applied one, since it selects the commission rate
// directly. Lots are closed in list order, which is what makes closing first in, first out, so
// lots must be appended in the order they were opened.
int32_t CSimLedger::Book(SimTrade& trade) {
    const SimContractSpec& spec = Spec(trade.contract);
    if (trade.offset == '0') {
        SimLot lot;
        lot.contract = trade.contract;
        lot.exchange = trade.exchange;
        lot.instrument = trade.instrument;
        lot.direction = trade.direction;
        lot.hedge = trade.hedge;
        lot.volume = trade.volume;
        lot.openPrice = trade.price;
        lot.openDate = view.tradingDay;
        lot.today = true;
        lot.tradeId = trade.tradeId;
        lot.margin = LotMargin(lot);
        lots.push_back(lot);
    } else {
        // A buy closes short lots and a sell closes long ones, so the lots to search are on the
        // side opposite the trade.
        const char side = trade.direction == '0' ? '1' : '0';
        const int part = ClosePart(trade.contract, trade.offset);
        int32_t left = trade.volume;
        for (SimLot& lot : lots) {
            if (left <= 0) break;
            if (lot.volume <= 0 || lot.contract != trade.contract || lot.direction != side ||
                lot.hedge != trade.hedge || !Today(lot, part))
                continue;
            const int32_t n = std::min(left, lot.volume);
            // The sign turns a price rise into a gain for long lots and a loss for short ones.
            // Closing 1 old long lot of rb2505, opened at 3400 and settled at 3500, at 3520 adds
            // 1200 by trade but 200 by date.
            const double scale = static_cast<double>(spec.volumeMultiple) * n * Sign(lot.direction);
            lot.closeProfitByTrade += (trade.price - lot.openPrice) * scale;
            lot.closeProfitByDate += (trade.price - Basis(lot)) * scale;
            lot.volume -= n;
            lot.margin = LotMargin(lot);
            left -= n;
        }
        // Whatever found no matching lot is cut from the trade: a close of 3 against 2 held lots
        // is booked as 2. This comes before the commission, so only booked lots are charged, and a
        // trade cut to 0 is not recorded.
        trade.volume -= left;
    }
    trade.commission = CommissionPerLot(trade.contract, trade.offset, trade.price) * trade.volume;
    if (trade.volume > 0) trades.push_back(trade);
    return trade.volume;
}

int32_t CSimLedger::FrozenOf(const SimPositionRecord& record) const {
    int32_t frozen = 0;
    for (const SimOrder& o : orders) {
        // A closing order holds lots of the opposite direction, so an order with the record's own
        // direction is skipped, as are opening orders.
        if (!o.Working() || o.offset == '0' || o.contract != record.contract ||
            o.hedge != record.hedge || o.direction == record.direction)
            continue;
        if (ClosePart(o.contract, o.offset) == record.positionDate) frozen += o.Rest();
    }
    // Shares bought today are not for sale before the next trading day.
    if (IsStock(record.contract) && record.direction == '0') frozen += record.todayVolume;
    return frozen;
}

// Groups the lots by contract, direction, hedge and date part. Prices are first summed weighted by
// volume and turned into averages at the end.
std::vector<SimPositionRecord> CSimLedger::Positions() const {
    std::vector<SimPositionRecord> records;
    for (const SimLot& lot : lots) {
        const int part = IsShfe(lot.contract) ? (lot.today ? 2 : 1) : 0;
        auto it = std::find_if(records.begin(), records.end(), [&](const SimPositionRecord& r) {
            return r.contract == lot.contract && r.direction == lot.direction &&
                   r.hedge == lot.hedge && r.positionDate == part;
        });
        if (it == records.end()) {
            SimPositionRecord r;
            r.contract = lot.contract;
            r.exchange = lot.exchange;
            r.instrument = lot.instrument;
            r.direction = lot.direction;
            r.hedge = lot.hedge;
            r.positionDate = part;
            records.push_back(r);
            // push_back may move the vector's storage, so the iterator is taken again before it is
            // used below.
            it = records.end() - 1;
        }
        const double multiple = Spec(lot.contract).volumeMultiple;
        const double scale = multiple * lot.volume * Sign(lot.direction);
        it->volume += lot.volume;
        (lot.today ? it->todayVolume : it->yesterdayVolume) += lot.volume;
        it->openPrice += lot.openPrice * lot.volume;  // sums until divided below
        it->positionPrice += Basis(lot) * lot.volume;
        it->margin += lot.margin;
        it->closeProfitByDate += lot.closeProfitByDate;
        it->closeProfitByTrade += lot.closeProfitByTrade;
        it->positionProfitByDate += (Price(lot.contract) - Basis(lot)) * scale;
        it->positionProfitByTrade += (Price(lot.contract) - lot.openPrice) * scale;
    }
    std::vector<SimPositionRecord> held;
    for (SimPositionRecord& r : records) {
        // Fully closed groups are dropped, which also keeps the averages from dividing by 0. Their
        // close profits therefore appear in Funds() but not here.
        if (r.volume <= 0) continue;
        r.openPrice /= r.volume;
        r.positionPrice /= r.volume;
        r.frozenVolume = FrozenOf(r);
        held.push_back(r);
    }
    std::stable_sort(held.begin(), held.end(),
                     [](const SimPositionRecord& a, const SimPositionRecord& b) {
                         if (a.contract != b.contract) return a.contract < b.contract;
                         if (a.direction != b.direction) return a.direction < b.direction;
                         if (a.hedge != b.hedge) return a.hedge < b.hedge;
                         return a.positionDate < b.positionDate;
                     });
    return held;
}

// Rebuilds all positions on each call and returns 0 when no record matches. With 500 shares held,
// 200 of them bought today, and a working sell order for 100, 200 can still be sold.
int32_t CSimLedger::Closable(size_t contract, char positionDirection, char hedge, int part) const {
    for (const SimPositionRecord& r : Positions()) {
        if (r.contract == contract && r.direction == positionDirection && r.hedge == hedge &&
            r.positionDate == part)
            return std::max(0, r.volume - r.frozenVolume);
    }
    return 0;
}

SimFunds CSimLedger::Funds() const {
    SimFunds f;
    f.preBalance = account.preBalance;
    for (const SimBankTransfer& t : account.transfers) {
        // A transfer with date 0 counts as today's; one dated on another day is left out.
        if (t.date != 0 && t.date != view.tradingDay) continue;
        (t.direction == '2' ? f.withdraw : f.deposit) += t.amount;
    }
    for (const SimTrade& t : trades)
        f.commission += t.commission;
    for (const SimOrder& o : orders) {
        f.frozenMargin += FrozenMargin(o);
        f.frozenCommission += FrozenCommission(o);
    }
    f.frozenCash = f.frozenMargin + f.frozenCommission;
    // Emptied lots are included on purpose: their volume of 0 adds no margin or position profit,
    // but their close profits still count.
    for (const SimLot& lot : lots) {
        const double scale = static_cast<double>(Spec(lot.contract).volumeMultiple) * lot.volume *
                             Sign(lot.direction);
        f.margin += lot.margin;
        f.closeProfitByDate += lot.closeProfitByDate;
        f.closeProfitByTrade += lot.closeProfitByTrade;
        f.positionProfitByDate += (Price(lot.contract) - Basis(lot)) * scale;
        f.positionProfitByTrade += (Price(lot.contract) - lot.openPrice) * scale;
    }
    // Only the by-date profits enter the balance; the by-trade figures are reported beside it.
    // Adding both would count the same price moves twice.
    f.balance = f.preBalance + f.deposit - f.withdraw + f.closeProfitByDate +
                f.positionProfitByDate - f.commission;
    f.available = f.balance - f.margin - f.frozenCash;
    return f;
}

}  // namespace zqxsim
