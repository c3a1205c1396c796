// The trader's stop word: a store wakes the task thread through the trader's wake-up.
#include <cstddef>

#include "CRavuZaduve.h"
#include "platform/zqx_faults.h"
#include "platform/zqx_interlocked.h"
#include "trader/trader_wake.h"

static_assert(sizeof(CZqxStopFlag) == sizeof(int32_t) && alignof(CZqxStopFlag) == alignof(int32_t),
              "the stop word keeps the size and alignment of the plain word adapters know");

CZqxStopFlag& CZqxStopFlag::operator=(int32_t stop) {
    // The word only ever lives in a trader, at a fixed place (no virtual bases move it), so its
    // address leads back to the trader.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr size_t at = offsetof(CRavuZaduve, stopRequested);
#pragma GCC diagnostic pop
    const CRavuZaduve* trader =
        reinterpret_cast<const CRavuZaduve*>(reinterpret_cast<char*>(this) - at);
    // Held before the store: the wake-up outlives the trader for as long as this call needs it.
    zqx::CTraderWake* wake = zqx::HoldTraderWake(trader);
    ZqxInterlockedExchange(&value, stop);
    // Nothing of the trader from here on.
    ZqxPauseAt(ZqxPause::kStopStored);
    if (wake) {
        wake->StopStored();
        wake->Release();
    }
    return *this;
}

CZqxStopFlag::operator int32_t() const {
    return ZqxInterlockedRead(&value);
}
