// The account's orders.ini: what the server does not send back after a restart. The library
// writes the insertion times of orders ("Insert"); the host writes the origin of order batches
// ("Source") and the stop settings of its orders ("stop").
#pragma once

#include <cstdint>
#include <string>

#include "ZqxTypes.h"

namespace zqx {

class OrdersIniView;

// "<workingPath>/<platform name>_<account>/orders.ini".
std::string OrdersIniPath(const char* workingPath, ZQX_PLATFORM platform, const char* accountID);

// "Insert": the insertion time of an order, at most 11 characters; empty when there is none.
// Each goes through view when one is given (the trader's kept copy of the file), else straight
// to the file.
void ReadInsertTime(const std::string& path, const char* orderID, char out[12],
                    OrdersIniView* view = nullptr);
// Stores the insertion time of an order: 1 stored (or already there), 0 not.
int WriteInsertTime(const std::string& path, const char* orderID, const char* time,
                    OrdersIniView* view = nullptr);

// "Source": the origin text of an order batch, at most 23 characters; empty when none.
void ReadBatchSource(const std::string& path, int32_t batchID, char out[24],
                     OrdersIniView* view = nullptr);

// "stop": the stop settings of a trade's originating order.
struct CTradeStop {
    double stopLoss = 0;
    double trailing = 0;
    double takeProfit = 0;
};
// True when the settings are present (three numbers, a stop-loss or take-profit price above
// 0.0001); out is filled either way.
bool ReadTradeStop(const std::string& path, int32_t stopKey, CTradeStop* out,
                   OrdersIniView* view = nullptr);

}  // namespace zqx
