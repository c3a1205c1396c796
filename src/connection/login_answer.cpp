// The accepted login's answer: the account data go into the trader, the adapter hears the
// trading day and clock of each stock board, then the login's success.
#include <cstdint>
#include <cstring>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "foundation/decimal_text.h"
#include "foundation/request_text.h"
#include "foundation/zqx_texts.h"

namespace {

// The answer's numbers as atoi reads them (NextField trims the spaces), but saturating
// instead of overflowing.
const char* NumberField(const char* at, int32_t* value) {
    // Only the first 31 characters of a field fit here, so the number is read from that much text.
    char text[32];
    at = NextField(at, text, sizeof(text));
    *value = zqx::SaturateInt32(zqx::ParseLeadingInt64(text));
    return at;
}

const char* SkipField(const char* at) {
    char scratch[32];
    return NextField(at, scratch, sizeof(scratch));
}

}  // namespace

void CRavuZaduve::LoginResult(TaskInfo* task, const char* answer) {
    uint32_t tick = ZqxGetTickCount();
    // A tick count of 0 becomes 4294967295, so clock.TickCount is never 0. The tick and the local
    // time are taken together before any parsing, so both describe the same moment.
    if (tick == 0) tick = 0xFFFFFFFFu;
    ZQX_SYSTEMTIME now;
    ZqxGetLocalTime(&now);

    CZqxError error = zqx::MakeError(0, kZqxTextSuccess);
    CZqxLoginInfo info;
    std::memset(&info, 0, sizeof(info));

    const char* at = answer ? answer : "";
    // Fields count from 1: skipping four makes accountName field 5. Each call starts where the
    // last one stopped, so dropping or swapping a step shifts every later field.
    for (int i = 0; i < 4; ++i)
        at = SkipField(at);
    Log2(3141, "A|0|0||", at);

    at = NextField(at, accountName, sizeof(accountName));
    CopyText(info.AccountName, sizeof(info.AccountName), accountName);
    at = SkipField(at);                    // 6
    at = NumberField(at, &tradeDate);      // 7
    at = NumberField(at, &lastTradeDate);  // 8
    at = NextField(at, info.AnswerText9, sizeof(info.AnswerText9));
    at = NumberField(at, &info.AnswerValue10);
    at = NumberField(at, &info.AnswerValue11);
    at = NextField(at, info.AnswerText12, sizeof(info.AnswerText12));
    at = SkipField(at);  // 13
    at = SkipField(at);  // 14
    // Field 15 is kept in the trader alone; info gets no copy of it.
    at = NextField(at, loginValue, sizeof(loginValue));
    at = NextField(at, info.AnswerText16, sizeof(info.AnswerText16));
    at = NumberField(at, &info.AnswerValue17);
    at = SkipField(at);  // 18
    NextField(at, info.AnswerText19, sizeof(info.AnswerText19));

    CZqxExchangeTime clock;
    std::memset(&clock, 0, sizeof(clock));
    clock.TradeDate = tradeDate;
    // Packs the local time as decimal HHMMSS: 09:05:07 gives 90000 + 500 + 7 = 90507.
    clock.Time = now.wHour * 10000 + now.wMinute * 100 + now.wSecond;
    clock.TickCount = tick;
    static const char* const kBoards[] = {"SHSE-A", "SHSE-B", "SZSE-A", "SZSE-B"};
    // The four calls share one record in which only ExchangeID changes.
    for (const char* board : kBoards) {
        CopyText(clock.ExchangeID, sizeof(clock.ExchangeID), board);
        OnExchangeTime(&clock);
    }
    // Comes last, when the trader's fields are filled and the board clocks told. Without a task
    // the request number is 0.
    OnLoginResult(&error, &info, task ? task->requestID : 0);
}
