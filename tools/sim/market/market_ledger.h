// One account's books on the server side: orders, trades, open lot groups (first in, first
// out) and what follows from them, computed from the rules of the exchanges and not from the
// client's code: positions by date part, frozen volumes, margin, commission, close profits and
// funds. This is the truth that an end-to-end test compares the client's own book with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "market_config.h"

namespace zqxsim {

// Prices and contracts the ledger reads; the engine owns them.
struct SimMarketView {
    const std::vector<SimContractSpec>* contracts = nullptr;
    const std::vector<double>* prices = nullptr;  // current price per contract
    int32_t tradingDay = 0;
};

struct SimOrder {
    uint64_t seq = 0;  // time priority and cancel key number
    std::string orderId;
    std::string sysId;
    size_t contract = 0;
    std::string exchange;
    std::string instrument;
    char direction = '0';
    char offset = '0';  // as ordered ('2' outside SHFE is traded as a close)
    char hedge = '1';
    char priceType = '0';  // '0' limit, '1' market
    double limitPrice = 0;
    int64_t limitTicks = 0;
    int32_t volumeTotal = 0;
    int32_t volumeTraded = 0;
    char status = '1';
    std::string insertTime;
    std::string statusMsg;
    // Echoed from the insert request.
    std::string shareholder;
    std::string extraText;
    std::string extraChar;
    int32_t extraInt2 = 0;
    int32_t extraInt3 = 0;
    double tradedAmount = 0;  // sum of price x lots of the order's trades

    int32_t Rest() const { return volumeTotal - volumeTraded; }
    bool Working() const { return status == '1' || status == '2'; }
    double TradePrice() const { return volumeTraded > 0 ? tradedAmount / volumeTraded : 0; }
};

struct SimTrade {
    std::string tradeId;
    std::string orderId;
    std::string sysId;
    size_t contract = 0;
    std::string exchange;
    std::string instrument;
    char direction = '0';
    char offset = '0';  // as applied: '0' open, '1' close, '2' close today (SHFE only)
    char hedge = '1';
    double price = 0;
    int32_t volume = 0;
    std::string time;
    int32_t tradingDay = 0;
    double commission = 0;
};

// One group of lots opened by one trade (or held from before today).
struct SimLot {
    size_t contract = 0;
    std::string exchange;
    std::string instrument;
    char direction = '0';
    char hedge = '1';
    int32_t volume = 0;  // still open; lots closed to 0 stay for their close profits
    double openPrice = 0;
    int32_t openDate = 0;
    bool today = false;
    std::string tradeId;
    double margin = 0;
    double closeProfitByDate = 0;   // today's closes, from the previous settlement for old lots
    double closeProfitByTrade = 0;  // today's closes, from the open price
};

// A position record as the client keeps it: SHFE splits a side into the lots opened before
// today (positionDate 1) and today (2); every other exchange has one record (0).
struct SimPositionRecord {
    size_t contract = 0;
    std::string exchange;
    std::string instrument;
    char direction = '0';
    char hedge = '1';
    int positionDate = 0;
    int32_t volume = 0;
    int32_t frozenVolume = 0;
    int32_t yesterdayVolume = 0;  // of volume, lots opened before today
    int32_t todayVolume = 0;
    double openPrice = 0;
    double positionPrice = 0;  // today's lots at their open price, older ones at settlement
    double margin = 0;
    double closeProfitByDate = 0;
    double closeProfitByTrade = 0;
    double positionProfitByDate = 0;
    double positionProfitByTrade = 0;
};

struct SimFunds {
    double preBalance = 0;
    double deposit = 0;
    double withdraw = 0;
    double balance = 0;  // pre-balance + transfers + close and position profit by date - commission
    double available = 0;  // balance - margin - frozen margin - frozen commission
    double margin = 0;
    double frozenMargin = 0;
    double frozenCommission = 0;
    double frozenCash = 0;  // frozen margin + frozen commission
    double commission = 0;
    double closeProfitByDate = 0;
    double closeProfitByTrade = 0;
    double positionProfitByDate = 0;
    double positionProfitByTrade = 0;
};

class CSimLedger {
public:
    CSimLedger(const SimMarketAccount& account, const SimMarketView& view);

    const SimMarketAccount& Account() const { return account; }
    std::vector<SimOrder>& Orders() { return orders; }
    const std::vector<SimOrder>& Orders() const { return orders; }
    const std::vector<SimTrade>& Trades() const { return trades; }
    const std::vector<SimLot>& Lots() const { return lots; }

    // A lot group held from before today.
    void AddHolding(size_t contract, const SimHolding& holding, const std::string& tradeId);

    bool IsShfe(size_t contract) const;
    bool IsStock(size_t contract) const;
    // The record a close of `offset` draws on: SHFE '1' yesterday (1), '2' today (2); else 0.
    int ClosePart(size_t contract, char offset) const;
    // The offset a close trade is booked with: outside SHFE every close is a plain close.
    char AppliedOffset(size_t contract, char offset) const;
    // Lots of one side that a new close order may still take: the record's volume less what
    // working close orders already hold (and, on a stock board, less today's purchases).
    int32_t Closable(size_t contract, char positionDirection, char hedge, int part) const;

    // Money per lot at price: the margin of an opening lot, the commission of an offset.
    double MarginPerLot(size_t contract, char direction, char hedge, double price) const;
    double CommissionPerLot(size_t contract, char offset, double price) const;
    // What a working order holds back: margin (opening orders only) and commission of its rest.
    double FrozenMargin(const SimOrder& order) const;
    double FrozenCommission(const SimOrder& order) const;

    // Books a trade: opens a lot group or closes lots first in, first out; fills the trade's
    // commission. A close takes at most what the side holds in the part; returns the lots
    // booked.
    int32_t Book(SimTrade& trade);

    std::vector<SimPositionRecord> Positions() const;
    SimFunds Funds() const;

private:
    const SimContractSpec& Spec(size_t contract) const { return (*view.contracts)[contract]; }
    double Price(size_t contract) const { return (*view.prices)[contract]; }
    const SimMarginRate& MarginSlot(size_t contract, char hedge) const;
    double LotMargin(const SimLot& lot) const;
    double Basis(const SimLot& lot) const;
    int32_t FrozenOf(const SimPositionRecord& record) const;

    SimMarketAccount account;
    SimMarketView view;
    std::vector<SimOrder> orders;
    std::vector<SimTrade> trades;
    std::vector<SimLot> lots;  // in opening order: first in, first out
};

}  // namespace zqxsim
