// Frame encode and decode per message, for a request line of about 100 bytes and answer texts
// of about 300, 1000 and 4000 bytes, with the heap calls per message and the share of messages
// that go out compressed; and the one-shot compress2 and uncompress against the kept streams,
// the baselines of the stream choice. The coding thread owns its streams, as the task thread
// does.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "connection/frame_codec.h"
#include "connection/zlib_stream.h"
#include "heap_count.h"

namespace {

using Bytes = std::vector<unsigned char>;
// Each benchmark walks these 64 texts with i++ % size, so a figure averages over many messages
// instead of repeating one; runs longer than 64 iterations start over at the first.
constexpr int kMessagesPerSize = 64;

// Wire-like text: requests and answer rows of '|'-separated fields, GBK names, prices, times.
std::string Row(std::mt19937& rng) {
    // The divisors 5, 8 and 6 in the snprintf call are the lengths of these three tables. Change
    // them together, or an index runs past the end or entries are never picked.
    static const char* kExchanges[] = {"SHFE", "CFFEX", "CZCE", "SHSE", "SZSE"};
    static const char* kInstruments[] = {"rb", "cu", "IF", "SR", "al", "ru", "TA", "IC"};
    static const char* kNames[] = {"\xc2\xdd\xce\xc6\xb8\xd6", "\xbb\xc6\xbd\xf0",
                                   "\xb6\xb9\xc6\xc9",         "\xcc\xc7",
                                   "\xd2\xd1\xb3\xc9\xbd\xbb", "\xce\xb4\xb3\xc9\xbd\xbb"};
    char row[256];
    // C++ leaves the order of the rng() calls among the arguments open, so one seed may give other
    // rows under another compiler. A row is at most 79 bytes, well inside the buffer.
    std::snprintf(row, sizeof(row),
                  "A|6014|%u|0|%s|%s%u|%s|%c|%c|%u.%03u|%u|%u|%02u:%02u:%02u|%08u|%s|",
                  static_cast<unsigned>(rng() % 100000), kExchanges[rng() % 5],
                  kInstruments[rng() % 8], 2401 + static_cast<unsigned>(rng() % 12),
                  kNames[rng() % 6], static_cast<char>('0' + rng() % 2),
                  static_cast<char>('0' + rng() % 3), static_cast<unsigned>(rng() % 9000),
                  static_cast<unsigned>(rng() % 1000), static_cast<unsigned>(rng() % 50),
                  static_cast<unsigned>(rng() % 50), static_cast<unsigned>(9 + rng() % 6),
                  static_cast<unsigned>(rng() % 60), static_cast<unsigned>(rng() % 60),
                  static_cast<unsigned>(rng() % 100000000), kNames[rng() % 6]);
    return row;
}

// Seeding with the size gives every benchmark the same 64 messages for the same Arg, which is what
// makes their figures comparable.
std::vector<Bytes> Messages(size_t size) {
    std::mt19937 rng(static_cast<unsigned>(size));
    std::vector<Bytes> out;
    for (int i = 0; i < kMessagesPerSize; ++i) {
        std::string text;
        // Of the registered sizes only 100 comes here; 300, 1000 and 4000 are built from rows. The
        // request itself is at most 74 bytes, so the number fields below always have something to
        // fill.
        if (size <= 150) {  // one order request, its fields filled up to the size
            char line[160];
            std::snprintf(
                line, sizeof(line),
                "R|00-1A-2B-3C-4D-5E|%u|6021||||80012345|pw|SHFE|rb%u|%u|%u|%u.%03u|%u|",
                static_cast<unsigned>(rng() % 100000), 2401 + static_cast<unsigned>(rng() % 12),
                static_cast<unsigned>(rng() % 2), static_cast<unsigned>(rng() % 3),
                3000 + static_cast<unsigned>(rng() % 900), static_cast<unsigned>(rng() % 1000),
                1 + static_cast<unsigned>(rng() % 20));
            text = line;
            while (text.size() < size)
                text += std::to_string(rng() % 100000) + "|";
        }
        // A request is already long enough and skips this loop. For 300 bytes, rows are added
        // until the text reaches or passes 300.
        while (text.size() < size)
            text += Row(rng);
        // Cuts the overshoot, so every message has exactly the asked size, even if that splits the
        // last field.
        text.resize(size);
        out.emplace_back(text.begin(), text.end());
    }
    return out;
}

// Heap calls per message over the timed loop; -1 where they cannot be counted.
class CHeapCalls {
public:
    // The starting count is taken on construction, so create this after all set-up and directly
    // before the timed loop; whatever allocates earlier stays out of the figure.
    CHeapCalls() : start(ZqxBenchHeapCalls()) {}
    void Report(benchmark::State& state) const {
        // Taken before the counters are touched, because inserting a counter can itself allocate.
        // The count covers the whole process, not just this thread.
        const double calls = static_cast<double>(ZqxBenchHeapCalls() - start);
        state.counters["heap_calls_per_msg"] =
            ZqxBenchHeapCounted() ? calls / static_cast<double>(state.iterations()) : -1;
    }

private:
    unsigned long start;
};

// Gives Uncompress and KeptInflate identical zlib streams, so the two differ only in how they
// inflate.
std::vector<Bytes> Compressed(const std::vector<Bytes>& messages) {
    std::vector<Bytes> out;
    for (const Bytes& m : messages) {
        // compressBound is the worst case, so the output always fits. compress2 then replaces n
        // with the real length, and the resize drops the unused tail.
        uLongf n = compressBound(m.size());
        Bytes z(n);
        compress2(z.data(), &n, m.data(), m.size(), 6);
        z.resize(n);
        out.push_back(z);
    }
    return out;
}

const ZqxDesKey* Key() {
    static ZqxDesKey key;
    // A static initialiser runs once, so the key is set up on the first call and later calls
    // return the same object.
    static const int ready = zqx::SetConnectionKey("Bench-passphras", &key);
    (void)ready;
    return &key;
}

void FrameEncode(benchmark::State& state) {
    const std::vector<Bytes> messages = Messages(static_cast<size_t>(state.range(0)));
    unsigned char work[zqx::kFrameMax];
    unsigned char frame[zqx::kFrameMax];
    zqx::CThreadStreams streams;
    size_t i = 0;
    int64_t compressed = 0;
    Key();
    // The first message sets the streams up; the figure is for every one after it.
    zqx::EncodeFrame(Key(), work, frame, messages[0].data(),
                     static_cast<uint32_t>(messages[0].size()));
    CHeapCalls heap;
    for (auto _ : state) {
        const Bytes& m = messages[i++ % messages.size()];
        benchmark::DoNotOptimize(
            zqx::EncodeFrame(Key(), work, frame, m.data(), static_cast<uint32_t>(m.size())));
        // Byte 2 of the frame header is summed as the compressed flag, so the share holds only
        // while that byte is 0 or 1: 48 flagged frames in 64 iterations give 0.75.
        compressed += frame[2];
    }
    heap.Report(state);
    state.counters["compressed_share"] =
        static_cast<double>(compressed) / static_cast<double>(state.iterations());
}
BENCHMARK(FrameEncode)->Arg(100)->Arg(300)->Arg(1000)->Arg(4000);

void FrameDecode(benchmark::State& state) {
    const std::vector<Bytes> messages = Messages(static_cast<size_t>(state.range(0)));
    std::vector<Bytes> frames;
    unsigned char work[zqx::kFrameMax];
    unsigned char frame[zqx::kFrameMax];
    for (const Bytes& m : messages) {
        // Encoding is done ahead of the timed loop. Each frame is copied out at its own length n,
        // since the next call overwrites the buffer.
        const uint32_t n =
            zqx::EncodeFrame(Key(), work, frame, m.data(), static_cast<uint32_t>(m.size()));
        frames.emplace_back(frame, frame + n);
    }
    std::vector<char> text(zqx::kTaskTextSize);
    zqx::CThreadStreams streams;
    for (const Bytes& f : frames)  // sets the streams up
        zqx::DecodeFrame(Key(), text.data(), f.data(), f.data() + 3);
    size_t i = 0;
    CHeapCalls heap;
    for (auto _ : state) {
        const Bytes& f = frames[i++ % frames.size()];
        // The header and the body, which starts after its three bytes, are passed as separate
        // pointers.
        benchmark::DoNotOptimize(zqx::DecodeFrame(Key(), text.data(), f.data(), f.data() + 3));
    }
    heap.Report(state);
}
BENCHMARK(FrameDecode)->Arg(100)->Arg(300)->Arg(1000)->Arg(4000);

// Baselines: the one-shot calls against the kept streams, same inputs.
void Compress2(benchmark::State& state) {
    const std::vector<Bytes> messages = Messages(static_cast<size_t>(state.range(0)));
    unsigned char out[zqx::kFrameMax];
    size_t i = 0;
    CHeapCalls heap;
    for (auto _ : state) {
        const Bytes& m = messages[i++ % messages.size()];
        // n is the room on entry and the compressed length on return. Without the reset, a message
        // shrunk to 180 bytes would leave too little room for a next one needing 190.
        uLongf n = sizeof(out);
        benchmark::DoNotOptimize(compress2(out, &n, m.data(), m.size(), 6));
    }
    heap.Report(state);
}
BENCHMARK(Compress2)->Arg(100)->Arg(300)->Arg(1000)->Arg(4000);

void Uncompress(benchmark::State& state) {
    const std::vector<Bytes> streams = Compressed(Messages(static_cast<size_t>(state.range(0))));
    unsigned char out[zqx::kTaskTextSize];
    size_t i = 0;
    CHeapCalls heap;
    for (auto _ : state) {
        const Bytes& z = streams[i++ % streams.size()];
        // Reset for the same reason as in Compress2: uncompress overwrites n with the text length.
        uLongf n = zqx::kTaskTextLimit;
        benchmark::DoNotOptimize(uncompress(out, &n, z.data(), z.size()));
    }
    heap.Report(state);
}
BENCHMARK(Uncompress)->Arg(100)->Arg(300)->Arg(1000)->Arg(4000);

void KeptInflate(benchmark::State& state) {
    const std::vector<Bytes> streams = Compressed(Messages(static_cast<size_t>(state.range(0))));
    unsigned char out[zqx::kTaskTextSize];
    zqx::CThreadStreams owned;
    uint32_t n = 0;
    // Warms the kept stream up before counting starts. Uncompress has no such step because its
    // set-up recurs on every call and belongs in its figure.
    zqx::UncompressMessage(out, zqx::kTaskTextLimit, streams[0].data(),
                           static_cast<uint32_t>(streams[0].size()), &n);
    size_t i = 0;
    CHeapCalls heap;
    for (auto _ : state) {
        const Bytes& z = streams[i++ % streams.size()];
        // The room is an argument of its own here, so n needs no reset between messages.
        benchmark::DoNotOptimize(zqx::UncompressMessage(out, zqx::kTaskTextLimit, z.data(),
                                                        static_cast<uint32_t>(z.size()), &n));
    }
    heap.Report(state);
}
BENCHMARK(KeptInflate)->Arg(100)->Arg(300)->Arg(1000)->Arg(4000);

void KeptDeflate(benchmark::State& state) {
    const std::vector<Bytes> messages = Messages(static_cast<size_t>(state.range(0)));
    unsigned char out[zqx::kFrameMax];
    zqx::CThreadStreams owned;
    uint32_t n = 0;
    // Warm-up as in KeptInflate. Messages and output room match Compress2, so compare the two at
    // the same Arg.
    zqx::CompressMessage(out, sizeof(out), messages[0].data(),
                         static_cast<uint32_t>(messages[0].size()), &n);
    size_t i = 0;
    CHeapCalls heap;
    for (auto _ : state) {
        const Bytes& m = messages[i++ % messages.size()];
        benchmark::DoNotOptimize(
            zqx::CompressMessage(out, sizeof(out), m.data(), static_cast<uint32_t>(m.size()), &n));
    }
    heap.Report(state);
}
BENCHMARK(KeptDeflate)->Arg(100)->Arg(300)->Arg(1000)->Arg(4000);

}  // namespace
