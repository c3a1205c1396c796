// The account's orders.ini: what the server does not send back after a restart. The library
// writes the insertion times of orders ("Insert"); the host writes the origin of order batches
// ("Source") and the stop settings of its orders ("stop").
#pragma once

#include <cstdint>
#include <string>

#include "ZqxTypes.h"

namespace zqx {

// "<workingPath>/<platform name>_<account>/orders.ini".
std::string OrdersIniPath(const char* workingPath, ZQX_PLATFORM platform, const char* accountID);

// "Insert": the insertion time of an order, at most 11 characters; empty when there is none.
void ReadInsertTime(const std::string& path, const char* orderID, char out[12]);
// Stores the insertion time of an order; a failed write is not reported.
void WriteInsertTime(const std::string& path, const char* orderID, const char* time);

// "Source": the origin text of an order batch, at most 23 characters; empty when none.
void ReadBatchSource(const std::string& path, int32_t batchID, char out[24]);

// "stop": the stop settings of a trade's originating order.
struct CTradeStop {
    double stopLoss = 0;
    double trailing = 0;
    double takeProfit = 0;
};
// True when the settings are present (three numbers, a stop-loss or take-profit price above
// 0.0001); out is filled either way.
bool ReadTradeStop(const std::string& path, int32_t stopKey, CTradeStop* out);

}  // namespace zqx
