// Request 6022: cancellation of an order by the keys the server gave it. A sent cancellation
// tells the host the order's new status at once; the book changes only with the server's
// notice.
#include <cstdio>
#include <cstring>

#include "CRavuZaduve.h"
#include "foundation/request_text.h"
#include "foundation/zqx_texts.h"

TRT CRavuZaduve::TaskCancelOrder(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr || RefuseForRequestHead(task)) return TRT_DONE;
    const CZqxOrder& order = task->order;
    const char* bad = zqx::FindUnsafeField({
        {order.OrderID, sizeof(order.OrderID), kZqxTextBadOrderID},
        {order.CancelKey3, sizeof(order.CancelKey3), kZqxTextBadCancelKey},
        {order.ExchangeID, sizeof(order.ExchangeID), kZqxTextBadExchangeID},
        {order.CancelKey1, sizeof(order.CancelKey1), kZqxTextBadCancelKey},
        {order.CancelKey2, sizeof(order.CancelKey2), kZqxTextBadCancelKey},
    });
    if (bad) {
        CZqxError error = zqx::RequestRefusal(bad);
        OnCancelOrderResult(&error, nullptr, task->requestID);
        return TRT_DONE;
    }

    const zqx::BoundedText<sizeof(order.OrderID)> orderID(order.OrderID);
    char summary[256];
    std::snprintf(summary, sizeof(summary), "R|%s|%s|%.64s", accountInfo.AccountID, orderID.text,
                  task->params[0]);
    Log(3148, summary);

    task->requestNo = GetRequestNo();
    const zqx::BoundedText<sizeof(order.CancelKey3)> key3(order.CancelKey3);
    const zqx::BoundedText<sizeof(order.ExchangeID)> exchange(order.ExchangeID);
    const zqx::BoundedText<sizeof(order.CancelKey1)> key1(order.CancelKey1);
    const zqx::BoundedText<sizeof(order.CancelKey2)> key2(order.CancelKey2);
    char request[1024];
    const int length =
        std::snprintf(request, sizeof(request), "R|%s|%d|6022|||%s|%s|%s|%d|%s|%s|%s|%s|", macAddr,
                      task->requestNo, accountInfo.AccountID, password, orderID.text,
                      order.CancelKeyNo, key3.text, exchange.text, key1.text, key2.text);
    const TRT result = SendRequest(sock, request, zqx::FittedLength(length, sizeof(request)));
    if (result == TRT_WAIT) {
        // The host hears of the request on a copy; the task's order stays as it came.
        CZqxOrder copy;
        std::memcpy(&copy, &order, sizeof(copy));
        copy.OrderStatus = copy.VolumeTraded > 0 ? '7' : '6';
        OnOrderStatus(&copy);
    }
    return result;
}
