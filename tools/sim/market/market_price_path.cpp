#include "market_price_path.h"

namespace zqxsim {

CSimPricePath::CSimPricePath(uint64_t seed, int64_t startTicks, int32_t maxStepTicks)
    : state(seed),
      ticks(startTicks < 1 ? 1 : startTicks),
      maxStep(maxStepTicks < 0 ? 0 : maxStepTicks) {}

// splitmix64: small, fast and fully specified.
uint64_t CSimPricePath::Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void CSimPricePath::Advance() {
    const uint64_t span = 2 * static_cast<uint64_t>(maxStep) + 1;
    const int64_t move = static_cast<int64_t>(Next() % span) - maxStep;
    ticks += move;
    if (ticks < 1) ticks = 2 - ticks;  // reflect at the floor of one tick
}

}  // namespace zqxsim
