// Taking tasks from a trader's queue: the drain of a queue filled beforehand (a burst queued
// while the connection was down, a flood of re-queries) and a queue that stays at its depth
// while the host keeps adding. Read the cost per task at 1 000 against 100 000 queued tasks,
// both measured in one run: a take must not grow with the queue's length. A queue of 1 000
// tasks (1.6 MB) stays in the cache between filling and draining, one of 100 000 (167 MB) does
// not; the Cold runs evict the cache before each drain, so both sizes read the records from
// memory, as a queue filled long before its drain does.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "support/silent_adapter.h"

namespace {

TaskInfo QueryTask(int32_t id) {
    TaskInfo t;
    std::memset(&t, 0, sizeof(t));
    t.taskType = ZQX_TASK_QUERY_ACCOUNT;
    t.requestID = id;
    return t;
}

// Writes over twice the last-level cache of these machines (32 MB).
void EvictCache() {
    static std::vector<char> sweep(64u << 20);
    for (size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = static_cast<char>(sweep[i] + 1);
    benchmark::ClobberMemory();
}

void Drain(benchmark::State& state, bool cold) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    SilentAdapter trader(ZQX_PLATFORM_HSF, "10086", 0, nullptr, nullptr);
    TaskInfo task = QueryTask(1);
    TaskInfo out;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < n; ++i)
            trader.AddTask(&task);
        if (cold) EvictCache();
        state.ResumeTiming();
        while (trader.GetTask(out))
            benchmark::DoNotOptimize(out.requestID);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_TaskQueue_Drain(benchmark::State& state) {
    Drain(state, false);
}
BENCHMARK(BM_TaskQueue_Drain)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_TaskQueue_DrainCold(benchmark::State& state) {
    Drain(state, true);
}
BENCHMARK(BM_TaskQueue_DrainCold)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One take and one add per task at a steady depth: the host queues as fast as the thread sends.
void BM_TaskQueue_Steady(benchmark::State& state) {
    const int32_t depth = static_cast<int32_t>(state.range(0));
    SilentAdapter trader(ZQX_PLATFORM_HSF, "10086", 0, nullptr, nullptr);
    TaskInfo task = QueryTask(1);
    for (int32_t i = 0; i < depth; ++i)
        trader.AddTask(&task);
    TaskInfo out;
    for (auto _ : state) {
        trader.GetTask(out);
        benchmark::DoNotOptimize(out.requestID);
        trader.AddTask(&task);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TaskQueue_Steady)->Arg(1000)->Arg(100000);

// The take of a plain list for comparison: copy the first record out, move the rest forward.
// Quadratic in the queue's length, so it runs at 1 000 and 10 000 only.
void BM_TaskQueue_FrontDeleteBaseline(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    TListBuffer list(0, sizeof(TaskInfo), 16);
    TaskInfo task = QueryTask(1);
    TaskInfo out;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < n; ++i)
            list.AddItem(&task, 1);
        state.ResumeTiming();
        while (list.GetNum() > 0) {
            list.GetItem(0, &out, 1);
            list.Delete(0, 1);
            benchmark::DoNotOptimize(out.requestID);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TaskQueue_FrontDeleteBaseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
