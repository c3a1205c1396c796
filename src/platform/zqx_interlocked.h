// Interlocked operations on 32-bit words and pointers, as the trader's status words and the
// pool's lanes need. Every word operation is a full barrier; the pointer forms order at least
// as acquire (read) and release (store) do.
#pragma once

#include <cstdint>

#if defined(_MSC_VER)
#include <intrin.h>

// The Microsoft intrinsics take long, which is 32 bits wide there.
static_assert(sizeof(long) == sizeof(int32_t), "long is the 32-bit word of the intrinsics");

inline volatile long* ZqxLongWord(volatile int32_t* p) {
    return reinterpret_cast<volatile long*>(p);
}

inline int32_t ZqxInterlockedExchange(volatile int32_t* p, int32_t value) {
    return _InterlockedExchange(ZqxLongWord(p), value);
}

// Stores exchange when *p equals comparand; returns the value *p held before.
inline int32_t ZqxInterlockedCompareExchange(volatile int32_t* p, int32_t exchange,
                                             int32_t comparand) {
    return _InterlockedCompareExchange(ZqxLongWord(p), exchange, comparand);
}

inline int32_t ZqxInterlockedRead(const volatile int32_t* p) {
    // A compare-exchange that never stores (0 replaced by 0) reads with a full barrier.
    return _InterlockedCompareExchange(ZqxLongWord(const_cast<volatile int32_t*>(p)), 0, 0);
}

// Adds 1 and returns the new value (wrapping from the largest value to the smallest).
inline int32_t ZqxInterlockedIncrement(volatile int32_t* p) {
    return _InterlockedIncrement(ZqxLongWord(p));
}

template <typename T>
T* ZqxInterlockedReadPointer(T* const* p) {
    void* volatile* word = reinterpret_cast<void* volatile*>(const_cast<T**>(p));
    return static_cast<T*>(_InterlockedCompareExchangePointer(word, nullptr, nullptr));
}

template <typename T>
void ZqxInterlockedStorePointer(T** p, T* value) {
    _InterlockedExchangePointer(reinterpret_cast<void* volatile*>(p), value);
}

#else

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

// Adds 1 and returns the new value (wrapping from the largest value to the smallest).
inline int32_t ZqxInterlockedIncrement(volatile int32_t* p) {
    // Unsigned arithmetic: the wrap is defined.
    return static_cast<int32_t>(
        __atomic_add_fetch(reinterpret_cast<volatile uint32_t*>(p), 1u, __ATOMIC_SEQ_CST));
}

template <typename T>
T* ZqxInterlockedReadPointer(T* const* p) {
    return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}

template <typename T>
void ZqxInterlockedStorePointer(T** p, T* value) {
    __atomic_store_n(p, value, __ATOMIC_RELEASE);
}

#endif

// The unsigned words (tick counts) take the same operations.
inline uint32_t ZqxInterlockedExchange(volatile uint32_t* p, uint32_t value) {
    return static_cast<uint32_t>(ZqxInterlockedExchange(reinterpret_cast<volatile int32_t*>(p),
                                                        static_cast<int32_t>(value)));
}

inline uint32_t ZqxInterlockedRead(const volatile uint32_t* p) {
    return static_cast<uint32_t>(ZqxInterlockedRead(reinterpret_cast<const volatile int32_t*>(p)));
}
