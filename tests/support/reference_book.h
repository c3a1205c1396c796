// A plain, slow model of the account book: every figure recomputed by walking every list on
// every notice, exactly as the book first did it. It is the yardstick of the differential test:
// after each step the trader's book must equal it bit for bit. Kept deliberately naive; do not
// speed it up or share code with the library beyond the profile file functions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TListBuffer.h"
#include "ZqxRecords.h"
#include "ZqxTypes.h"

class ReferenceBook {
public:
    using QuoteFunc = std::function<void(const char*, const char*, CZqxQuote*)>;

    ReferenceBook(uint32_t capabilities, int32_t tradeDate, const char* workingPath,
                  ZQX_PLATFORM platform, const char* accountID, QuoteFunc quote);

    // The same operations as the trader's, with the same meaning.
    void OrderChangeNotice(CZqxOrder* notice);
    void TradeNotice(CZqxContract* contract, CZqxTrade* trade);
    void UpdateFrozen();
    void UpdateTradeAccount();
    void CalcOrderTradePrice(const char* orderID);
    void CalcPositionMargin();
    int SetMarginRate(const CZqxMarginRate& rate);
    int SetCommissionRate(const CZqxCommissionRate& rate);
    void AddContract(const CZqxTraderContract& contract);
    void SortContracts();
    void ClearOrder();
    void AddOrder(const CZqxOrder& order);
    void SortOrders();
    void ClearTrade();
    void AddTrade(const CZqxTrade& trade);
    void SortTrades();
    void ClearPosition();
    void AddPosition(const CZqxPositionEx& position);
    void SortPositions();
    void ClearPositionDetail();
    void AddPositionDetail(const CZqxPositionDetailEx& detail);
    void SortPositionDetails();

    // The lists themselves, for the tests' changes in place (as a host or adapter makes them).
    TListBuffer& OrderList() { return orders; }
    TListBuffer& TradeList() { return trades; }
    TListBuffer& ContractList() { return contracts; }
    std::vector<CZqxPositionDetailEx>& DetailChain() { return details; }

    std::vector<CZqxOrder> Orders();
    std::vector<CZqxTrade> Trades();
    const std::vector<CZqxPositionEx>& Positions() const { return positions; }
    const std::vector<CZqxPositionDetailEx>& Details() const { return details; }

    CZqxAccountSummary summary{};
    int32_t cancelCount = 0;
    CZqxTradeParams tradeParams{'4', '2', '2', '2'};
    CZqxOptions* options = nullptr;
    // Callbacks the book made, by kind.
    int ordersChanged = 0;
    int tradesChanged = 0;
    int accountChanged = 0;

private:
    struct Rates {
        double multiple;
        CZqxMarginRate margin;
        CZqxCommissionRate commission;
    };
    CZqxTraderContract* GetContract(const char* exchange, const char* instrument);
    bool LookUpRates(const char* exchange, const char* instrument, char hedge, Rates* out);
    void CalcOrderMarginAndComission(CZqxOrder* order, double* margin, double* commission);
    void CalcTradeComission(CZqxTrade* trade, double* commission);
    void CalcPositionDetailMargin(CZqxPositionDetailEx* detail);
    void CalcPositionMargin(CZqxPositionEx* position);
    void UpdateFrozenOnOrderChange(CZqxOrder* n);
    void CalcCancelTimes();
    void CalcOrderTradePrice(CZqxOrder* order);
    void UpdateCloseProfit();
    void UpdatePositionOnOrderDeal(CZqxContract* contract, CZqxTrade* trade);
    void ApplyTradeToDetails(bool shfe, const CZqxContract& contract, const CZqxTrade& trade);
    void CalcPositionCost(CZqxContract* contract, CZqxPositionEx* position);
    void CalcTodayOpen(const char* exchange, const char* instrument, char direction, char hedge,
                       int todayPart, CZqxPositionEx* position, int* volume, double* price);
    int32_t FindOrder(const char* orderID);
    std::string IniPath() const;

    uint32_t capabilities;
    int32_t tradeDate;
    std::string workingPath;
    ZQX_PLATFORM platform;
    std::string accountID;
    QuoteFunc quote;
    TListBuffer orders{32, sizeof(CZqxOrder), 32};
    TListBuffer trades{32, sizeof(CZqxTrade), 32};
    TListBuffer contracts{0, sizeof(CZqxTraderContract), 256};
    // The chains, in chain order.
    std::vector<CZqxPositionEx> positions;
    std::vector<CZqxPositionDetailEx> details;
};
