// Request 6044: the largest volume the account may order at a price.
#include <cstdio>

#include "CRavuZaduve.h"
#include "foundation/request_text.h"
#include "foundation/zqx_texts.h"
#include "requests/order_fields.h"

TRT CRavuZaduve::TaskQueryMaxVolume(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr || RefuseForRequestHead(task)) return TRT_DONE;
    const char direction = zqx::ValueChar(task->values[0]);
    const char extraFlag = zqx::ValueChar(task->values[5]);
    zqx::ShareholderFields holder;
    const bool overridden = zqx::TakeShareholderOverride(*task, &holder);
    // The shareholder override is checked as it goes out, cut to 15 characters.
    const char* bad = zqx::FindUnsafeField({
        {task->params[1], sizeof(task->params[1]), kZqxTextBadInstrumentID},
        {task->params[0], sizeof(task->params[0]), kZqxTextBadExchangeID},
        {&direction, 1, kZqxTextBadDirection},
        {&extraFlag, 1, kZqxTextBadOrderExtraChar},
        {overridden ? holder.shareholder : nullptr, sizeof(holder.shareholder),
         kZqxTextBadShareholderID},
    });
    if (bad) {
        CZqxError error = zqx::RequestRefusal(bad);
        OnQueryMaxVolumeResult(&error, nullptr, task->requestID);
        return TRT_DONE;
    }

    const zqx::BoundedText<64> exchange(task->params[0]);
    const zqx::BoundedText<64> instrument(task->params[1]);
    if (!overridden)
        QueryGDZH(exchange.text, holder.shareholder, sizeof(holder.shareholder), holder.extraCode,
                  sizeof(holder.extraCode));
    task->requestNo = GetRequestNo();
    // Lifts a price held just below a half step (1.0005 -> 1.001).
    const double price = task->price + 0.0000001;

    // The characters go out as one-character texts: a zero one (a host that leaves a value
    // unset) gives an empty field instead of a NUL inside the line.
    const char offset = zqx::ValueChar(task->values[1]);
    const char hedge = zqx::ValueChar(task->values[2]);
    const zqx::CharText directionText(direction);
    const zqx::CharText offsetText(offset);
    const zqx::CharText hedgeText(hedge);
    const zqx::CharText extraText(extraFlag);
    char summary[1024];
    std::snprintf(summary, sizeof(summary), "R|%s|%s|%s|%.3f|%s|%s|%s|%s|%s|",
                  accountInfo.AccountID, instrument.text, exchange.text, price, directionText.text,
                  offsetText.text, hedgeText.text, extraText.text, holder.shareholder);
    Log(3146, summary);

    char request[2048];
    const int length = std::snprintf(
        request, sizeof(request), "R|%s|%d|6044|||%s|%s|%s|%s|%.3f|%s|%d|%d|%s|%s|%d|%s|", macAddr,
        task->requestNo, accountInfo.AccountID, password, instrument.text, exchange.text, price,
        directionText.text, offset == '1' ? 1 : 0, hedge == '3' ? 1 : 0, extraText.text,
        holder.shareholder, zqx::OrderExtraInt(*task, zqx::kOrderExtraInt1), holder.extraCode);
    return SendRequest(sock, request, zqx::FittedLength(length, sizeof(request)));
}
