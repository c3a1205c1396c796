// Block pool against malloc/free of the same size: one Alloc+Free pair per iteration, and a
// pattern that keeps 64 blocks live per thread and replaces one per iteration. Compare each
// Pool* figure with the Malloc* figure of the same shape and thread count.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "ZqxHostPool.h"

namespace {

constexpr uint32_t kBlock = kZqxDefaultBlockSize;
constexpr int kLive = 64;

// One pool for the whole run, shared by all benchmark threads as traders share it.
EBufferPool* SharedPool() {
    static EBufferPool* pool =
        ZqxCreatePool(kBlock, kZqxDefaultSlabBlocks, kZqxDefaultAlignment, kZqxDefaultLaneCount);
    return pool;
}

struct PoolAlloc {
    static void* Get() { return SharedPool()->Alloc(); }
    static void Put(void* p) { SharedPool()->Free(p); }
};

struct HeapAlloc {
    static void* Get() { return std::malloc(kBlock); }
    static void Put(void* p) { std::free(p); }
};

template <class A>
void Pair(benchmark::State& state) {
    for (auto _ : state) {
        void* p = A::Get();
        benchmark::DoNotOptimize(p);
        static_cast<char*>(p)[0] = 1;
        benchmark::ClobberMemory();
        A::Put(p);
    }
    state.SetItemsProcessed(state.iterations());
}

template <class A>
void Live64(benchmark::State& state) {
    void* live[kLive];
    for (void*& p : live)
        p = A::Get();
    unsigned at = 0;
    for (auto _ : state) {
        A::Put(live[at]);
        live[at] = A::Get();
        benchmark::DoNotOptimize(live[at]);
        static_cast<char*>(live[at])[0] = 1;
        at = (at + 1) % kLive;
    }
    for (void* p : live)
        A::Put(p);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_TEMPLATE(Pair, PoolAlloc)->Name("PoolPair")->Threads(1)->Threads(8);
BENCHMARK_TEMPLATE(Pair, HeapAlloc)->Name("MallocPair")->Threads(1)->Threads(8);
BENCHMARK_TEMPLATE(Live64, PoolAlloc)->Name("PoolLive64")->Threads(1)->Threads(8);
BENCHMARK_TEMPLATE(Live64, HeapAlloc)->Name("MallocLive64")->Threads(1)->Threads(8);
