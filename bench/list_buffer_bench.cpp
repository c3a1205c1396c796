// TListBuffer against std::vector doing the same work: append, insert at front/middle,
// delete from front. Each pair runs in the same process so the ratio is what to read.
#include "TListBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Record {
    char bytes[64];
};

Record MakeRecord(int64_t i) {
    Record r;
    std::memset(r.bytes, static_cast<int>(i & 0x7f), sizeof r.bytes);
    return r;
}

// Args: item count, growth step (the list owner's choice; vector always doubles).
void BM_AppendRecord_ListBuffer(benchmark::State& state) {
    const int64_t n = state.range(0);
    const Record r = MakeRecord(1);
    for (auto _ : state) {
        TListBuffer list(0, sizeof(Record), static_cast<int32_t>(state.range(1)));
        for (int64_t i = 0; i < n; ++i)
            list.AddItem(&r, 1);
        benchmark::DoNotOptimize(list.GetPtr());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AppendRecord_Vector(benchmark::State& state) {
    const int64_t n = state.range(0);
    const Record r = MakeRecord(1);
    for (auto _ : state) {
        std::vector<Record> list;
        for (int64_t i = 0; i < n; ++i)
            list.push_back(r);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// A text field appended piece by piece, as the request lines are built.
constexpr char kPiece[] = "600000|";

void BM_AppendString_ListBuffer(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        TListBuffer text(0, 1, static_cast<int32_t>(state.range(1)));
        for (int64_t i = 0; i < n; ++i)
            text.AddString(kPiece);
        benchmark::DoNotOptimize(text.GetPtr());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AppendString_Vector(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        std::vector<char> text;
        // The piece is opaque to the compiler on both sides, so both pay for its strlen.
        for (int64_t i = 0; i < n; ++i) {
            const char* piece = kPiece;
            benchmark::DoNotOptimize(piece);
            text.insert(text.end(), piece, piece + std::strlen(piece));
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Insert n records one by one at the front or in the middle, room reserved up front.
void InsertListBuffer(benchmark::State& state, bool middle) {
    const int64_t n = state.range(0);
    Record r = MakeRecord(2);
    for (auto _ : state) {
        TListBuffer list(0, sizeof(Record), static_cast<int32_t>(n));
        for (int64_t i = 0; i < n; ++i)
            list.Insert(middle ? list.GetNum() / 2 : 0, &r, 1);
        benchmark::DoNotOptimize(list.GetPtr());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void InsertVector(benchmark::State& state, bool middle) {
    const int64_t n = state.range(0);
    const Record r = MakeRecord(2);
    for (auto _ : state) {
        std::vector<Record> list;
        list.reserve(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            list.insert(list.begin() + (middle ? static_cast<int64_t>(list.size()) / 2 : 0), r);
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_InsertFront_ListBuffer(benchmark::State& state) {
    InsertListBuffer(state, false);
}
void BM_InsertFront_Vector(benchmark::State& state) {
    InsertVector(state, false);
}
void BM_InsertMiddle_ListBuffer(benchmark::State& state) {
    InsertListBuffer(state, true);
}
void BM_InsertMiddle_Vector(benchmark::State& state) {
    InsertVector(state, true);
}

// Fill n records in one allocation, then remove them one by one from the front (a queue
// drained from its head). The fill is the same cheap step on both sides.
void BM_DeleteFront_ListBuffer(benchmark::State& state) {
    const int64_t n = state.range(0);
    const Record r = MakeRecord(3);
    for (auto _ : state) {
        TListBuffer list(0, sizeof(Record), static_cast<int32_t>(n));
        for (int64_t i = 0; i < n; ++i)
            list.AddItem(&r, 1);
        while (list.GetNum() > 0)
            list.Delete(0, 1);
        benchmark::DoNotOptimize(list.GetPtr());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_DeleteFront_Vector(benchmark::State& state) {
    const int64_t n = state.range(0);
    const Record r = MakeRecord(3);
    for (auto _ : state) {
        std::vector<Record> list;
        list.reserve(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            list.push_back(r);
        while (!list.empty())
            list.erase(list.begin());
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_AppendRecord_ListBuffer)
    ->Args({1000, 10})
    ->Args({1000, 1000})
    ->Args({100000, 10})
    ->Args({100000, 4096});
BENCHMARK(BM_AppendRecord_Vector)->Args({1000, 0})->Args({100000, 0});
BENCHMARK(BM_AppendString_ListBuffer)
    ->Args({1000, 16})
    ->Args({1000, 4096})
    ->Args({100000, 16})
    ->Args({100000, 4096});
BENCHMARK(BM_AppendString_Vector)->Args({1000, 0})->Args({100000, 0});
BENCHMARK(BM_InsertFront_ListBuffer)->Arg(1000)->Arg(4000);
BENCHMARK(BM_InsertFront_Vector)->Arg(1000)->Arg(4000);
BENCHMARK(BM_InsertMiddle_ListBuffer)->Arg(1000)->Arg(4000);
BENCHMARK(BM_InsertMiddle_Vector)->Arg(1000)->Arg(4000);
BENCHMARK(BM_DeleteFront_ListBuffer)->Arg(1000)->Arg(4000);
BENCHMARK(BM_DeleteFront_Vector)->Arg(1000)->Arg(4000);
