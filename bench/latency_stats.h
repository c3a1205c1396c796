// The latency benchmarks' figures: p50 and p99 in microseconds of the iterations' times.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace zqxbench {

inline double Micros(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Sets the iteration's manual time and keeps it for Percentiles.
inline void Took(benchmark::State& state, std::vector<double>& us, double micros) {
    state.SetIterationTime(micros / 1e6);
    us.push_back(micros);
}

inline void Percentiles(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

}  // namespace zqxbench
