// TListBuffer's removals at the front: nothing else moves, what is removed is zeroed, and every
// later operation (growth, insertion, copies, clearing, freeing) sees only the items.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TListBuffer.h"
#include "support/failed_growth.h"

namespace {

// Item i of a test holds the byte pattern of i in every byte but the first, which holds i's low
// byte too: with item size 1 the items are the characters 'a'..'z' in turn.
std::vector<char> Item(int32_t itemSize, int32_t i) {
    std::vector<char> item(static_cast<size_t>(itemSize), static_cast<char>(0x40 + i % 61));
    item[0] = static_cast<char>('a' + i % 26);
    return item;
}

std::string Content(TListBuffer& b) {
    if (b.GetNum() == 0) return std::string();
    return std::string(b.GetPtr(), static_cast<size_t>(b.GetNum()) * b.GetItemSize());
}

// Every byte from the content's end up to GetBufferSize is zero.
bool TailIsZero(TListBuffer& b) {
    if (b.GetPtr() == nullptr) return b.GetBufferSize() == 0;
    for (int32_t i = b.GetNum() * b.GetItemSize(); i < b.GetBufferSize(); ++i)
        if (b.GetPtr()[i] != 0) return false;
    return true;
}

bool AllZero(const char* p, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        if (p[i] != 0) return false;
    return true;
}

// The list and a plain string doing the same work.
class Twin {
public:
    Twin(int32_t itemSize, int32_t step) : list(0, itemSize, step), itemSize(itemSize) {}

    void Add(int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            const std::vector<char> item = Item(itemSize, next++);
            list.AddItem(item.data(), 1);
            model.append(item.data(), item.size());
        }
    }
    void Insert(int32_t pos, int32_t count) {
        std::string items;
        for (int32_t k = 0; k < count; ++k) {
            const std::vector<char> item = Item(itemSize, next++);
            items.append(item.data(), item.size());
        }
        list.Insert(pos, &items[0], count);
        model.insert(static_cast<size_t>(pos) * itemSize, items);
    }
    void Delete(int32_t pos, int32_t count) {
        list.Delete(pos, count);
        const size_t at = static_cast<size_t>(pos) * itemSize;
        model.erase(at, static_cast<size_t>(count) * itemSize);
    }
    // The list's own first item, appended: a source inside the block.
    void AddOwnFirst() {
        if (list.GetNum() == 0) return;
        const std::string first = model.substr(0, static_cast<size_t>(itemSize));
        list.AddItem(list.GetPtr(), 1);
        model += first;
    }
    int32_t Num() const { return static_cast<int32_t>(model.size() / itemSize); }
    void Check() {
        ASSERT_EQ(list.GetNum(), Num());
        ASSERT_EQ(Content(list), model);
        ASSERT_TRUE(TailIsZero(list));
        // A character list keeps a zero byte after its content.
        if (itemSize == 1 && list.GetPtr() != nullptr) {
            ASSERT_EQ(list.GetPtr()[list.GetNum()], 0);
        }
    }

    TListBuffer list;
    std::string model;

private:
    int32_t itemSize;
    int32_t next = 0;
};

struct Shape {
    int32_t itemSize;
    int32_t step;
};

const Shape kShapes[] = {{1, 1}, {1, 16}, {3, 2}, {4, 3}, {64, 10}, {1672, 16}};

// Mixed work on a list that is also taken from at its head: queue-like runs of front removals
// between additions, insertions at the front and in the middle, middle removals and copies of
// its own items; after every step the list holds what the string holds.
TEST(ListBufferFront, MixedWorkMatchesAPlainStringForEveryShape) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE("item size " + std::to_string(s.itemSize) + ", step " +
                     std::to_string(s.step));
        Twin t(s.itemSize, s.step);
        uint32_t seed = 12345;
        auto rnd = [&seed](int32_t below) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(below));
        };
        for (int step = 0; step < 1500; ++step) {
            const int32_t num = t.Num();
            switch (rnd(8)) {
                case 0:
                case 1:
                    t.Add(1 + rnd(5));
                    break;
                case 2:
                case 3:
                    if (num > 0) t.Delete(0, 1 + rnd(num < 4 ? num : 4));
                    break;
                case 4:
                    t.Insert(0, 1 + rnd(3));
                    break;
                case 5:
                    t.Insert(num > 0 ? rnd(num) : 0, 1 + rnd(3));
                    break;
                case 6:
                    if (num > 1) t.Delete(1 + rnd(num - 1), 1);
                    break;
                default:
                    t.AddOwnFirst();
                    break;
            }
            ASSERT_NO_FATAL_FAILURE(t.Check()) << "step " << step;
        }
    }
}

// The queue's shape: filled, then drained from the head while it keeps being filled.
TEST(ListBufferFront, SteadyQueueKeepsItsOrderAndABoundedBlock) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE("item size " + std::to_string(s.itemSize));
        Twin t(s.itemSize, s.step);
        const int32_t depth = 300;
        t.Add(depth);
        for (int i = 0; i < 5000; ++i) {
            t.Delete(0, 1);
            t.Add(1);
        }
        ASSERT_NO_FATAL_FAILURE(t.Check());
        // Clearing gives the whole block back to the list: at most about twice the items.
        t.list.Clear();
        EXPECT_LE(t.list.GetBufferSize(), 2 * (depth + s.step) * s.itemSize + 20);
    }
}

// A removal at the front moves none of the other items, zeroes what it removed (a record may
// hold a password), and GetBufferSize keeps counting what may be written at GetPtr.
TEST(ListBufferFront, RemovalMovesNothingAndZeroesTheRemoved) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE("item size " + std::to_string(s.itemSize));
        Twin t(s.itemSize, s.step);
        t.Add(40);
        const int32_t block = t.list.GetBufferSize();
        char* first = t.list.GetPtr();
        const size_t three = 3u * s.itemSize;
        t.Delete(0, 3);
        ASSERT_NO_FATAL_FAILURE(t.Check());
        EXPECT_EQ(t.list.GetPtr(), first + three);
        // All of the removed items but the four bytes just before the list's start, which the
        // list keeps for itself.
        if (three > 4) {
            EXPECT_TRUE(AllZero(first, three - 4));
        }
        EXPECT_EQ(t.list.GetBufferSize(), block - static_cast<int32_t>(three));
        // Writing up to GetBufferSize stays inside the block (the sanitizers' build checks it).
        std::memset(t.list.GetPtr() + t.list.GetNum() * s.itemSize, 0,
                    static_cast<size_t>(t.list.GetBufferSize() - t.list.GetNum() * s.itemSize));
        // Emptied from the front, the list starts at its block's start again.
        t.Delete(0, t.Num());
        ASSERT_NO_FATAL_FAILURE(t.Check());
        EXPECT_EQ(t.list.GetPtr(), first);
        EXPECT_EQ(t.list.GetBufferSize(), block);
    }
}

// After removals at the front: growth, insertion at the front, and the operations that reset
// or release the block all work on the whole block, and a copy takes only the items.
TEST(ListBufferFront, LaterOperationsSeeOnlyTheItems) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE("item size " + std::to_string(s.itemSize));
        {
            Twin t(s.itemSize, s.step);  // removal then growth, front at least the items
            t.Add(30);
            const int32_t block = t.list.GetBufferSize();
            t.Delete(0, 20);
            t.Add(block / s.itemSize);
            ASSERT_NO_FATAL_FAILURE(t.Check());
        }
        {
            Twin t(s.itemSize, s.step);  // removal then growth, front smaller than the items
            t.Add(30);
            t.Delete(0, 2);
            t.Add(t.list.GetBufferSize() / s.itemSize + 5);
            ASSERT_NO_FATAL_FAILURE(t.Check());
        }
        {
            Twin t(s.itemSize, s.step);  // removal then insertion at 0
            t.Add(12);
            t.Delete(0, 5);
            t.Insert(0, 7);
            ASSERT_NO_FATAL_FAILURE(t.Check());
            t.Delete(0, 1);
            t.Insert(0, 1);
            ASSERT_NO_FATAL_FAILURE(t.Check());
        }
        {
            Twin t(s.itemSize, s.step);  // Clear and Init give the whole block back
            t.Add(25);
            const int32_t block = t.list.GetBufferSize();
            char* start = t.list.GetPtr();
            t.Delete(0, 4);
            t.list.Clear();
            EXPECT_EQ(t.list.GetNum(), 0);
            EXPECT_EQ(t.list.GetPtr(), start);
            EXPECT_EQ(t.list.GetBufferSize(), block);
            EXPECT_TRUE(TailIsZero(t.list));
            t.model.clear();
            t.Add(3);
            t.Delete(0, 1);
            t.list.Init();
            EXPECT_EQ(t.list.GetBufferSize(), block);
            EXPECT_TRUE(TailIsZero(t.list));
        }
        {
            Twin t(s.itemSize, s.step);  // Free, FreeUpperSize and the destructor free the block
            t.Add(25);
            const int32_t block = t.list.GetBufferSize();
            t.Delete(0, 4);
            t.list.FreeUpperSize(block - 1);  // the whole block counts, front space included
            EXPECT_EQ(t.list.GetPtr(), nullptr);
            EXPECT_EQ(t.list.GetBufferSize(), 0);
            t.model.clear();
            t.Add(6);
            t.Delete(0, 2);
            t.list.FreeUpperSize(t.list.GetBufferSize() + 2 * s.itemSize);
            ASSERT_NO_FATAL_FAILURE(t.Check());
            t.list.Free();
            EXPECT_EQ(t.list.GetPtr(), nullptr);
            t.model.clear();
            t.Add(2);
            t.Delete(0, 1);
            ASSERT_NO_FATAL_FAILURE(t.Check());
        }
        {
            Twin t(s.itemSize, s.step);  // SetItemSize resets to the whole block
            t.Add(25);
            const int32_t block = t.list.GetBufferSize();
            t.Delete(0, 4);
            t.list.SetItemSize(s.itemSize);
            EXPECT_EQ(t.list.GetNum(), 0);
            EXPECT_EQ(t.list.GetBufferSize(), block);
            EXPECT_TRUE(TailIsZero(t.list));
        }
        {
            Twin from(s.itemSize, s.step);  // SetList and AddList from and into such lists
            from.Add(20);
            from.Delete(0, 7);
            Twin into(s.itemSize, s.step);
            into.Add(9);
            into.Delete(0, 3);
            EXPECT_EQ(into.list.SetList(&from.list), 13);
            EXPECT_EQ(Content(into.list), from.model);
            EXPECT_TRUE(TailIsZero(into.list));
            EXPECT_EQ(into.list.AddList(&into.list), 26);
            EXPECT_EQ(Content(into.list), from.model + from.model);
            EXPECT_TRUE(TailIsZero(into.list));
            TListBuffer part(0, s.itemSize, 4);
            from.list.GetItem(2, part, 3);
            EXPECT_EQ(Content(part), from.model.substr(2u * s.itemSize, 3u * s.itemSize));
        }
        {
            Twin t(s.itemSize, s.step);  // SetBufferSize grows what GetPtr may be written to
            t.Add(10);
            t.Delete(0, 6);
            const int32_t want = t.list.GetBufferSize() + 5 * s.itemSize + 3;
            EXPECT_EQ(t.list.SetBufferSize(want), want);
            ASSERT_NO_FATAL_FAILURE(t.Check());
        }
    }
}

// Sort and search see the items only, and a removal at the front keeps the sorted flag as any
// removal does.
TEST(ListBufferFront, SortAndSearchAfterRemoval) {
    TListBuffer b(0, 4, 3);
    for (int32_t v : {5, 3, 9, 1, 7, 2})
        b.AddItem(&v, 1);
    auto ascending = [](const void* l, const void* r) {
        return *static_cast<const int32_t*>(l) - *static_cast<const int32_t*>(r);
    };
    b.Delete(0, 2);  // {9, 1, 7, 2}
    int32_t key = 9;
    EXPECT_EQ(b.Search(&key, ascending), 3);  // sorted to {1, 2, 7, 9}
    b.Delete(0, 1);                           // {2, 7, 9}, still sorted
    key = 2;
    EXPECT_EQ(b.Search(&key, ascending), 0);
    key = 1;
    EXPECT_EQ(b.Search(&key, ascending), -1);
}

// A growth that fails after removals at the front keeps the items, whether the front space came
// back or not.
TEST(ListBufferFront, FailedGrowthAfterRemovalKeepsTheItems) {
    for (int32_t taken : {2, 8}) {
        SCOPED_TRACE(taken);
        Twin t(4, 3);
        t.Add(10);
        t.Delete(0, taken);
        FailedGrowth failing(0);
        const int32_t room = t.list.GetBufferSize() / 4 + taken;
        std::vector<int32_t> many(static_cast<size_t>(room) + 4, 1);
        EXPECT_EQ(t.list.AddItem(many.data(), room + 4), 10 - taken);
        ASSERT_NO_FATAL_FAILURE(t.Check());
    }
}

}  // namespace
