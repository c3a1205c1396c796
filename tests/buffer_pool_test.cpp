// Block pool: slab layout, lane rotation, spare queue, exhaustion and concurrent use.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "EBufferPool.h"
#include "ZqxHostPool.h"
#include "platform/zqx_interlocked.h"
#include "platform/zqx_testhooks.h"

namespace {

EBufferSlab* SlabOf(void* p) {
    return reinterpret_cast<EBufferBlock*>(static_cast<char*>(p) - sizeof(EBufferBlock))->slab;
}

EBufferSlab* SlabAt(EBufferPool* pool, int32_t n) {
    return reinterpret_cast<EBufferSlab**>(pool->slabs.GetPtr())[n];
}

// The spare queue from head to tail; stops after more entries than slabs (a cycle).
std::vector<EBufferSlab*> SpareQueue(EBufferPool* pool) {
    std::vector<EBufferSlab*> queue;
    for (EBufferSlab* s = pool->spareHead; s && queue.size() <= size_t(pool->slabs.GetNum());
         s = s->nextSpare) {
        queue.push_back(s);
    }
    return queue;
}

// With every block back in the pool, each slab is full and either a lane's slab or waiting in
// the spare queue, exactly once; the queue ends at spareTail with a NULL link.
void ExpectQuiescentPool(EBufferPool* pool) {
    std::map<EBufferSlab*, int> seen;
    for (int32_t n = 0; n < pool->slabs.GetNum(); ++n)
        seen[SlabAt(pool, n)] = 0;
    ASSERT_EQ(seen.size(), size_t(pool->slabs.GetNum()));
    EXPECT_EQ(pool->totalBlocks, pool->slabBlocks * uint32_t(pool->slabs.GetNum()));
    for (auto& entry : seen)
        EXPECT_EQ(entry.first->freeCount, entry.first->blockCount);

    for (uint32_t i = 0; i < pool->laneCount; ++i) {
        ASSERT_EQ(seen.count(pool->lanes[i]), 1u);
        ++seen[pool->lanes[i]];
    }
    std::vector<EBufferSlab*> queue = SpareQueue(pool);
    for (EBufferSlab* s : queue) {
        ASSERT_EQ(seen.count(s), 1u);
        ++seen[s];
    }
    for (auto& entry : seen)
        EXPECT_EQ(entry.second, 1) << "slab " << entry.first;
    if (queue.empty()) {
        EXPECT_EQ(pool->spareTail, nullptr);
    } else {
        EXPECT_EQ(pool->spareTail, queue.back());
        EXPECT_EQ(queue.back()->nextSpare, nullptr);
    }
}

class BufferPoolTest : public ::testing::Test {
protected:
    void TearDown() override {
        ZqxTestFailPageAllocAfter(-1);
        ZqxDestroyPool(pool);
    }

    void Make(uint32_t blockSize, uint32_t slabBlocks, uint32_t alignment, uint32_t lanes) {
        pool = ZqxCreatePool(blockSize, slabBlocks, alignment, lanes);
        ASSERT_NE(pool, nullptr);
        pool->laneCounter = 0;
    }

    // Takes every block that lane 0 of a one-lane pool has left.
    std::vector<void*> Drain(uint32_t n) {
        std::vector<void*> blocks;
        for (uint32_t k = 0; k < n; ++k)
            blocks.push_back(pool->Alloc());
        return blocks;
    }

    EBufferPool* pool = nullptr;
};

TEST_F(BufferPoolTest, FreeNullChangesNothing) {
    Make(32, 4, 0, 2);
    pool->Free(nullptr);
    EXPECT_EQ(pool->lanes[0]->freeCount, 4u);
    EXPECT_EQ(pool->lanes[1]->freeCount, 4u);
    EXPECT_EQ(pool->spareHead, nullptr);
    EXPECT_EQ(ZqxInterlockedRead(&pool->laneCounter), 0);
}

class SlabLayoutTest : public BufferPoolTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SlabLayoutTest, FreshSlabHandsOutItsBlocksFromTheTopDown) {
    const uint32_t alignment = GetParam();
    Make(40, 4, alignment, 1);
    // Rounded up to keep every block aligned (16 bytes on 64-bit Linux, 8 on 32-bit Windows).
    const uint32_t size = (40 + kZqxBlockAlign - 1) / kZqxBlockAlign * kZqxBlockAlign;
    ASSERT_EQ(pool->blockSize, size);
    EBufferSlab* slab = pool->lanes[0];
    char* region = static_cast<char*>(pool->SlabRegionStart(slab));
    size_t headerArea = pool->SlabHeaderAreaSize();
    EXPECT_GE(headerArea, sizeof(EBufferSlab));
    if (alignment) {
        EXPECT_EQ(headerArea % alignment, 0u);
        EXPECT_LT(headerArea, sizeof(EBufferSlab) + alignment);
    } else {
        EXPECT_EQ(headerArea, sizeof(EBufferSlab));
    }
    EXPECT_EQ(reinterpret_cast<char*>(slab) + sizeof(EBufferSlab), region + headerArea);
    EXPECT_EQ(pool->SlabRegionSize(), headerArea + 4 * (sizeof(EBufferBlock) + size));

    const size_t stride = sizeof(EBufferBlock) + size;
    for (int k = 3; k >= 0; --k) {
        char* p = static_cast<char*>(pool->Alloc());
        ASSERT_EQ(p, region + headerArea + k * stride + sizeof(EBufferBlock)) << "block " << k;
        EXPECT_EQ(SlabOf(p), slab);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kZqxBlockAlign, 0u);
        for (uint32_t b = 0; b < size; ++b)
            ASSERT_EQ(p[b], 0) << "fresh bytes are zero";
    }
}

INSTANTIATE_TEST_SUITE_P(Alignments, SlabLayoutTest, ::testing::Values(0u, 16u, 64u, 4096u));

TEST_F(BufferPoolTest, BlockFreedComesBackFirstOnItsLane) {
    Make(32, 8, 0, 2);
    void* a = pool->Alloc();  // lane 0
    void* b = pool->Alloc();  // lane 1
    EXPECT_EQ(SlabOf(a), pool->lanes[0]);
    EXPECT_EQ(SlabOf(b), pool->lanes[1]);
    std::memset(a, 0x5A, 32);
    pool->Free(a);
    void* again = pool->Alloc();  // lane 0
    EXPECT_EQ(again, a);
    EXPECT_EQ(static_cast<unsigned char*>(again)[0], 0x5A) << "bytes are not cleared";
    pool->Free(again);
    pool->Free(b);
}

// The counter wraps past INT32_MAX; the lane is chosen by unsigned division.
TEST_F(BufferPoolTest, LaneCounterWrapsWithUnsignedLaneChoice) {
    Make(32, 8, 0, 3);
    const int32_t start = INT32_MAX - 1;
    pool->laneCounter = start;
    for (int k = 0; k < 4; ++k) {
        uint32_t value = uint32_t(start) + uint32_t(k);
        void* p = pool->Alloc();
        EXPECT_EQ(SlabOf(p), pool->lanes[value % 3]) << "counter " << value;
        pool->Free(p);
    }
    EXPECT_EQ(ZqxInterlockedRead(&pool->laneCounter), INT32_MIN + 2);
}

TEST_F(BufferPoolTest, EmptyLaneTakesSpareSlabElseNewSlab) {
    Make(32, 4, 0, 1);
    EBufferSlab* first = pool->lanes[0];
    std::vector<void*> fromFirst = Drain(4);
    // The last block made the lane take a new slab: no spare was waiting.
    EBufferSlab* second = pool->lanes[0];
    ASSERT_NE(second, first);
    EXPECT_EQ(pool->totalBlocks, 8u);
    ASSERT_EQ(pool->slabs.GetNum(), 2);
    EXPECT_EQ(SlabAt(pool, 1), second);
    EXPECT_EQ(first->freeCount, 0u);
    EXPECT_EQ(first->freeList, nullptr);

    pool->Free(fromFirst[1]);
    pool->Free(fromFirst[2]);
    EXPECT_EQ(pool->spareHead, first);
    EXPECT_EQ(pool->spareTail, first);

    std::vector<void*> fromSecond = Drain(4);
    // This time the spare slab took the lane and no memory was committed.
    EXPECT_EQ(pool->lanes[0], first);
    EXPECT_EQ(pool->totalBlocks, 8u);
    EXPECT_EQ(pool->spareHead, nullptr);
    EXPECT_EQ(pool->spareTail, nullptr);
    EXPECT_EQ(pool->Alloc(), fromFirst[2]);
    EXPECT_EQ(pool->Alloc(), fromFirst[1]);
    EXPECT_EQ(pool->lanes[0], SlabAt(pool, 2)) << "spare ran empty again, queue empty: new slab";
    EXPECT_EQ(pool->totalBlocks, 12u);
}

TEST_F(BufferPoolTest, EmptySlabJoinsTheSpareQueueOnceAtItsEnd) {
    Make(32, 2, 0, 1);
    std::vector<void*> a = Drain(2), b = Drain(2), c = Drain(2);
    EBufferSlab *sa = SlabOf(a[0]), *sb = SlabOf(b[0]), *sc = SlabOf(c[0]);
    ASSERT_EQ(pool->spareHead, nullptr);

    struct Step {
        void* block;
        std::vector<EBufferSlab*> queue;
    };
    const Step steps[] = {
        {a[0], {sa}},         {b[1], {sa, sb}},
        {a[1], {sa, sb}},  // sa has had a block back already: no second entry
        {c[0], {sa, sb, sc}}, {b[0], {sa, sb, sc}},
    };
    for (const Step& step : steps) {
        pool->Free(step.block);
        EXPECT_EQ(SpareQueue(pool), step.queue);
        EXPECT_EQ(pool->spareTail, step.queue.back());
        EXPECT_EQ(pool->spareTail->nextSpare, nullptr);
    }
    // Lane 0 is a fresh slab; drain it so the queue gives up its head.
    Drain(2);
    EXPECT_EQ(pool->lanes[0], sa);
    EXPECT_EQ(SpareQueue(pool), (std::vector<EBufferSlab*>{sb, sc}));
    pool->Free(c[1]);
    pool->Free(pool->Alloc());
}

TEST_F(BufferPoolTest, ExhaustedWithoutMemoryReturnsNullAfterLaneCountAttempts) {
    Make(32, 2, 0, 3);
    ZqxTestFailPageAllocAfter(0);
    std::vector<void*> taken;
    for (int k = 0; k < 6; ++k) {
        void* p = pool->Alloc();
        ASSERT_NE(p, nullptr) << "allocation " << k;
        taken.push_back(p);
    }
    // Each lane kept its empty slab; nothing was added.
    EXPECT_EQ(pool->totalBlocks, 6u);
    EXPECT_EQ(pool->slabs.GetNum(), 3);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(pool->lanes[i]->freeCount, 0u);

    int32_t before = ZqxInterlockedRead(&pool->laneCounter);
    EXPECT_EQ(pool->Alloc(), nullptr);
    EXPECT_EQ(ZqxInterlockedRead(&pool->laneCounter) - before, 3);
    for (void* p : taken)
        pool->Free(p);
    ExpectQuiescentPool(pool);
}

// A lane whose slab ran empty while no memory could be had keeps that slab. A block coming back
// refills it in place; it must not also join the spare queue, or the lane would later take the
// same empty slab from the queue instead of a new one.
TEST_F(BufferPoolTest, EmptySlabKeptByItsLaneIsRefilledInPlace) {
    Make(32, 2, 0, 1);
    EBufferSlab* kept = pool->lanes[0];
    ZqxTestFailPageAllocAfter(0);
    std::vector<void*> blocks = Drain(2);
    EXPECT_EQ(pool->lanes[0], kept);
    EXPECT_EQ(pool->Alloc(), nullptr);

    pool->Free(blocks[0]);
    EXPECT_EQ(pool->spareHead, nullptr);
    EXPECT_EQ(kept->freeCount, 1u);
    ZqxTestFailPageAllocAfter(-1);
    EXPECT_EQ(pool->Alloc(), blocks[0]);
    EXPECT_NE(pool->lanes[0], kept) << "memory is back: the lane gets a new slab";
    void* fresh = pool->Alloc();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(SlabOf(fresh), pool->lanes[0]);

    pool->Free(fresh);
    pool->Free(blocks[0]);
    pool->Free(blocks[1]);
    ExpectQuiescentPool(pool);
}

// Fields a host set wrongly must not make the library divide by zero or commit a wrapped size.
TEST_F(BufferPoolTest, UnusableFieldsFailInsteadOfCorrupting) {
    Make(32, 4, 0, 1);
    uint32_t blockSize = pool->blockSize, slabBlocks = pool->slabBlocks;
    pool->blockSize = UINT32_MAX;
    pool->slabBlocks = UINT32_MAX;
    EXPECT_EQ(pool->SlabRegionSize(), 0u);
    EXPECT_EQ(pool->NewSlab(), nullptr);
    pool->blockSize = blockSize;
    pool->slabBlocks = slabBlocks;

    // Layouts that would misplace the slab header or the block headers get no slab.
    const uint32_t alignment = pool->alignment;
    pool->alignment = static_cast<uint32_t>(sizeof(EBufferSlab)) + 1;
    EXPECT_EQ(pool->NewSlab(), nullptr);
    pool->alignment = alignment;
    pool->blockSize = 33;
    EXPECT_EQ(pool->NewSlab(), nullptr);
    pool->blockSize = blockSize;

    pool->laneCount = 0;
    EXPECT_EQ(pool->Alloc(), nullptr);
    pool->laneCount = 1;
    EXPECT_EQ(pool->slabs.GetNum(), 1);
}

TEST(HostPoolTest, RejectsArgumentsOutOfRange) {
    struct Case {
        uint32_t blockSize, slabBlocks, alignment, lanes;
    };
    const Case cases[] = {
        {0, 4, 0, 1},
        {32, 0, 0, 1},
        {32, 4, 0, 0},
        {32, 4, 0, 33},
        {32, 4, kZqxBlockAlign / 2, 1},
        {32, 4, kZqxBlockAlign * 3 / 2, 1},
        {UINT32_MAX, 4, 0, 1},
        {UINT32_MAX - 16, UINT32_MAX, 0, 1},
    };
    for (const Case& c : cases) {
        EBufferPool* pool = ZqxCreatePool(c.blockSize, c.slabBlocks, c.alignment, c.lanes);
        EXPECT_EQ(pool, nullptr) << c.blockSize << " " << c.slabBlocks << " " << c.alignment << " "
                                 << c.lanes;
        ZqxDestroyPool(pool);
    }
}

TEST(HostPoolTest, BuildsEveryLaneAndRollsBackWhenMemoryRunsOut) {
    EBufferPool* pool = ZqxCreatePool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->blockSize, kZqxDefaultBlockSize);
    EXPECT_EQ(pool->laneCount, kZqxDefaultLaneCount);
    EXPECT_EQ(pool->totalBlocks, kZqxDefaultSlabBlocks * kZqxDefaultLaneCount);
    ExpectQuiescentPool(pool);
    ZqxDestroyPool(pool);

    ZqxTestFailPageAllocAfter(3);
    EXPECT_EQ(ZqxCreatePool(64, 16, 0, 4), nullptr);
    ZqxTestFailPageAllocAfter(-1);
}

// Each block carries an in-use word and its owner's tag while it is held; a block handed out
// twice shows up as an in-use word already set or a tag overwritten.
struct Tag {
    uint32_t inUse;
    uint32_t owner;
    uint64_t serial;
};

bool Claim(void* p, uint32_t owner, uint64_t serial) {
    Tag* tag = static_cast<Tag*>(p);
    if (ZqxInterlockedExchange(&tag->inUse, 1u) != 0) return false;
    tag->owner = owner;
    tag->serial = serial;
    return true;
}

bool Release(void* p, uint32_t owner, uint64_t serial) {
    Tag* tag = static_cast<Tag*>(p);
    bool intact = tag->owner == owner && tag->serial == serial;
    ZqxInterlockedExchange(&tag->inUse, 0u);
    return intact;
}

struct Held {
    void* p;
    uint64_t serial;
};

TEST(BufferPoolThreadedTest, EightThreadsNeverGetTheSameBlock) {
    // Small slabs so lanes run empty all the time and refill from the spare queue.
    EBufferPool* pool = ZqxCreatePool(sizeof(Tag), 8, 0, 4);
    ASSERT_NE(pool, nullptr);
    std::atomic<int> nulls{0}, doubles{0}, overwritten{0};
    auto worker = [&](uint32_t owner) {
        uint64_t rng = 0x9E3779B97F4A7C15ull * (owner + 1);
        uint64_t serial = 0;
        std::vector<Held> held;
        for (int round = 0; round < 20000; ++round) {
            rng ^= rng << 13;
            rng ^= rng >> 7;
            rng ^= rng << 17;
            if (held.size() < 64 && (held.empty() || (rng & 3) != 0)) {
                void* p = pool->Alloc();
                if (!p) {
                    ++nulls;
                    continue;
                }
                if (!Claim(p, owner, ++serial)) ++doubles;
                held.push_back({p, serial});
            } else {
                size_t at = (rng >> 8) % held.size();
                Held h = held[at];
                held[at] = held.back();
                held.pop_back();
                if (!Release(h.p, owner, h.serial)) ++overwritten;
                pool->Free(h.p);
            }
        }
        for (const Held& h : held) {
            if (!Release(h.p, owner, h.serial)) ++overwritten;
            pool->Free(h.p);
        }
    };
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 8; ++t)
        threads.emplace_back(worker, t + 1);
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(nulls.load(), 0) << "memory was available all along";
    EXPECT_EQ(doubles.load(), 0);
    EXPECT_EQ(overwritten.load(), 0);
    EXPECT_GT(pool->slabs.GetNum(), 4);
    ExpectQuiescentPool(pool);
    ZqxDestroyPool(pool);
}

// Two traders sharing the pool, each freeing the blocks the other allocated.
TEST(BufferPoolThreadedTest, TwoTradersFreeEachOthersBlocks) {
    EBufferPool* pool = ZqxCreatePool(sizeof(Tag), 8, 64, 2);
    ASSERT_NE(pool, nullptr);
    struct Mailbox {
        std::mutex mutex;
        std::vector<Held> items;
    } boxes[2];
    std::atomic<int> failures{0};
    auto trader = [&](uint32_t self) {
        uint32_t other = 1 - self;
        uint64_t serial = 0;
        for (int round = 0; round < 3000; ++round) {
            for (int k = 0; k < 1 + round % 11; ++k) {
                void* p = pool->Alloc();
                if (!p || !Claim(p, self, ++serial)) {
                    ++failures;
                    continue;
                }
                std::lock_guard<std::mutex> guard(boxes[other].mutex);
                boxes[other].items.push_back({p, serial});
            }
            std::vector<Held> mine;
            {
                std::lock_guard<std::mutex> guard(boxes[self].mutex);
                mine.swap(boxes[self].items);
            }
            for (const Held& h : mine) {
                if (!Release(h.p, other, h.serial)) ++failures;
                pool->Free(h.p);
            }
        }
    };
    std::thread a(trader, 0u), b(trader, 1u);
    a.join();
    b.join();
    for (uint32_t self = 0; self < 2; ++self) {
        for (const Held& h : boxes[self].items) {
            if (!Release(h.p, 1 - self, h.serial)) ++failures;
            pool->Free(h.p);
        }
    }
    EXPECT_EQ(failures.load(), 0);
    ExpectQuiescentPool(pool);
    ZqxDestroyPool(pool);
}

// A thread that read a lane's slab and waited for its lock while other threads replaced the
// lane's slab, gave the old one a block back (sending it to the spare queue) must not take from
// that slab: it would empty a queued slab and leave the lane's new slab in no lane at all.
TEST(BufferPoolThreadedTest, StaleLaneReadTakesFromTheLanesCurrentSlab) {
    EBufferPool* pool = ZqxCreatePool(32, 2, 0, 1);
    ASSERT_NE(pool, nullptr);
    pool->laneCounter = 0;
    EBufferSlab* old = pool->lanes[0];

    ZqxEnterLock(&old->lock);
    void* late = nullptr;
    std::thread waiter([&] { late = pool->Alloc(); });
    while (ZqxInterlockedRead(&pool->laneCounter) == 0)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it block on old's lock

    // Same thread, so the lock is re-entered.
    void* a = pool->Alloc();
    void* b = pool->Alloc();  // old runs empty: the lane takes a new slab
    EBufferSlab* current = pool->lanes[0];
    ASSERT_NE(current, old);
    pool->Free(a);  // old gets a block back and waits in the spare queue
    ASSERT_EQ(pool->spareHead, old);
    ZqxLeaveLock(&old->lock);
    waiter.join();

    ASSERT_NE(late, nullptr);
    EXPECT_EQ(SlabOf(late), current);
    EXPECT_EQ(pool->lanes[0], current);
    EXPECT_EQ(pool->spareHead, old);
    pool->Free(late);
    pool->Free(b);
    ExpectQuiescentPool(pool);
    ZqxDestroyPool(pool);
}

}  // namespace
