/*
 * Runs a simulated market that answers client requests, moves prices in steps and matches waiting
 * orders against them. Handle passes a request to Dispatch, which checks its form and login, ties
 * the connection to the account and calls the matching handler; handlers answer through Reply and
 * inform the account's connections through Notify. Step moves the prices, refills the liquidity,
 * sends quotes and then matches. Public calls that touch the state take the one mutex, and the
 * Impl methods rely on it being held, so they must not call back into the public ones.
 */
#include "sim_market.h"

#include <cmath>
#include <cstdio>

#include "market_lines.h"
#include "market_state.h"
#include "market_texts_gbk.h"

namespace zqxsim {

namespace {

// Fields a request must have (up to its last one that matters) to be answered.
int RequiredFields(int code) {
    // Also serves as the list of supported codes, so a new request needs an entry here as well as
    // in Dispatch. Optional fields are not counted: 6021 needs 15, though InsertOrder reads up to
    // field 21.
    switch (code) {
        case 6053:
            return 10;
        case 6022:
            return 9;
        case 6023:
            return 11;
        case 6021:
        case 6044:
            return 15;
        case 6012:
        case 6013:
        case 6014:
        case 6019:
        case 6040:
        case 4005:
        case 6103:
        case 6106:
            return 8;
        default:
            return 0;  // not served
    }
}

// Each contract walks its own path, still fixed by the one seed.
uint64_t PathSeed(uint64_t seed, size_t contract) {
    // Unsigned arithmetic wraps, which is well defined and the same on every machine. The
    // contract's position enters the result, so reordering the configured contracts changes their
    // paths.
    return seed * 0x100000001B3ull + (contract + 1) * 0x9E3779B97F4A7C15ull;
}

}  // namespace

// The order matters: ticks are made valid before prices are divided by them, and contracts, prices
// and paths are filled before the ledgers get pointers to them.
CSimMarket::Impl::Impl(const SimMarketConfig& configuration) : config(configuration) {
    contracts = config.contracts;
    for (SimContractSpec& c : contracts) {
        // Written as a negation so that a NaN is replaced too, not only zero and negative values.
        if (!(c.priceTick > 0)) c.priceTick = 1;
        if (c.volumeMultiple < 1) c.volumeMultiple = 1;
        // Moves the settlement price onto the grid: 94.87 with a tick of 0.2 is 474.35 ticks, so
        // 474, which gives 94.8.
        c.preSettlement = std::llround(c.preSettlement / c.priceTick) * c.priceTick;
    }
    // Sized before the loop because SetTicks writes prices by index.
    prices.assign(contracts.size(), 0);
    liquidity.assign(contracts.size(), 0);
    for (size_t i = 0; i < contracts.size(); ++i) {
        const SimContractSpec& c = contracts[i];
        const double start = c.startPrice > 0 ? c.startPrice : c.preSettlement;
        // The path must exist before SetTicks, which stores the ticks in it.
        paths.emplace_back(PathSeed(config.seed, i), ToTicks(i, start), c.maxStepTicks);
        SetTicks(i, paths.back().Ticks());
        // Gives orders something to trade against before the first Step.
        liquidity[i] = c.lotsPerStep;
    }
    SimMarketView view;
    // The ledgers see prices through these pointers, so each new price reaches them without a
    // call. The vectors must stay members of this object and outlive the ledgers.
    view.contracts = &contracts;
    view.prices = &prices;
    view.tradingDay = config.tradingDay;
    for (const SimMarketAccount& a : config.accounts) {
        accounts.push_back(std::make_unique<SimMarketAccountState>(a, view));
        SimMarketAccountState& state = *accounts.back();
        state.passwords[0] = a.password;
        for (const SimHolding& h : a.yesterday) {
            const int c = FindContract(h.exchange, h.instrument);
            // A holding with an unknown contract, no volume or a bad direction is left out without
            // an error.
            if (c < 0 || h.volume <= 0 || (h.direction != '0' && h.direction != '1')) continue;
            SimHolding held = h;
            if (held.openDate == 0) held.openDate = config.previousDay;
            // Holdings draw on the same counter as trades, so their numbers can't clash: after
            // three holdings the first trade gets id "4".
            state.ledger.AddHolding(static_cast<size_t>(c), held, std::to_string(++tradeSeq));
        }
    }
}

int CSimMarket::Impl::FindContract(const std::string& exchange,
                                   const std::string& instrument) const {
    // If a contract is listed twice the first entry wins, and the second can't be reached by name.
    for (size_t i = 0; i < contracts.size(); ++i) {
        if (contracts[i].exchange == exchange && contracts[i].instrument == instrument)
            return static_cast<int>(i);
    }
    return -1;
}

int CSimMarket::Impl::FindAccount(const std::string& account) const {
    for (size_t i = 0; i < accounts.size(); ++i) {
        if (accounts[i]->ledger.Account().account == account) return static_cast<int>(i);
    }
    return -1;
}

int64_t CSimMarket::Impl::ToTicks(size_t contract, double price) const {
    const int64_t ticks = std::llround(price / contracts[contract].priceTick);
    // Prices that round to zero or below become one tick, the same floor the path keeps.
    return ticks < 1 ? 1 : ticks;
}

void CSimMarket::Impl::SetTicks(size_t contract, int64_t ticks) {
    paths[contract].Set(ticks);
    // The price is computed from what the path kept after its own floor, so the two can't
    // disagree. Changing a path without this call would leave the old price visible.
    prices[contract] = static_cast<double>(paths[contract].Ticks()) * contracts[contract].priceTick;
}

std::string CSimMarket::Impl::Clock() const {
    // Simulated time depends on the steps alone, not on the real clock. A start of 34200 with 60
    // seconds a step shows 09:32:00 after two steps; past midnight it begins again at 00:00:00.
    const int64_t seconds = (config.startSeconds + steps * config.stepSeconds) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

void CSimMarket::Impl::Reply(SimOutlet& out, int connection,
                             const std::vector<std::string>& lines) {
    // A failed send drops the connection from the map, so later notices skip it until it makes
    // another accepted request.
    if (!SimSendLines(out, connection, lines)) connectionAccount.erase(connection);
}

void CSimMarket::Impl::Notify(SimOutlet& out, size_t account,
                              const std::vector<std::string>& lines) {
    SendToConnections(out, &account, lines);
}

void CSimMarket::Impl::Broadcast(SimOutlet& out, const std::vector<std::string>& lines) {
    SendToConnections(out, nullptr, lines);
}

void CSimMarket::Impl::SendToConnections(SimOutlet& out, const size_t* account,
                                         const std::vector<std::string>& lines) {
    // erase returns the next entry, so the iterator moves on by itself only when nothing was
    // removed.
    for (auto it = connectionAccount.begin(); it != connectionAccount.end();) {
        if ((account == nullptr || it->second == *account) && !SimSendLines(out, it->first, lines))
            it = connectionAccount.erase(it);
        else
            ++it;
    }
}

void CSimMarket::Impl::Refuse(const SimRequest& r, SimOutlet& out, int32_t errorNo,
                              const char* message) {
    Reply(out, r.connection, {SimErrorLine(r.code, r.requestNo, errorNo, message)});
}

void CSimMarket::Impl::Dispatch(const SimRequest& r, SimOutlet& out) {
    // Only a scratch value: fields 3 and 4 are checked for being numbers, while the code and
    // request number used below come from the parsed request.
    int32_t number = 0;
    if (SimField(r, 1) != "R" || !SimParseInt(SimField(r, 3), &number) ||
        !SimParseInt(SimField(r, 4), &number))
        return Refuse(r, out, kSimErrBadRequest, kSimMarketTextBadRequest);
    const int required = RequiredFields(r.code);
    // Checked before the field count, so an unknown code is reported as unsupported however short
    // the line is.
    if (required == 0) return Refuse(r, out, kSimErrNotSupported, kSimMarketTextNotSupported);
    if (r.fields.size() < static_cast<size_t>(required))
        return Refuse(r, out, kSimErrBadRequest, kSimMarketTextBadRequest);

    const int found = FindAccount(SimField(r, 7));
    // A password change carries the current password of its kind in field 8 instead.
    if (found < 0 ||
        (r.code != 6023 && SimField(r, 8) != accounts[static_cast<size_t>(found)]->passwords[0]))
        return Refuse(r, out, kSimErrBadLogin, kSimMarketTextBadLogin);
    const size_t account = static_cast<size_t>(found);
    // Set before the handler runs, so the requester also gets the notices its own order causes. A
    // connection has one account at a time; asking for another moves its notices there.
    connectionAccount[r.connection] = account;

    switch (r.code) {
        case 6012:
            return QueryAccount(r, account, out);
        case 6013:
            return QueryTrades(r, account, out, false);
        case 6053:
            return QueryTrades(r, account, out, true);
        case 6014:
            return QueryPositions(r, account, out);
        case 6019:
            return QueryOrders(r, account, out);
        case 6040:
            return QueryTradingCodes(r, account, out);
        case 4005:
            return QueryTransfers(r, account, out);
        case 6103:
            return QueryContracts(r, out);
        case 6106:
            return QueryLots(r, account, out);
        case 6021:
            return InsertOrder(r, account, out);
        case 6022:
            return CancelOrder(r, account, out);
        case 6023:
            return ChangePassword(r, account, out);
        case 6044:
            return QueryMaxVolume(r, account, out);
        default:
            return Refuse(r, out, kSimErrNotSupported, kSimMarketTextNotSupported);
    }
}

CSimMarket::CSimMarket(const SimMarketConfig& config) : impl(std::make_unique<Impl>(config)) {}

// Defined here because destroying the unique_ptr needs the full definition of Impl.
CSimMarket::~CSimMarket() = default;

void CSimMarket::Handle(const SimRequest& request, SimOutlet& out) {
    std::function<void(const std::string&, const std::string&)> listener;
    std::vector<std::pair<std::string, std::string>> changed;
    {
        std::lock_guard<std::mutex> guard(impl->mutex);
        impl->Dispatch(request, out);
        // Takes the changes out under the lock, so each is reported by one call only. Without a
        // listener they are dropped.
        changed.swap(impl->changedPasswords);
        listener = impl->passwordListener;
    }
    // The lock is released by now, so the listener may call back into the market; with the mutex
    // still held that would deadlock.
    if (listener) {
        for (const auto& c : changed)
            listener(c.first, c.second);
    }
}

SimRequestHandler CSimMarket::Handler() {
    // The handler keeps a bare pointer to this object, so the market must outlive it.
    return [this](const SimRequest& request, SimOutlet& out) { Handle(request, out); };
}

// Prices and liquidity of all contracts are renewed before anything is sent or matched, so each
// order meets the state of the new step.
void CSimMarket::Step(SimOutlet& out) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    Impl& m = *impl;
    ++m.steps;
    for (size_t i = 0; i < m.contracts.size(); ++i) {
        m.paths[i].Advance();
        m.SetTicks(i, m.paths[i].Ticks());
        // Set, not added to: lots left over from the last step are lost.
        m.liquidity[i] = m.contracts[i].lotsPerStep;
    }
    if (m.config.quoteNotices && !m.connectionAccount.empty()) {
        std::vector<std::string> quotes;
        for (size_t i = 0; i < m.contracts.size(); ++i) {
            const std::string price = SimNumber(m.prices[i]);
            // The market has a single price per contract, so the three price fields carry the same
            // value.
            quotes.push_back("I|Q|" + m.contracts[i].exchange + "|" + m.contracts[i].instrument +
                             "|" + price + "|" + price + "|" + price + "|" +
                             SimNumber(m.contracts[i].preSettlement) + "|" +
                             std::to_string(m.steps) + "|" + m.Clock() + "|");
        }
        m.Broadcast(out, quotes);
    }
    // Matching comes after the quotes, so a client sees the new price before the trades made at
    // it.
    m.MatchAll(out);
}

int64_t CSimMarket::Steps() const {
    std::lock_guard<std::mutex> guard(impl->mutex);
    return impl->steps;
}

double CSimMarket::Price(const std::string& exchange, const std::string& instrument) const {
    std::lock_guard<std::mutex> guard(impl->mutex);
    const int c = impl->FindContract(exchange, instrument);
    // An unknown contract gives 0, which no known one can have, since prices stay at one tick or
    // more.
    return c < 0 ? 0 : impl->prices[static_cast<size_t>(c)];
}

bool CSimMarket::SetPrice(const std::string& exchange, const std::string& instrument,
                          double price) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    const int c = impl->FindContract(exchange, instrument);
    if (c < 0) return false;
    // The price is rounded to the nearest tick. Waiting orders are not matched here; the next Step
    // does that, after moving the path on from this price.
    impl->SetTicks(static_cast<size_t>(c), impl->ToTicks(static_cast<size_t>(c), price));
    return true;
}

bool CSimMarket::Snapshot(const std::string& account, SimAccountSnapshot* out) const {
    std::lock_guard<std::mutex> guard(impl->mutex);
    const int a = impl->FindAccount(account);
    if (a < 0 || !out) return false;
    // All parts are copied under one lock, so funds, positions, orders and trades belong to the
    // same moment and stay valid after the return.
    const CSimLedger& ledger = impl->accounts[static_cast<size_t>(a)]->ledger;
    out->account = account;
    out->funds = ledger.Funds();
    out->positions = ledger.Positions();
    out->lots = ledger.Lots();
    out->orders = ledger.Orders();
    out->trades = ledger.Trades();
    return true;
}

void CSimMarket::SetPasswordListener(
    std::function<void(const std::string& account, const std::string& password)> listener) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    // Replaces the former listener. A Handle call that has already copied the old one may still
    // call it once more.
    impl->passwordListener = std::move(listener);
}

}  // namespace zqxsim
