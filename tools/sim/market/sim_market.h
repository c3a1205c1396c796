// The trading simulator: the broker behind the test trade server. It answers the query and
// trading requests of a logged-in connection, matches orders against a seeded price path with
// partial fills, and sends order and trade notices to every connection of the account. It is
// pure logic: no sockets and no threads of its own. CSimServer calls Handle on its session
// threads (SetRequestHandler(market.Handler())); the demo calls Step on a timer, tests call it
// directly. TRADING.md describes every answer and notice.
//
// All members are safe to call from any thread; the outlet is called with the engine's lock
// held, so notices reach each connection in the order they happened.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "market_config.h"
#include "market_ledger.h"
#include "sim_request.h"

namespace zqxsim {

// Error numbers of refused requests ("A|code|requestNo|N|errorNo|message|").
enum SimMarketError : int32_t {
    kSimErrWrongCurrentPassword = 3,
    kSimErrNotSupported = 11,
    kSimErrBadRequest = 20,
    kSimErrBadLogin = 21,
    kSimErrNoContract = 22,
    kSimErrBadFlags = 23,
    kSimErrBadVolume = 24,
    kSimErrBadPrice = 25,
    kSimErrNoFunds = 26,
    kSimErrNoPosition = 27,
    kSimErrNoOrder = 28,
    kSimErrOrderFinal = 29,
    kSimErrNoShortStock = 30,
};

// One account's books at one moment, for tests that compare them with a client's.
struct SimAccountSnapshot {
    std::string account;
    SimFunds funds;
    std::vector<SimPositionRecord> positions;  // records with lots, in contract order
    std::vector<SimLot> lots;                  // opening order, closed-out groups included
    std::vector<SimOrder> orders;
    std::vector<SimTrade> trades;
};

class CSimMarket {
public:
    explicit CSimMarket(const SimMarketConfig& config);
    ~CSimMarket();
    CSimMarket(const CSimMarket&) = delete;
    CSimMarket& operator=(const CSimMarket&) = delete;

    // Answers one request; what it sends goes out through out.
    void Handle(const SimRequest& request, SimOutlet& out);
    // Handle as a handler for CSimServer::SetRequestHandler; the engine must outlive the server's
    // use of it.
    SimRequestHandler Handler();

    // Moves every price one step, renews each contract's lots for the step and matches the
    // working orders in time order; sends quotes (if configured) and notices through out.
    void Step(SimOutlet& out);
    int64_t Steps() const;

    // The current price; 0 for an unknown contract.
    double Price(const std::string& exchange, const std::string& instrument) const;
    // Puts the price (rounded to the tick grid, at least one tick) for scripted sessions;
    // nothing is matched until the next step or insert. False for an unknown contract.
    bool SetPrice(const std::string& exchange, const std::string& instrument, double price);

    // False for an unknown account.
    bool Snapshot(const std::string& account, SimAccountSnapshot* out) const;

    // Told (without the engine's lock) when a trading password (kind 0) changed, so that the
    // server's login check can follow.
    void SetPasswordListener(
        std::function<void(const std::string& account, const std::string& password)> listener);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace zqxsim
