// Lot counts of the position update, kept within the records' 32 bits.
#pragma once

#include <cstdint>

namespace zqx {

// Sums of lots are formed in 64 bits; a trade that reports an absurd volume saturates the
// record's count instead of overflowing it.
inline int32_t ClampLots(int64_t lots) {
    if (lots > INT32_MAX) return INT32_MAX;
    if (lots < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(lots);
}

}  // namespace zqx
