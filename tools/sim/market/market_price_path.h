// A contract's price as a seeded random walk on its tick grid: the same seed gives the same
// path on every machine (own generator, no std distributions, whose output is not portable).
#pragma once

#include <cstdint>

namespace zqxsim {

class CSimPricePath {
public:
    // startTicks: the first price in ticks (at least 1); each Advance moves it by
    // -maxStep..+maxStep ticks and keeps it at 1 tick or above.
    CSimPricePath(uint64_t seed, int64_t startTicks, int32_t maxStep);

    int64_t Ticks() const { return ticks; }
    void Advance();
    void Set(int64_t startTicks) { ticks = startTicks < 1 ? 1 : startTicks; }

private:
    uint64_t Next();

    uint64_t state;
    int64_t ticks;
    int32_t maxStep;
};

}  // namespace zqxsim
