// Interlocked operations on 32-bit words, with full barriers, as the trader's status words need.
#pragma once

#include <cstdint>

inline int32_t ZqxInterlockedExchange(volatile int32_t* p, int32_t value) {
    return __atomic_exchange_n(p, value, __ATOMIC_SEQ_CST);
}

// Stores exchange when *p equals comparand; returns the value *p held before.
inline int32_t ZqxInterlockedCompareExchange(volatile int32_t* p, int32_t exchange,
                                             int32_t comparand) {
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

inline int32_t ZqxInterlockedRead(const volatile int32_t* p) {
    return __atomic_load_n(p, __ATOMIC_SEQ_CST);
}
