// Orders, cancels, the maximum volume, the password change, and matching against the path.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "market_lines.h"
#include "market_state.h"
#include "market_texts_gbk.h"

namespace zqxsim {

namespace {

// Accepts a field of exactly one character from allowed, so an empty text or "01" fails. *value is
// written only on success.
bool OneOf(const std::string& field, const char* allowed, char* value) {
    if (field.size() != 1) return false;
    for (const char* p = allowed; *p; ++p) {
        if (field[0] == *p) {
            *value = field[0];
            return true;
        }
    }
    return false;
}

// Gives the side that a closing order reduces: an order of direction '1' closes what is held in
// direction '0'.
char Opposite(char direction) {
    return direction == '0' ? '1' : '0';
}

// A whole-text decimal field that may be empty (0).
bool OptionalInt(const std::string& text, int32_t* value) {
    *value = 0;
    return text.empty() || SimParseInt(text, value);
}

// Pads with zeros to at least width digits: 12 at width 8 becomes "00000012". A longer number is
// not cut, so ids stay distinct.
std::string Digits(uint64_t n, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(n));
    return text;
}

}  // namespace

// Makes all its checks before it changes anything, so a refused order uses no sequence number and
// leaves no trace in the ledger. After that the order is stored, answered, announced and, if the
// price allows, filled at once.
void CSimMarket::Impl::InsertOrder(const SimRequest& r, size_t account, SimOutlet& out) {
    CSimLedger& ledger = accounts[account]->ledger;
    const int found = FindContract(SimField(r, 9), SimField(r, 10));
    if (found < 0) return Refuse(r, out, kSimErrNoContract, kSimMarketTextNoContract);
    const size_t c = static_cast<size_t>(found);

    SimOrder o;
    if (!OneOf(SimField(r, 11), "01", &o.direction) || !OneOf(SimField(r, 12), "012", &o.offset) ||
        !OneOf(SimField(r, 13), "123", &o.hedge))
        return Refuse(r, out, kSimErrBadFlags, kSimMarketTextBadFlags);
    // A stock can't be opened in direction '1'; QueryMaxVolume answers 0 for the same case.
    if (ledger.IsStock(c) && o.direction == '1' && o.offset == '0')
        return Refuse(r, out, kSimErrNoShortStock, kSimMarketTextNoShortStock);
    if (!SimParseInt(SimField(r, 14), &o.volumeTotal) || o.volumeTotal < 1 ||
        o.volumeTotal > kSimMaxOrderVolume)
        return Refuse(r, out, kSimErrBadVolume, kSimMarketTextBadVolume);
    double price = 0;
    if (!SimParseDouble(SimField(r, 15), &price) || price < 0 || price > 1e9)
        return Refuse(r, out, kSimErrBadPrice, kSimMarketTextBadPrice);
    const double tick = contracts[c].priceTick;
    if (price > 0) {
        // Prices are matched as whole ticks. With a tick of 0.2, 94.8 becomes 474 ticks and is
        // accepted; 94.9 lands a tenth away from the nearest grid price and is refused. The
        // tolerance only absorbs rounding, and grows with the price.
        o.limitTicks = std::llround(price / tick);
        const double onGrid = static_cast<double>(o.limitTicks) * tick;
        // The test for less than 1 tick is needed on its own: a tiny price such as 0.0000001
        // rounds to 0 ticks and would pass the tolerance.
        if (o.limitTicks < 1 || std::fabs(onGrid - price) > 1e-6 * std::max(1.0, price))
            return Refuse(r, out, kSimErrBadPrice, kSimMarketTextBadPrice);
        o.limitPrice = onGrid;
    } else {
        o.priceType = '1';  // a zero price is a market order
    }
    if (!OptionalInt(SimField(r, 20), &o.extraInt2) || !OptionalInt(SimField(r, 21), &o.extraInt3))
        return Refuse(r, out, kSimErrBadRequest, kSimMarketTextBadRequest);

    if (o.offset == '0') {
        // A market order has no limit, so its cost is estimated at the current price.
        const double at = price > 0 ? o.limitPrice : prices[c];
        // With a margin of 400 and a commission of 3 per lot, 10 lots need 4030. The small
        // allowance in the comparison lets an order through that uses the available funds exactly.
        const double need = (ledger.MarginPerLot(c, o.direction, o.hedge, at) +
                             ledger.CommissionPerLot(c, '0', at)) *
                            o.volumeTotal;
        if (need > ledger.Funds().available + 1e-9)
            return Refuse(r, out, kSimErrNoFunds, kSimMarketTextNoFunds);
    } else if (o.volumeTotal >
               ledger.Closable(c, Opposite(o.direction), o.hedge, ledger.ClosePart(c, o.offset))) {
        // An order that closes is checked against the closable volume of the opposite direction,
        // with the same hedge flag and the part of the position its offset selects. Funds are not
        // checked here.
        return Refuse(r, out, kSimErrNoPosition, kSimMarketTextNoPosition);
    }

    // One counter serves all accounts, so seq also gives the order of arrival that MatchAll sorts
    // by, and the number CancelOrder accepts as a key.
    o.seq = ++orderSeq;
    o.orderId = Digits(o.seq, 8);
    o.sysId = Digits(o.seq, 12);
    o.contract = c;
    o.exchange = contracts[c].exchange;
    o.instrument = contracts[c].instrument;
    o.status = '1';
    o.statusMsg = kSimMarketTextWorking;
    o.insertTime = Clock();
    o.shareholder = SimField(r, 16);
    o.extraText = SimField(r, 17);
    o.extraChar = SimField(r, 19);
    std::vector<SimOrder>& orders = ledger.Orders();
    orders.push_back(o);
    // The index is kept because Fill looks the order up in the ledger; from here on the local o is
    // only a copy of its first state.
    const size_t index = orders.size() - 1;

    // The answer goes out before any notice, so the requesting client knows the order's id when
    // notices about it arrive.
    Reply(out, r.connection,
          {SimAnswerHead('A', r.code, r.requestNo) + o.orderId + "|" + o.sysId + "|" +
           o.insertTime + "|"});
    Notify(out, account, {SimOrderNotice(ledger.Account().account, o)});

    // Compared in ticks, so equality is exact. At a current 474 ticks, direction '0' trades with a
    // limit of 474 or more and direction '1' with 474 or less.
    const bool marketable =
        o.priceType == '1' ||
        (o.direction == '0' ? o.limitTicks >= paths[c].Ticks() : o.limitTicks <= paths[c].Ticks());
    if (marketable && liquidity[c] > 0)
        Fill(account, index, std::min(o.volumeTotal, liquidity[c]), out);
    // A market order takes what the step offers; the rest does not wait.
    SimOrder& placed = orders[index];
    // Fill changed the stored order, so that one decides. A market order for 10 lots that meets a
    // liquidity of 4 keeps its 4 traded lots and ends with status '4'. It must end here, because
    // MatchAll picks up only priceType '0'.
    if (placed.priceType == '1' && placed.Working()) {
        placed.status = '4';
        placed.statusMsg = kSimMarketTextMarketRestCancelled;
        Notify(out, account, {SimOrderNotice(ledger.Account().account, placed)});
    }
}

// Shared by InsertOrder and MatchAll, which decide beforehand whether the limit is met; no limit
// is checked here.
void CSimMarket::Impl::Fill(size_t account, size_t index, int32_t volume, SimOutlet& out) {
    CSimLedger& ledger = accounts[account]->ledger;
    SimOrder& o = ledger.Orders()[index];
    SimTrade t;
    // The number is only proposed here. tradeSeq moves on after the ledger has booked the trade,
    // so a trade that fails leaves no gap.
    t.tradeId = std::to_string(tradeSeq + 1);
    t.orderId = o.orderId;
    t.sysId = o.sysId;
    t.contract = o.contract;
    t.exchange = o.exchange;
    t.instrument = o.instrument;
    t.direction = o.direction;
    t.offset = ledger.AppliedOffset(o.contract, o.offset);
    t.hedge = o.hedge;
    // The trade takes the current price, not the limit: an order of direction '0' limited to 475
    // ticks trades at 474 if that is the price.
    t.price = prices[o.contract];
    t.volume = std::min(volume, o.Rest());
    t.time = Clock();
    t.tradingDay = config.tradingDay;
    // Booking comes before any change to the order or the liquidity, so a trade the ledger does
    // not take leaves both as they were and sends no notice.
    if (t.volume <= 0 || ledger.Book(t) <= 0) return;
    ++tradeSeq;
    o.volumeTraded += t.volume;
    o.tradedAmount += t.price * t.volume;
    // Depends on volumeTraded having been raised first. After 4 of 10 lots the status is '2'; once
    // the other 6 are done it is '3'.
    o.status = o.Rest() == 0 ? '3' : '2';
    o.statusMsg = o.status == '3' ? kSimMarketTextAllTraded : kSimMarketTextPartlyTraded;
    // The liquidity is shared by all accounts until the next Step refills it, so each fill leaves
    // less for later orders.
    liquidity[o.contract] -= t.volume;
    const std::string& name = ledger.Account().account;
    Notify(out, account, {SimOrderNotice(name, o), SimTradeNotice(name, t)});
}

void CSimMarket::Impl::MatchAll(SimOutlet& out) {
    struct Working {
        uint64_t seq;
        size_t account;
        size_t order;
    };
    // Collects positions rather than pointers, from all accounts, because the liquidity has to be
    // shared out across them.
    std::vector<Working> queue;
    for (size_t a = 0; a < accounts.size(); ++a) {
        const std::vector<SimOrder>& orders = accounts[a]->ledger.Orders();
        for (size_t i = 0; i < orders.size(); ++i) {
            if (orders[i].Working() && orders[i].priceType == '0')
                queue.push_back({orders[i].seq, a, i});
        }
    }
    // Earlier orders go first whatever their limits, since all trade at the same current price. No
    // two orders share a seq, so the result is fully determined.
    std::sort(queue.begin(), queue.end(),
              [](const Working& x, const Working& y) { return x.seq < y.seq; });
    for (const Working& w : queue) {
        const SimOrder& o = accounts[w.account]->ledger.Orders()[w.order];
        const int64_t now = paths[o.contract].Ticks();
        const bool marketable = o.direction == '0' ? o.limitTicks >= now : o.limitTicks <= now;
        // Liquidity is read again for each order. With 5 lots left, an earlier order for 4 gets 4
        // and a later one for 3 gets 1; its other 2 lots wait for another step.
        if (marketable && liquidity[o.contract] > 0)
            Fill(w.account, w.order, std::min(o.Rest(), liquidity[o.contract]), out);
    }
}

// Searches only the account's own orders, so the id of another account's order is answered as
// unknown.
void CSimMarket::Impl::CancelOrder(const SimRequest& r, size_t account, SimOutlet& out) {
    CSimLedger& ledger = accounts[account]->ledger;
    std::vector<SimOrder>& orders = ledger.Orders();
    const std::string& id = SimField(r, 9);
    int32_t keyNo = 0;
    OptionalInt(SimField(r, 10), &keyNo);
    auto it = std::find_if(orders.begin(), orders.end(),
                           [&](const SimOrder& o) { return !id.empty() && o.orderId == id; });
    // The key number is a fallback for when the id in field 9 finds nothing: 12 names the order
    // whose id is "00000012". Zero or less means no key.
    if (it == orders.end() && keyNo > 0) {
        it = std::find_if(orders.begin(), orders.end(),
                          [&](const SimOrder& o) { return o.seq == static_cast<uint64_t>(keyNo); });
    }
    if (it == orders.end()) return Refuse(r, out, kSimErrNoOrder, kSimMarketTextNoOrder);
    if (!it->Working()) return Refuse(r, out, kSimErrOrderFinal, kSimMarketTextOrderFinal);
    // Only the rest is given up; lots already traded stay in volumeTraded and in the ledger.
    it->status = '4';
    it->statusMsg = kSimMarketTextCancelled;
    Reply(out, r.connection, {SimAnswerHead('A', r.code, r.requestNo) + it->orderId + "|"});
    Notify(out, account, {SimOrderNotice(ledger.Account().account, *it)});
}

void CSimMarket::Impl::ChangePassword(const SimRequest& r, size_t account, SimOutlet& out) {
    int32_t kind = 0;
    if (!SimParseInt(SimField(r, 11), &kind))
        return Refuse(r, out, kSimErrBadRequest, kSimMarketTextBadRequest);
    SimMarketAccountState& state = *accounts[account];
    // Every kind of password starts as the trading password.
    auto known = state.passwords.find(kind);
    const std::string current =
        known != state.passwords.end() ? known->second : state.ledger.Account().password;
    // Dispatch skips its password check for this request, so this comparison has to stay ahead of
    // every change below.
    if (SimField(r, 9) != current)
        return Refuse(r, out, kSimErrWrongCurrentPassword, kSimMarketTextWrongPassword);
    const std::string& next = SimField(r, 10);
    if (next.empty()) return Refuse(r, out, kSimErrBadRequest, kSimMarketTextBadNewPassword);
    state.passwords[kind] = next;
    // Only kind 0 is passed on. The change is queued because the lock is held here; Handle tells
    // the listener after releasing it.
    if (kind == 0) changedPasswords.emplace_back(state.ledger.Account().account, next);
    Reply(out, r.connection, {SimAnswerHead('A', r.code, r.requestNo)});
}

void CSimMarket::Impl::QueryMaxVolume(const SimRequest& r, size_t account, SimOutlet& out) {
    const CSimLedger& ledger = accounts[account]->ledger;
    // The instrument comes before the exchange in this request, the reverse of InsertOrder.
    const int found = FindContract(SimField(r, 10), SimField(r, 9));
    if (found < 0) return Refuse(r, out, kSimErrNoContract, kSimMarketTextNoContract);
    const size_t c = static_cast<size_t>(found);
    char direction = 0;
    char close = 0;
    char hedge = 0;
    if (!OneOf(SimField(r, 12), "01", &direction) || !OneOf(SimField(r, 13), "01", &close) ||
        !OneOf(SimField(r, 14), "01", &hedge))
        return Refuse(r, out, kSimErrBadFlags, kSimMarketTextBadFlags);
    double price = 0;
    if (!SimParseDouble(SimField(r, 11), &price) || price < 0 || price > 1e9)
        return Refuse(r, out, kSimErrBadPrice, kSimMarketTextBadPrice);
    // This request writes hedge as '0' or '1', while the ledger is asked with '1' or '3'.
    const char hedgeFlag = hedge == '1' ? '3' : '1';

    int64_t volume = 0;
    if (close == '1') {
        volume = ledger.Closable(c, Opposite(direction), hedgeFlag, ledger.ClosePart(c, '1'));
    } else if (!(ledger.IsStock(c) && direction == '1')) {
        // A price of 0 means the current one. Unlike in InsertOrder, the price need not lie on the
        // tick grid.
        const double at = price > 0 ? price : prices[c];
        const double perLot =
            ledger.MarginPerLot(c, direction, hedgeFlag, at) + ledger.CommissionPerLot(c, '0', at);
        const double available = ledger.Funds().available;
        // With 10000 available and 403 per lot the quotient is about 24.8, so 24 lots. The small
        // addition keeps a quotient that rounding left just below a whole number from losing a
        // lot. A lot that costs nothing is bounded only by the order limit.
        volume = perLot > 0 ? static_cast<int64_t>(std::floor(available / perLot + 1e-9))
                            : kSimMaxOrderVolume;
    }
    // Negative funds would give a negative volume, which becomes 0; the upper bound is the largest
    // volume InsertOrder accepts.
    volume = std::max<int64_t>(0, std::min<int64_t>(volume, kSimMaxOrderVolume));
    Reply(out, r.connection,
          {SimAnswerHead('A', r.code, r.requestNo) + std::to_string(volume) + "|"});
}

}  // namespace zqxsim
