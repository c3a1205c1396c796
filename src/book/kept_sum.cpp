// The kept sum; see kept_sum.h.
#include "book/kept_sum.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zqx {

bool KeptSum::Reset(int32_t count) {
    live.clear();
    partial.clear();
    validUpTo = 0;
    try {
        const size_t n = static_cast<size_t>(count > 0 ? count : 0);
        values.reserve(n + n / 4 + 64);  // room for the next appends
        values.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        // Swapping with an empty vector gives the storage back, which clear would not.
        std::vector<double>().swap(values);
        return false;
    }
    return true;
}

bool KeptSum::Append() {
    try {
        // A zero takes no part in the sum, so live, partial and validUpTo stay as they are.
        values.push_back(0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool KeptSum::Set(int32_t at, double value) {
    double& kept = values[static_cast<size_t>(at)];
    // Compared as bits because a NaN is unequal to itself under == and would force the partial
    // sums to be formed again.
    if (SameBits(kept, value)) return true;
    const bool wasLive = kept != 0.0;
    const bool isLive = value != 0.0;  // NaN counts: it must reach the sum
    kept = value;
    const size_t k =
        static_cast<size_t>(std::lower_bound(live.begin(), live.end(), at) - live.begin());
    try {
        if (isLive && !wasLive) {
            live.insert(live.begin() + static_cast<std::ptrdiff_t>(k), at);
            // The 0.0 only keeps partial in step with live; Sum overwrites it. If this insert
            // throws, live is already one longer, hence the need for Reset.
            partial.insert(partial.begin() + static_cast<std::ptrdiff_t>(k), 0.0);
        } else if (wasLive && !isLive) {
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
            partial.erase(partial.begin() + static_cast<std::ptrdiff_t>(k));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // With live {2, 5, 9} all current, a new value for record 5 gives k = 1: partial[0] stays and
    // Sum resumes at live[1].
    validUpTo = std::min(validUpTo, k);
    return true;
}

double KeptSum::Sum() {
    double sum = validUpTo > 0 ? partial[validUpTo - 1] : 0.0;
    for (size_t k = validUpTo; k < live.size(); ++k) {
        sum += values[static_cast<size_t>(live[k])];
        partial[k] = sum;
    }
    validUpTo = live.size();
    return live.empty() ? 0.0 : partial.back();
}

size_t KeptSum::MemoryBytes() const {
    return values.capacity() * sizeof(double) + live.capacity() * sizeof(int32_t) +
           partial.capacity() * sizeof(double);
}

}  // namespace zqx
