// The stop list on the logger's stop channel: one line per entry, then an empty text.
#include <cstdio>

#include "CRavuZaduve.h"
#include "foundation/book_codes.h"
#include "foundation/exchange_names.h"
#include "foundation/field_text.h"

namespace {

constexpr int kStopListCode = 3006;

}  // namespace

void CRavuZaduve::LogStops() {
    CAutoLock lock(&queryLock);
    const char* platformName = GetPlatformName(accountInfo.Platform);
    for (const CZqxPositionEx* p = positions; p != nullptr; p = p->Next) {
        const CZqxStopSettings* settings = p->StopSettings;
        if (settings == nullptr || settings->FirstEntry == nullptr) continue;
        // The yesterday and today records share one object: list it with the today record.
        if (settings->RefCount == 2 && p->PositionDate != zqx::kOpenedToday) continue;
        const int instrumentLength =
            static_cast<int>(zqx::FieldLength(p->InstrumentID, sizeof(p->InstrumentID)));
        const int exchangeLength =
            static_cast<int>(zqx::FieldLength(p->ExchangeID, sizeof(p->ExchangeID)));
        for (const CZqxStopEntry* e = settings->FirstEntry; e != nullptr; e = e->Next) {
            // Room for four doubles of any size in "%.3f".
            char text[2048];
            std::snprintf(text, sizeof(text), "%.*s|%c|%c|%i|%.3f|%.3f|%.3f|%.3f|%i|%.*s|%s|%s",
                          instrumentLength, p->InstrumentID, p->Direction, p->HedgeFlag, e->Volume,
                          e->StopLossPrice, e->TrailDistance, e->TakeProfitPrice, e->RefPrice,
                          e->ValidDate, exchangeLength, p->ExchangeID, platformName,
                          accountInfo.AccountID);
            Log(kStopListCode, text);
        }
    }
    Log(kStopListCode, "");
}
