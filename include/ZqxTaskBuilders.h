/// @file
/// Tasks by name: each function returns a TaskInfo for one trader, zero-filled, with the
/// trader's account, the task type and the host's requestID (handed back unchanged in the
/// callback that answers it), and the fields that task reads filled from named arguments. Texts
/// are copied bounded to their field (a NULL text leaves the field empty). Queue the result
/// with trader.AddTask(&task).
///
///     TaskInfo login = ZqxLoginTask(trader, 1, "secret");
///     ZqxOrderFields order = {"SHFE", "cu2405", "68010", ZQX_BUY, ZQX_OPEN, ZQX_SPECULATION, 2};
///     TaskInfo insert = ZqxInsertOrderTask(trader, 2, order);
///
/// Header only: the library exports nothing new for it.
#pragma once

#include <cstring>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"

/// Direction, offset and hedge codes of an order (the character codes of the book's records).
enum : char {
    ZQX_BUY = '0',          ///< direction: buy / long
    ZQX_SELL = '1',         ///< direction: sell / short
    ZQX_OPEN = '0',         ///< offset: open
    ZQX_CLOSE = '1',        ///< offset: close
    ZQX_CLOSE_TODAY = '2',  ///< offset: close today's volume
    ZQX_SPECULATION = '1',  ///< hedge flag: speculation
    ZQX_ARBITRAGE = '2',    ///< hedge flag: arbitrage
    ZQX_HEDGE = '3',        ///< hedge flag: hedge
};

/// A zero-filled task of type for trader's account, answered with requestID.
inline TaskInfo ZqxNewTask(CRavuZaduve& trader, ZQX_TASKTYPE type, int32_t requestID) {
    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    task.account = *trader.GetAccountInfo();
    task.taskType = type;
    task.requestID = requestID;
    return task;
}

/// Log in with password (at most 31 characters); answered by OnLoginResult, then
/// OnExchangeTime four times.
inline TaskInfo ZqxLoginTask(CRavuZaduve& trader, int32_t requestID, const char* password) {
    TaskInfo task = ZqxNewTask(trader, ZQX_TASK_LOGIN, requestID);
    CopyText(task.params[0], sizeof(task.params[0]), password);
    return task;
}

/// The fields of a new order.
struct ZqxOrderFields {
    const char* exchange;     ///< exchange code, e.g. "SHFE"
    const char* instrument;   ///< contract code, e.g. "cu2405"
    const char* priceText;    ///< the price as text, sent as it is
    char direction;           ///< ZQX_BUY or ZQX_SELL
    char offset;              ///< ZQX_OPEN, ZQX_CLOSE or ZQX_CLOSE_TODAY
    char hedge;               ///< ZQX_SPECULATION, ZQX_ARBITRAGE or ZQX_HEDGE
    int32_t lots;             ///< the volume in lots
    const char* shareholder;  ///< the shareholder account; NULL or empty: looked up by exchange
};

/// Insert an order; answered by OnInsertOrderResult, then the order's notices reach the book.
inline TaskInfo ZqxInsertOrderTask(CRavuZaduve& trader, int32_t requestID,
                                   const ZqxOrderFields& order) {
    TaskInfo task = ZqxNewTask(trader, ZQX_TASK_INSERT_ORDER, requestID);
    CopyText(task.params[0], sizeof(task.params[0]), order.exchange);
    CopyText(task.params[1], sizeof(task.params[1]), order.instrument);
    CopyText(task.params[2], sizeof(task.params[2]), order.priceText);
    CopyText(task.params[4], sizeof(task.params[4]), order.shareholder);
    task.values[0] = order.direction;
    task.values[1] = order.offset;
    task.values[2] = order.hedge;
    task.values[4] = order.lots;
    return task;
}

/// Cancel the order the book holds under orderID; false (task untouched) when the book has no
/// such order. Answered by OnOrderStatus at once, then OnCancelOrderResult.
inline bool ZqxCancelOrderTask(CRavuZaduve& trader, int32_t requestID, const char* orderID,
                               TaskInfo* task) {
    TaskInfo made = ZqxNewTask(trader, ZQX_TASK_CANCEL_ORDER, requestID);
    if (!trader.GetOrderByOrderID(orderID, &made.order)) return false;
    *task = made;
    return true;
}

/// The largest volume that can be ordered at price; answered by OnQueryMaxVolumeResult.
inline TaskInfo ZqxMaxVolumeTask(CRavuZaduve& trader, int32_t requestID, const char* exchange,
                                 const char* instrument, double price, char direction, char offset,
                                 char hedge) {
    TaskInfo task = ZqxNewTask(trader, ZQX_TASK_QUERY_MAX_VOLUME, requestID);
    CopyText(task.params[0], sizeof(task.params[0]), exchange);
    CopyText(task.params[1], sizeof(task.params[1]), instrument);
    task.price = price;
    task.values[0] = direction;
    task.values[1] = offset;
    task.values[2] = hedge;
    return task;
}

/// The account summary; answered by OnQueryAccountResult.
inline TaskInfo ZqxQueryAccountTask(CRavuZaduve& trader, int32_t requestID) {
    return ZqxNewTask(trader, ZQX_TASK_QUERY_ACCOUNT, requestID);
}
/// The positions; answered by OnQueryPositionResult, once per record and once with last 1.
inline TaskInfo ZqxQueryPositionTask(CRavuZaduve& trader, int32_t requestID) {
    return ZqxNewTask(trader, ZQX_TASK_QUERY_POSITION, requestID);
}
/// The orders, with an optional filter text kept for the adapter (NULL: none); answered by
/// OnQueryOrderResult per record.
inline TaskInfo ZqxQueryOrderTask(CRavuZaduve& trader, int32_t requestID,
                                  const char* filter = nullptr) {
    TaskInfo task = ZqxNewTask(trader, ZQX_TASK_QUERY_ORDER, requestID);
    // The filter takes the params block from its first byte on (up to 383 characters).
    CopyText(reinterpret_cast<char*>(task.params), sizeof(task.params), filter);
    return task;
}
/// Today's trades; answered by OnQueryTradeResult per record.
inline TaskInfo ZqxQueryTradeTask(CRavuZaduve& trader, int32_t requestID) {
    return ZqxNewTask(trader, ZQX_TASK_QUERY_TRADE, requestID);
}
/// The trades from firstDate to lastDate (yyyymmdd); answered by OnQueryTradeByDateResult.
inline TaskInfo ZqxQueryTradeByDateTask(CRavuZaduve& trader, int32_t requestID, int32_t firstDate,
                                        int32_t lastDate) {
    TaskInfo task = ZqxNewTask(trader, ZQX_TASK_QUERY_TRADE_BY_DATE, requestID);
    task.values[0] = firstDate;
    task.values[1] = lastDate;
    return task;
}
/// The trading seat number; answered by OnQueryTradeNumberResult.
inline TaskInfo ZqxQueryTradeNumberTask(CRavuZaduve& trader, int32_t requestID) {
    return ZqxNewTask(trader, ZQX_TASK_QUERY_TRADE_NUMBER, requestID);
}
/// The bank transfers; answered by OnQueryBankTransferResult per record.
inline TaskInfo ZqxQueryBankTransferTask(CRavuZaduve& trader, int32_t requestID) {
    return ZqxNewTask(trader, ZQX_TASK_QUERY_BANK_TRANSFER, requestID);
}

/// Change a password: kind 0 the trading password (current is checked against the stored
/// one), other kinds as the back end defines them; answered by OnChangePasswordResult.
inline TaskInfo ZqxChangePasswordTask(CRavuZaduve& trader, int32_t requestID, int32_t kind,
                                      const char* current, const char* next) {
    TaskInfo task = ZqxNewTask(trader, ZQX_TASK_CHANGE_PASSWORD, requestID);
    task.values[0] = kind;
    CopyText(task.params[0], sizeof(task.params[0]), current);
    CopyText(task.params[1], sizeof(task.params[1]), next);
    return task;
}
