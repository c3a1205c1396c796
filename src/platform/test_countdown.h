// The countdown behind the platform's failure injections for tests.
#pragma once

#include <atomic>

namespace zqx {

// Takes one of the successes left before an injected failure: false once none is left (0),
// true while some are left (counting one down) or when the countdown is off (negative).
inline bool TakeCountdown(std::atomic<int>& left) {
    int now = left.load();
    while (now >= 0) {
        if (now == 0) return false;
        if (left.compare_exchange_weak(now, now - 1)) return true;
    }
    return true;
}

}  // namespace zqx
