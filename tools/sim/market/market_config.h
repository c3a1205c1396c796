// What a trading session of the simulator starts from: contracts with their rates and price
// paths, accounts with funds, trading codes and yesterday's holdings, and the seed that makes
// the session reproducible.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zqxsim {

// Margin of one hedge flag: ByMoney is a fraction of the lot's value, ByVolume money per lot.
struct SimMarginRate {
    double longByMoney = 0;
    double longByVolume = 0;
    double shortByMoney = 0;
    double shortByVolume = 0;
};

struct SimCommissionRate {
    double openByMoney = 0;
    double openByVolume = 0;
    double closeByMoney = 0;
    double closeByVolume = 0;
    double closeTodayByMoney = 0;  // a lot closed on the day it was opened (SHFE close today)
    double closeTodayByVolume = 0;
};

struct SimContractSpec {
    std::string exchange;
    std::string instrument;
    int32_t volumeMultiple = 1;
    double priceTick = 1;
    double preSettlement = 0;  // on the tick grid (rounded to it otherwise)
    double startPrice = 0;     // first price of the path; 0: the previous settlement price
    // [0] speculation '1', [1] hedge '3', [2] arbitrage '2' (the book's slot order).
    SimMarginRate margin[3];
    SimCommissionRate commission;
    // Automatic stop distances in ticks, [0] long, [1] short; carried to the client only.
    uint32_t stopLossTicks[2] = {0, 0};
    uint32_t takeProfitTicks[2] = {0, 0};
    uint32_t trailingTicks[2] = {0, 0};
    int32_t maxStepTicks = 2;  // each step moves the price by -max..+max ticks
    int32_t lotsPerStep = 2;   // lots that can trade on this contract per step (all orders)
};

struct SimExchangeAccount {
    std::string exchange;
    std::string shareholder;
    std::string extraCode;
};

// A lot group opened before today.
struct SimHolding {
    std::string exchange;
    std::string instrument;
    char direction = '0';
    char hedge = '1';
    int32_t volume = 0;
    double openPrice = 0;
    int32_t openDate = 0;  // 0: the previous trading day
};

struct SimBankTransfer {
    int32_t date = 0;
    std::string time;  // "hh:mm:ss"
    std::string bankId;
    char direction = '1';  // '1' bank to futures, '2' futures to bank
    double amount = 0;
};

struct SimMarketAccount {
    std::string account;
    std::string password;
    double preBalance = 1000000;
    std::vector<SimExchangeAccount> exchangeAccounts;
    std::vector<SimHolding> yesterday;
    std::vector<SimBankTransfer> transfers;
};

struct SimMarketConfig {
    uint64_t seed = 1;
    int32_t tradingDay = 20250102;  // the login answer's default
    int32_t previousDay = 20241231;
    int32_t startSeconds = 9 * 3600;  // the session clock: insert and trade times
    int32_t stepSeconds = 1;          // clock advance per Step()
    bool quoteNotices = true;         // Step() sends the new prices as 'I' notices
    std::vector<SimContractSpec> contracts;
    std::vector<SimMarketAccount> accounts;
};

// Whether the exchange is one of the stock boards ("SHSE-A", "SZSE-A", "SHSE-B", "SZSE-B").
bool SimIsStockExchange(const std::string& exchange);
// The commission of one lot at the price for the offset ('0' open, '1' close, '2' close today).
double SimCommissionPerLot(const SimContractSpec& spec, char offset, double price);

// One contract on each board: SHFE "rb2505", CFFEX "IF2503", CZCE "SR505" and the stock
// "600000" on "SHSE-A".
std::vector<SimContractSpec> SimDefaultContracts();
// An account with the default funds and a trading code on every default board.
SimMarketAccount SimDefaultAccount(const std::string& account, const std::string& password);
// The default contracts, no accounts.
SimMarketConfig SimDefaultMarketConfig();

}  // namespace zqxsim
