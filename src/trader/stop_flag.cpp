// The trader's stop word: a store wakes the task thread through the trader's task event.
#include <cstddef>

#include "CRavuZaduve.h"
#include "platform/zqx_interlocked.h"

static_assert(sizeof(CZqxStopFlag) == sizeof(int32_t) && alignof(CZqxStopFlag) == alignof(int32_t),
              "the stop word keeps the size and alignment of the plain word adapters know");

CZqxStopFlag& CZqxStopFlag::operator=(int32_t stop) {
    ZqxInterlockedExchange(&value, stop);
    // The word only ever lives in a trader, at a fixed place (no virtual bases move it), so its
    // address leads back to the trader and its event.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr size_t at = offsetof(CRavuZaduve, stopRequested);
#pragma GCC diagnostic pop
    CRavuZaduve* trader = reinterpret_cast<CRavuZaduve*>(reinterpret_cast<char*>(this) - at);
    trader->taskEvent.Set();
    return *this;
}

CZqxStopFlag::operator int32_t() const {
    return ZqxInterlockedRead(&value);
}
