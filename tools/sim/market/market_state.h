// The engine's state behind one mutex, and the operations that the request handlers
// (market_queries.cpp, market_trading.cpp) and Step share.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "market_ledger.h"
#include "market_price_path.h"
#include "sim_market.h"

namespace zqxsim {

constexpr int32_t kSimMaxOrderVolume = 1000000;

struct SimMarketAccountState {
    SimMarketAccountState(const SimMarketAccount& account, const SimMarketView& view)
        : ledger(account, view) {}
    CSimLedger ledger;
    std::map<int32_t, std::string> passwords;  // by kind; kind 0 is the trading password
};

struct CSimMarket::Impl {
    explicit Impl(const SimMarketConfig& config);

    mutable std::mutex mutex;
    SimMarketConfig config;
    std::vector<SimContractSpec> contracts;  // fixed after construction (the ledgers point here)
    std::vector<double> prices;
    std::vector<CSimPricePath> paths;
    std::vector<int32_t> liquidity;  // lots left in this step per contract
    std::vector<std::unique_ptr<SimMarketAccountState>> accounts;
    std::map<int, size_t> connectionAccount;  // the account each connection last asked for
    int64_t steps = 0;
    uint64_t orderSeq = 0;
    uint64_t tradeSeq = 0;
    std::function<void(const std::string&, const std::string&)> passwordListener;
    // A trading password change to tell the listener once the lock is released.
    std::vector<std::pair<std::string, std::string>> changedPasswords;

    // -1 when unknown.
    int FindContract(const std::string& exchange, const std::string& instrument) const;
    int FindAccount(const std::string& account) const;
    int64_t ToTicks(size_t contract, double price) const;
    void SetTicks(size_t contract, int64_t ticks);
    std::string Clock() const;  // "hh:mm:ss" of the session clock

    // To the requesting connection; to every connection of an account; to every connection.
    void Reply(SimOutlet& out, int connection, const std::vector<std::string>& lines);
    void Notify(SimOutlet& out, size_t account, const std::vector<std::string>& lines);
    void Broadcast(SimOutlet& out, const std::vector<std::string>& lines);
    // Notify of the account, or Broadcast when account is null; drops connections that fail.
    void SendToConnections(SimOutlet& out, const size_t* account,
                           const std::vector<std::string>& lines);

    void Dispatch(const SimRequest& request, SimOutlet& out);

    // Query answers (market_queries.cpp).
    void QueryAccount(const SimRequest& r, size_t account, SimOutlet& out);
    void QueryTrades(const SimRequest& r, size_t account, SimOutlet& out, bool byDate);
    void QueryPositions(const SimRequest& r, size_t account, SimOutlet& out);
    void QueryOrders(const SimRequest& r, size_t account, SimOutlet& out);
    void QueryTradingCodes(const SimRequest& r, size_t account, SimOutlet& out);
    void QueryTransfers(const SimRequest& r, size_t account, SimOutlet& out);
    void QueryContracts(const SimRequest& r, SimOutlet& out);
    void QueryLots(const SimRequest& r, size_t account, SimOutlet& out);

    // Trading (market_trading.cpp).
    void InsertOrder(const SimRequest& r, size_t account, SimOutlet& out);
    void CancelOrder(const SimRequest& r, size_t account, SimOutlet& out);
    void ChangePassword(const SimRequest& r, size_t account, SimOutlet& out);
    void QueryMaxVolume(const SimRequest& r, size_t account, SimOutlet& out);
    // Trades up to volume lots of the order at the current price; sends the notices.
    void Fill(size_t account, size_t order, int32_t volume, SimOutlet& out);
    void MatchAll(SimOutlet& out);

    void Refuse(const SimRequest& r, SimOutlet& out, int32_t errorNo, const char* message);
};

}  // namespace zqxsim
