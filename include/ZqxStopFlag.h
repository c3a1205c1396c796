/// @file
/// The trader's stop request word.
#pragma once

#include <cstdint>

#include "ZqxExport.h"

/// A 32-bit word that reads and stores like the plain word it stands for, where every store also
/// wakes the task thread of the trader that holds it (and a login it is in), so a thread that
/// sleeps until its next deadline ends at once. Only CRavuZaduve holds one: the store finds the
/// trader around the word.
class ZQX_API CZqxStopFlag {
public:
    /// A flag with its first value (0: no stop asked for).
    explicit CZqxStopFlag(int32_t initial) : value(initial) {}
    /// The word belongs to its trader; copying it would wake nobody's thread.
    ///@{
    CZqxStopFlag(const CZqxStopFlag&) = delete;
    CZqxStopFlag& operator=(const CZqxStopFlag&) = delete;
    ///@}

    /// Stores the value (interlocked) and wakes the trader's task thread.
    CZqxStopFlag& operator=(int32_t stop);
    /// The value, read interlocked.
    operator int32_t() const;
    /// The word itself, for code that passes its address to interlocked calls of its own. Such a
    /// store wakes nobody: the task thread sees it at its next look, within a second.
    ///@{
    volatile int32_t* Word() { return &value; }
    const volatile int32_t* Word() const { return &value; }
    ///@}

private:
    volatile int32_t value;
};
