// Request 6021: order insertion. No local check of its own beyond the line's texts; the
// opening limits are the host's separate call.
#include <cstdio>

#include "CRavuZaduve.h"
#include "foundation/request_text.h"
#include "foundation/zqx_texts.h"
#include "requests/order_fields.h"

TRT CRavuZaduve::TaskInsertOrder(ZQX_SOCKET sock, TaskInfo* task) {
    if (task == nullptr || RefuseForRequestHead(task)) return TRT_DONE;
    const zqx::CharText direction(zqx::ValueChar(task->values[0]));
    const zqx::CharText offset(zqx::ValueChar(task->values[1]));
    const zqx::CharText hedge(zqx::ValueChar(task->values[2]));
    const zqx::CharText extraChar(task->extra[zqx::kOrderExtraChar]);
    zqx::ShareholderFields holder;
    const bool overridden = zqx::TakeShareholderOverride(*task, &holder);
    const char* bad = zqx::FindUnsafeField({
        {task->params[0], sizeof(task->params[0]), kZqxTextBadExchangeID},
        {task->params[1], sizeof(task->params[1]), kZqxTextBadInstrumentID},
        {direction.text, 1, kZqxTextBadDirection},
        {offset.text, 1, kZqxTextBadOffsetFlag},
        {hedge.text, 1, kZqxTextBadHedgeFlag},
        {task->params[2], sizeof(task->params[2]), kZqxTextBadOrderPrice},
        {overridden ? holder.shareholder : nullptr, sizeof(holder.shareholder),
         kZqxTextBadShareholderID},
        {task->params[3], sizeof(task->params[3]), kZqxTextBadOrderExtraText},
        {extraChar.text, 1, kZqxTextBadOrderExtraChar},
    });
    if (bad) {
        CZqxError error = zqx::RequestRefusal(bad);
        OnInsertOrderResult(&error, nullptr, task->requestID);
        return TRT_DONE;
    }

    const zqx::BoundedText<64> exchange(task->params[0]);
    const zqx::BoundedText<64> instrument(task->params[1]);
    const zqx::BoundedText<64> priceText(task->params[2]);
    const zqx::BoundedText<64> further(task->params[3]);
    if (!overridden)
        QueryGDZH(exchange.text, holder.shareholder, sizeof(holder.shareholder), holder.extraCode,
                  sizeof(holder.extraCode));
    task->requestNo = GetRequestNo();

    char summary[1024];
    // The characters go in as one-character texts: a zero one would end the summary early.
    const zqx::CharText logged(zqx::ValueChar(task->values[5]));
    std::snprintf(summary, sizeof(summary), "R|%s|%s|%s|%s|%i|%s|%s|%s|%s|%s|%s|",
                  accountInfo.AccountID, exchange.text, instrument.text, priceText.text,
                  task->values[4], direction.text, offset.text, hedge.text, holder.shareholder,
                  further.text, logged.text);
    Log(3147, summary);

    char request[2048];
    const int length = std::snprintf(
        request, sizeof(request), "R|%s|%d|6021|||%s|%s|%s|%s|%s|%s|%s|%i|%s|%s|%s||%s|%d|%d|%s|",
        macAddr, task->requestNo, accountInfo.AccountID, password, exchange.text, instrument.text,
        direction.text, offset.text, hedge.text, task->values[4], priceText.text,
        holder.shareholder, further.text, extraChar.text,
        zqx::OrderExtraInt(*task, zqx::kOrderExtraInt2),
        zqx::OrderExtraInt(*task, zqx::kOrderExtraInt3), holder.extraCode);
    return SendRequest(sock, request, zqx::FittedLength(length, sizeof(request)));
}
