// TListBuffer: growth steps, zero tail, refusals, reading past the end, sort/search flag, a
// failed growth.
#include "TListBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/failed_growth.h"

namespace {

// Whole items that fit in the block. The division drops a remainder too small for another item:
// 1226 bytes at 64 per item give 19, with 10 bytes left over. In a character buffer each of those
// extra bytes counts as an item.
int32_t MaxNum(const TListBuffer& b) {
    return b.GetBufferSize() / b.GetItemSize();
}

// Every byte after the content up to the end of the block is zero.
bool TailIsZero(TListBuffer& b) {
    // A buffer without memory passes only if it also reports a block size of 0, so a stale size
    // after a release or a failed allocation is caught here.
    if (b.GetPtr() == nullptr) return b.GetBufferSize() == 0;
    // The scan runs to the end of the block, not just to the last whole item, so the bytes left
    // over by the division in MaxNum are checked too.
    const int32_t from = b.GetNum() * b.GetItemSize();
    for (int32_t i = from; i < b.GetBufferSize(); ++i) {
        if (b.GetPtr()[i] != 0) return false;
    }
    return true;
}

// Adds one item per call, so growth follows the buffer's step instead of the length of v. The
// buffer needs an item size of 4, because AddItem copies one whole item from the address of x.
// Results are ignored; callers check the count or contents afterwards.
void FillInts(TListBuffer& b, const std::vector<int32_t>& v) {
    for (int32_t x : v)
        b.AddItem(&x, 1);
}

std::vector<int32_t> Ints(TListBuffer& b) {
    std::vector<int32_t> v(static_cast<size_t>(b.GetNum()));
    // An empty buffer may have no block, and memcpy must not be given a null pointer even for zero
    // bytes. Copying also avoids reading the char block through an int pointer.
    if (!v.empty()) std::memcpy(v.data(), b.GetPtr(), v.size() * sizeof(int32_t));
    return v;
}

// Growth from an empty buffer by one item: the block becomes addNum x itemSize + 10 bytes.
int32_t BlockAfterFirstAdd(TListBuffer& b) {
    // AddItem reads a full item from its source, so the source is made exactly as long as the
    // buffer's item size.
    std::vector<char> item(static_cast<size_t>(b.GetItemSize()), 'x');
    b.AddItem(item.data(), 1);
    return b.GetBufferSize();
}

// The step has no getter in use here, so it is read off the first growth. With (5,0,0) the block
// becomes 10 x 10 + 10 = 110, which shows that both item size and step fell back to 10. With
// (0,1,16) it becomes 16 x 1 + 10 = 26.
TEST(ListBuffer, ConstructionSetsSizesAndStep) {
    struct Case {
        const char* name;
        int32_t initial, itemSize, step;
        int32_t wantItemSize, wantBlock, wantBlockAfterAdd;
    };
    // The negative step also falls back to 10: 10 x 8 + 10 = 90. In the last case 2^20 items of
    // 2^12 bytes would need 2^32 bytes, so construction takes no block, yet the item size stays
    // and a later small growth works. A block allocated by the constructor has no extra 10 bytes:
    // 10 x 64 = 640.
    const Case cases[] = {
        {"(5,0,0) keeps defaults, no block", 5, 0, 0, 10, 0, 110},
        {"(10,64,10) allocates at once", 10, 64, 10, 64, 640, 640},
        {"(0,1,16) character buffer", 0, 1, 16, 1, 0, 26},
        {"negative count and step", -3, 8, -1, 8, 0, 90},
        {"block size past 32 bits", 1 << 20, 1 << 12, 1, 1 << 12, 0, (1 << 12) + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListBuffer b(c.initial, c.itemSize, c.step);
        EXPECT_EQ(b.GetItemSize(), c.wantItemSize);
        EXPECT_EQ(b.GetBufferSize(), c.wantBlock);
        // A pointer exists exactly when a block was expected, so a refused allocation must not
        // leave one behind.
        EXPECT_EQ(b.GetPtr() == nullptr, c.wantBlock == 0);
        EXPECT_EQ(b.GetNum(), 0);
        EXPECT_TRUE(TailIsZero(b));
        // Comes last because it changes the buffer. In the 640-byte case one item fits below the
        // limit of 10, so the size stays as it was.
        EXPECT_EQ(BlockAfterFirstAdd(b), c.wantBlockAfterAdd);
    }
}

TEST(ListBuffer, DefaultIsEmptyWithoutMemory) {
    TListBuffer b;
    EXPECT_EQ(b.GetPtr(), nullptr);
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(b.GetNum(), 0);
    EXPECT_EQ(b.GetBufferSize(), 0);
    EXPECT_EQ(b.GetItemSize(), 10);
    EXPECT_EQ(BlockAfterFirstAdd(b), 110);  // step 10
}

// For characters, the count is the text length without the terminating zero, and the zero tail is
// what makes GetPtr usable as a C string.
TEST(ListBuffer, CharacterBufferAddString) {
    TListBuffer b(0, 1, 16);
    EXPECT_EQ(b.AddString("abc"), 3);
    EXPECT_EQ(b.GetBufferSize(), 26);
    EXPECT_STREQ(b.GetPtr(), "abc");
    EXPECT_TRUE(TailIsZero(b));

    // An empty text is a valid addition of nothing and returns the current count, 3. A null text
    // is refused and returns 0 although the three characters are still there, so 0 does not mean
    // the buffer is empty.
    EXPECT_EQ(b.AddString(""), 3);
    EXPECT_EQ(b.AddString(nullptr), 0);
    EXPECT_EQ(b.InsertString(1, nullptr), 0);
    EXPECT_EQ(b.GetNum(), 3);
    EXPECT_EQ(b.GetBufferSize(), 26);

    // Two characters go in before index 1, giving 3 + 2 = 5, and the zero after the text has to
    // move along with "bc".
    EXPECT_EQ(b.InsertString(1, "XY"), 5);
    EXPECT_STREQ(b.GetPtr(), "aXYbc");
}

TEST(ListBuffer, AddIntAppendsDecimalText) {
    // The flag selects the overload: the value is passed either as int64_t or cast down to int.
    // Both limits of each type are included because the negative limit has no positive
    // counterpart, so negating it before printing would overflow.
    struct Case {
        int64_t value;
        bool wide;
        const char* text;
    };
    const Case cases[] = {
        {-42, false, "-42"},
        {0, false, "0"},
        {INT_MIN, false, "-2147483648"},
        {INT_MAX, false, "2147483647"},
        {INT64_MAX, true, "9223372036854775807"},
        {INT64_MIN, true, "-9223372036854775808"},
        {-7, true, "-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TListBuffer b(0, 1, 16);
        b.AddString("v=");
        const int32_t got = c.wide ? b.AddInt(c.value) : b.AddInt(static_cast<int>(c.value));
        // The result is the new total count, not the number of digits: "v=" plus "-42" gives 2 + 3
        // = 5.
        EXPECT_EQ(got, static_cast<int32_t>(2 + std::strlen(c.text)));
        EXPECT_EQ(std::string(b.GetPtr()), std::string("v=") + c.text);
    }
    // With a step of 1, the 19 digits need far more room than one step, so growth has to follow
    // the length of the text.
    TListBuffer b(0, 1, 1);
    EXPECT_EQ(b.AddInt(INT64_MAX), 19);
    // Where int64_t is long, long long is a separate type and has to find the 64-bit form by
    // itself. The value lies outside the int range, so a cut to 32 bits would show up as different
    // text.
    TListBuffer w(0, 1, 16);
    EXPECT_EQ(w.AddInt(-9000000000LL), 11);  // a long long takes the 64-bit form
    EXPECT_STREQ(w.GetPtr(), "-9000000000");
}

// The character operations on a buffer of larger items would read past the text.
TEST(ListBuffer, CharacterOperationsNeedItemSizeOne) {
    // Refusal is reported as 0. The buffer starts empty, so the final count check is what confirms
    // that nothing was appended or inserted.
    TListBuffer records(0, 64, 4);
    FillInts(records, {});
    EXPECT_EQ(records.AddInt(5), 0);
    EXPECT_EQ(records.AddInt(static_cast<int64_t>(5)), 0);
    EXPECT_EQ(records.AddString("abc"), 0);
    EXPECT_EQ(records.InsertString(0, "abc"), 0);
    EXPECT_EQ(records.GetNum(), 0);
}

// The terminating zero survives every growth of a character buffer, whatever the step.
TEST(ListBuffer, CharacterBufferStaysTerminatedAcrossGrowths) {
    // Pieces are 1 to 13 characters long. Steps 1 and 3 are therefore often smaller than the
    // piece, which makes growth follow the piece length, while step 16 exceeds each piece and
    // growth follows the step.
    for (int32_t step : {1, 3, 16}) {
        SCOPED_TRACE(step);
        TListBuffer b(0, 1, step);
        std::string want;
        for (int i = 0; i < 200; ++i) {
            const std::string piece(static_cast<size_t>(1 + i % 13),
                                    static_cast<char>('a' + i % 26));
            b.AddString(piece.c_str());
            want += piece;
            // Asserted before the next line reads the byte at GetNum: that byte exists only if the
            // text is shorter than the block. A failure has to stop the test rather than let it
            // read outside.
            ASSERT_LT(b.GetNum(), b.GetBufferSize());
            ASSERT_EQ(b.GetPtr()[b.GetNum()], 0);
        }
        EXPECT_EQ(std::string(b.GetPtr()), want);
        EXPECT_TRUE(TailIsZero(b));
    }
}

// Growth happens when an addition would fill the block, not only when it would overflow it. Ten
// items would fit exactly in 640 bytes, but the tenth already triggers it: (9 + 10) x 64 + 10 =
// 1226.
TEST(ListBuffer, GrowsAtTheTenthItemByFixedStep) {
    TListBuffer b(10, 64, 10);
    char item[64];
    for (int i = 0; i < 9; ++i) {
        std::memset(item, 'a' + i, sizeof item);
        b.AddItem(item, 1);
    }
    EXPECT_EQ(b.GetBufferSize(), 640);
    std::memset(item, 'j', sizeof item);
    EXPECT_EQ(b.AddItem(item, 1), 10);
    EXPECT_EQ(b.GetBufferSize(), 1226);
    EXPECT_EQ(MaxNum(b), 19);
    // Looks at the last byte of each item, so an item cut short while moving to the larger block
    // would be noticed.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(b.GetPtr()[i * 64 + 63], 'a' + i);
    EXPECT_TRUE(TailIsZero(b));

    // More items than the step at once: grows by exactly what is added.
    std::vector<char> many(64 * 30, 'z');
    // 10 + 30 items exceed the 19 that fit, and 30 is more than the step of 10, so the added count
    // replaces the step in the size: 40 x 64 + 10 = 2570 bytes.
    EXPECT_EQ(b.AddItem(many.data(), 30), 40);
    EXPECT_EQ(b.GetBufferSize(), (10 + 30) * 64 + 10);
    EXPECT_EQ(MaxNum(b), 40);  // filled exactly
}

// A block filled exactly (large items) can still be deleted from.
TEST(ListBuffer, DeleteFromExactlyFilledBlock) {
    // Adding four items at once gives 4 x 64 + 10 = 266 bytes. The 10 spare bytes cannot hold
    // another 64-byte item, so a deletion that moved or zeroed one item beyond the count would
    // leave the block.
    TListBuffer b(0, 64, 4);
    char items[4 * 64];
    for (int i = 0; i < 4; ++i)
        std::memset(items + i * 64, '0' + i, 64);
    EXPECT_EQ(b.AddItem(items, 4), 4);
    ASSERT_EQ(MaxNum(b), 4);
    EXPECT_EQ(b.Delete(1, 1), 3);
    // Items 2 and 3 have each moved down by one, to byte offsets 64 and 128, and the slot item 3
    // left must be zero again.
    EXPECT_EQ(b.GetPtr()[64], '2');
    EXPECT_EQ(b.GetPtr()[128], '3');
    EXPECT_TRUE(TailIsZero(b));
}

// Add raises the count without a source, so the new items expose whatever the tail held. They read
// as zero only because the tail is kept zero. Counts of zero or less change nothing.
TEST(ListBuffer, AddReservesZeroItems) {
    TListBuffer b(0, 4, 2);
    FillInts(b, {7});
    b.Add(3);
    EXPECT_EQ(Ints(b), (std::vector<int32_t>{7, 0, 0, 0}));
    b.Add(0);
    b.Add(-2);
    EXPECT_EQ(b.GetNum(), 4);
    EXPECT_TRUE(TailIsZero(b));
}

// A position beyond the count is treated as the end, so 100 with five items appends at 5. A
// negative position, a count below 1 or a null source is refused, and the result is then the
// unchanged count of 5.
TEST(ListBuffer, InsertMovesItemsUp) {
    struct Case {
        const char* name;
        int32_t pos;
        std::vector<int32_t> src;  // empty: a NULL source
        int32_t n;
        std::vector<int32_t> want;
    };
    const Case cases[] = {
        {"at 0", 0, {9, 8}, 2, {9, 8, 0, 1, 2, 3, 4}},
        {"in the middle", 2, {9}, 1, {0, 1, 9, 2, 3, 4}},
        {"at the end", 5, {9}, 1, {0, 1, 2, 3, 4, 9}},
        {"past the end appends", 100, {9, 8}, 2, {0, 1, 2, 3, 4, 9, 8}},
        {"negative position", -1, {9}, 1, {0, 1, 2, 3, 4}},
        {"zero count", 1, {9}, 0, {0, 1, 2, 3, 4}},
        {"negative count", 1, {9}, -1, {0, 1, 2, 3, 4}},
        {"NULL source", 1, {}, 1, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListBuffer b(0, 4, 3);
        FillInts(b, {0, 1, 2, 3, 4});
        // Insert takes a pointer to non-const data and the cases are const, so it gets a copy.
        std::vector<int32_t> src = c.src;
        const int32_t got = b.Insert(c.pos, src.empty() ? nullptr : src.data(), c.n);
        // The length of the expected list doubles as the expected result, since both accepted and
        // refused calls return the count that holds afterwards.
        EXPECT_EQ(got, static_cast<int32_t>(c.want.size()));
        EXPECT_EQ(Ints(b), c.want);
        EXPECT_TRUE(TailIsZero(b));
    }
}

// Delete cuts its count to what is left: from position 2 with 100 requested, only items 2 to 4 go.
// A position equal to the count removes nothing. For DeleteToEnd the n column is unused, and
// INT32_MIN is tried because subtracting it from the count would overflow 32 bits.
TEST(ListBuffer, DeleteMovesItemsDownAndZeroesVacated) {
    struct Case {
        const char* name;
        bool toEnd;
        int32_t pos, n;
        std::vector<int32_t> want;
    };
    const Case cases[] = {
        {"count cut to the end", false, 2, 100, {0, 1}},
        {"at num", false, 5, 1, {0, 1, 2, 3, 4}},
        {"first item", false, 0, 1, {1, 2, 3, 4}},
        {"middle range", false, 1, 2, {0, 3, 4}},
        {"last item", false, 4, 1, {0, 1, 2, 3}},
        {"everything", false, 0, 5, {}},
        {"zero count", false, 1, 0, {0, 1, 2, 3, 4}},
        {"negative count", false, 1, -1, {0, 1, 2, 3, 4}},
        {"negative position", false, -1, 2, {0, 1, 2, 3, 4}},
        {"to end from 3", true, 3, 0, {0, 1, 2}},
        {"to end from 0", true, 0, 0, {}},
        {"to end from num", true, 5, 0, {0, 1, 2, 3, 4}},
        {"to end from negative", true, INT32_MIN, 0, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListBuffer b(0, 4, 3);
        FillInts(b, {0, 1, 2, 3, 4});
        const int32_t got = c.toEnd ? b.DeleteToEnd(c.pos) : b.Delete(c.pos, c.n);
        EXPECT_EQ(got, static_cast<int32_t>(c.want.size()));
        EXPECT_EQ(Ints(b), c.want);
        EXPECT_TRUE(TailIsZero(b));
    }
    // A default buffer has no block at all, so both deletions must return before touching memory.
    TListBuffer empty;
    EXPECT_EQ(empty.Delete(0, 1), 0);
    EXPECT_EQ(empty.DeleteToEnd(0), 0);
}

// The position must be below the count: 3 is one past the last item and does not append. Refused
// calls still return the count, so the result alone does not tell whether anything was written.
TEST(ListBuffer, ModifyOverwritesOnlyExistingItems) {
    TListBuffer b(0, 4, 3);
    FillInts(b, {0, 1, 2});
    int32_t v = 9;
    EXPECT_EQ(b.Modify(1, &v), 3);
    EXPECT_EQ(b.Modify(3, &v), 3);
    EXPECT_EQ(b.Modify(-1, &v), 3);
    EXPECT_EQ(b.Modify(0, nullptr), 3);
    EXPECT_EQ(Ints(b), (std::vector<int32_t>{0, 9, 2}));
    EXPECT_TRUE(TailIsZero(b));
}

// The requested part of the output is filled completely: items that exist are copied and the rest
// is zeroed. From position 3 with 3 requested, items 3 and 4 are followed by one zero. Memory
// beyond the request is left alone, and a refused call returns null and writes nothing.
TEST(ListBuffer, GetItemCopiesAndZeroesThePart) {
    struct Case {
        const char* name;
        int32_t pos, n;
        bool wantNull;
        std::vector<int32_t> want;  // the whole out area (4 ints) afterwards
    };
    // The marker differs from zero and from the stored values 0 to 4, so zeroed, copied and
    // untouched places can be told apart.
    const int32_t U = -1;  // untouched marker
    const Case cases[] = {
        {"inside", 1, 2, false, {1, 2, U, U}},
        {"partly past the end", 3, 3, false, {3, 4, 0, U}},
        {"at num", 5, 3, false, {0, 0, 0, U}},
        {"far past the end", 1000, 1, false, {0, U, U, U}},
        {"negative position", -1, 3, true, {U, U, U, U}},
        {"zero count", 0, 0, true, {U, U, U, U}},
    };
    TListBuffer b(0, 4, 3);
    FillInts(b, {0, 1, 2, 3, 4});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> out(4, U);
        void* got = b.GetItem(c.pos, out.data(), c.n);
        EXPECT_EQ(got, c.wantNull ? nullptr : static_cast<void*>(out.data()));
        EXPECT_EQ(out, c.want);
    }
    EXPECT_EQ(b.GetItem(0, static_cast<void*>(nullptr), 1), nullptr);
}

// The result is the smaller of the requested count and the count minus the position, and it is not
// raised to zero: at position 7 of 5 items it is 5 - 7 = -2. Callers have to treat anything below
// 1 as nothing copied.
TEST(ListBuffer, GetItemAndReturnNumCountsTheCopied) {
    struct Case {
        const char* name;
        int32_t pos, n, result;
        std::vector<int32_t> want;
    };
    const int32_t U = -1;
    const Case cases[] = {
        {"inside", 0, 2, 2, {0, 1, U, U}},
        {"partly past the end", 3, 3, 2, {3, 4, 0, U}},
        {"at num", 5, 1, 0, {0, U, U, U}},
        {"num + 2", 7, 1, -2, {0, U, U, U}},
        {"negative position zeroes but returns 0", -1, 2, 0, {0, 0, U, U}},
        {"zero count", 0, 0, 0, {U, U, U, U}},
    };
    TListBuffer b(0, 4, 3);
    FillInts(b, {0, 1, 2, 3, 4});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> out(4, U);
        EXPECT_EQ(b.GetItemAndReturnNum(c.pos, out.data(), c.n), c.result);
        EXPECT_EQ(out, c.want);
    }
    EXPECT_EQ(b.GetItemAndReturnNum(0, nullptr, 1), 0);
}

// This form appends to another buffer and returns bytes, not items: from position 4 one item is
// left, so 4 bytes. Past the end the result goes negative, (5 - 6) x 4 = -4. At INT32_MAX the
// product would not fit 32 bits and is held at INT32_MIN.
TEST(ListBuffer, GetItemIntoBufferReturnsBytesTaken) {
    struct Case {
        const char* name;
        int32_t pos, n, result;
        std::vector<int32_t> want;
    };
    const Case cases[] = {
        {"inside", 1, 2, 8, {1, 2}},
        {"partly past the end", 4, 3, 4, {4}},
        {"at num", 5, 1, 0, {}},
        {"past the end", 6, 1, -4, {}},
        {"far past the end saturates", INT32_MAX, 1, INT32_MIN, {}},
        {"negative position", -1, 1, 0, {}},
        {"zero count", 0, 0, 0, {}},
    };
    TListBuffer b(0, 4, 3);
    FillInts(b, {0, 1, 2, 3, 4});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListBuffer dest(0, 4, 3);
        EXPECT_EQ(b.GetItem(c.pos, dest, c.n), c.result);
        EXPECT_EQ(Ints(dest), c.want);
    }
}

// On an empty buffer the result is null and the output keeps its value, unlike GetItem at the
// count, which zeroes it.
TEST(ListBuffer, TopCopiesTheLastItem) {
    TListBuffer b(0, 4, 3);
    int32_t out = -1;
    EXPECT_EQ(b.top(&out), nullptr);
    EXPECT_EQ(out, -1);
    FillInts(b, {5, 6});
    EXPECT_EQ(b.top(&out), &out);
    EXPECT_EQ(out, 6);
}

// A 12-byte record whose two fields give different orders, so the result of a sort shows which
// comparison was applied.
struct Quote {
    char name[8];
    int32_t price;
};

int ByName(const void* a, const void* b) {
    return std::strcmp(static_cast<const Quote*>(a)->name, static_cast<const Quote*>(b)->name);
}
int ByPrice(const void* a, const void* b) {
    // Compared instead of subtracted, so that distant prices cannot overflow and reverse the
    // order.
    const int32_t x = static_cast<const Quote*>(a)->price;
    const int32_t y = static_cast<const Quote*>(b)->price;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Joins the names in buffer order. An item reserved by Add has an empty name and leaves no trace
// in the string, so its place has to be checked through its price.
std::string Names(TListBuffer& b) {
    std::string s;
    const Quote* q = reinterpret_cast<const Quote*>(b.GetPtr());
    for (int32_t i = 0; i < b.GetNum(); ++i)
        s += q[i].name;
    return s;
}

class ListBufferOrder : public ::testing::Test {
protected:
    void SetUp() override {
        // By name the order is "abcd", by price "cdab", and the starting order "cadb" matches
        // neither.
        const Quote qs[] = {{"c", 1}, {"a", 3}, {"d", 2}, {"b", 4}};
        for (const Quote& q : qs)
            list.AddItem(&q, 1);
    }
    TListBuffer list{0, static_cast<int32_t>(sizeof(Quote)), 8};
};

// The sorted flag records that a sort took place, not by which comparison. A caller who wants
// another order must write to the list first, or the second sort returns without effect.
TEST_F(ListBufferOrder, FlagKeepsFirstOrderUntilWritten) {
    list.sort(ByName);
    EXPECT_EQ(Names(list), "abcd");
    list.sort(ByPrice);  // the flag says sorted: order stays by name
    EXPECT_EQ(Names(list), "abcd");

    // Removes "d" and reserves a zeroed item at the end. If either call cleared the flag, the next
    // sort would go by price and give "cab" instead of "abc".
    list.Delete(3, 1);  // Delete and Add keep the flag
    list.Add(1);
    list.sort(ByPrice);
    EXPECT_EQ(Names(list), "abc");

    // The same bytes again, but a write clears the flag: now the price order applies
    // (the reserved item has price 0).
    const Quote a = {"a", 3};
    list.Modify(0, const_cast<Quote*>(&a));
    list.sort(ByPrice);
    EXPECT_EQ(Names(list), "cab");
    EXPECT_EQ(reinterpret_cast<Quote*>(list.GetPtr())[0].price, 0);
}

// For each writing call, the list is first sorted by name so that the flag is set. The later sort
// by price can then take effect only if the write cleared it.
TEST_F(ListBufferOrder, WritesClearTheFlag) {
    const Quote e = {"e", 0};
    struct Case {
        const char* name;
        void (*write)(TListBuffer&, const Quote&);
    };
    const Case cases[] = {
        {"AddItem", [](TListBuffer& b, const Quote& q) { b.AddItem(&q, 1); }},
        {"Insert", [](TListBuffer& b, const Quote& q) { b.Insert(2, const_cast<Quote*>(&q), 1); }},
        {"Modify", [](TListBuffer& b, const Quote& q) { b.Modify(3, const_cast<Quote*>(&q)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each starts by rebuilding the four records. Otherwise
        // the items and order left by the previous case would carry over.
        list.Clear();
        const Quote qs[] = {{"c", 1}, {"a", 3}, {"d", 2}, {"b", 4}};
        for (const Quote& q : qs)
            list.AddItem(&q, 1);
        list.sort(ByName);
        c.write(list, e);
        list.sort(ByPrice);
        const Quote* q = reinterpret_cast<const Quote*>(list.GetPtr());
        for (int32_t i = 1; i < list.GetNum(); ++i)
            EXPECT_LE(q[i - 1].price, q[i].price);
        // The written record has price 0, the lowest in the list, so after sorting by price it
        // must be found at index 0. This also shows that the write itself arrived.
        EXPECT_EQ(list.Search(const_cast<Quote*>(&e), ByPrice), 0);
    }
}

// The returned index refers to the order after the sort, so indexes and pointers taken before a
// search may no longer fit their records. A missing key and an empty buffer both give -1.
TEST_F(ListBufferOrder, SearchSortsFirstAndPassesKeyFirst) {
    Quote key = {"d", 0};
    EXPECT_EQ(list.Search(&key, ByName), 3);  // was at 2 before the sort
    EXPECT_EQ(Names(list), "abcd");
    key = {"zz", 0};
    EXPECT_EQ(list.Search(&key, ByName), -1);

    TListBuffer empty(0, sizeof(Quote), 4);
    EXPECT_EQ(empty.Search(&key, ByName), -1);
}

// An asymmetric comparison (key: a bare price, item: a record) finds every item only if the
// key is the first argument.
TEST(ListBuffer, SearchCallsCompareWithKeyFirst) {
    TListBuffer b(0, sizeof(Quote), 8);
    for (int32_t i = 0; i < 17; ++i) {
        const Quote q = {"x", i * 10};
        b.AddItem(&q, 1);
    }
    b.sort(ByPrice);
    // The price sits at offset 0 here but at offset 8 in Quote. With swapped arguments, the
    // comparison would read the name bytes as a price and the padding as the other, and the
    // searches would fail.
    struct Key {
        int32_t price;
        int32_t pad[2];  // as large as a record, so a swapped call reads in bounds
    };
    auto keyFirst = [](const void* key, const void* item) {
        const int32_t k = static_cast<const Key*>(key)->price;
        const int32_t p = static_cast<const Quote*>(item)->price;
        return k < p ? -1 : (k > p ? 1 : 0);
    };
    // Each stored price is looked up, then a value 5 above it. Those lie between two items, or for
    // 165 above the last one at 160, so -1 is needed in the gaps as well as at the upper end.
    for (int32_t i = 0; i < 17; ++i) {
        Key k = {i * 10, {0, 0}};
        EXPECT_EQ(b.Search(&k, keyFirst), i);
        k.price = i * 10 + 5;
        EXPECT_EQ(b.Search(&k, keyFirst), -1);
    }
}

// Sizes up to the current 640 are ignored, zero and negative ones included, and the block does not
// even move. A larger size is taken as given, without the extra 10 bytes of a growth by items:
// 1000 / 64 leaves room for 15.
TEST(ListBuffer, SetBufferSizeOnlyGrows) {
    TListBuffer b(10, 64, 10);
    b.Add(1);
    char* before = b.GetPtr();
    for (int32_t bytes : {0, -5, 100, 640}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(b.SetBufferSize(bytes), 640);
        EXPECT_EQ(b.GetPtr(), before);
        EXPECT_EQ(b.GetNum(), 1);
    }
    EXPECT_EQ(b.SetBufferSize(1000), 1000);
    EXPECT_EQ(MaxNum(b), 15);
    EXPECT_EQ(b.GetNum(), 1);
    EXPECT_TRUE(TailIsZero(b));
}

// The limit is compared with the block size, not with the bytes in use. A 640-byte block stays
// with its three items, while one of 1226 bytes is released together with its contents, so callers
// must be done with the items.
TEST(ListBuffer, FreeUpperSizeReleasesOnlyLargeBlocks) {
    TListBuffer small(10, 64, 10);
    small.Add(3);
    small.FreeUpperSize(1024);
    EXPECT_EQ(small.GetBufferSize(), 640);
    EXPECT_EQ(small.GetNum(), 3);

    TListBuffer large(10, 64, 10);
    large.Add(9);
    large.Add(1);
    ASSERT_EQ(large.GetBufferSize(), 1226);
    large.FreeUpperSize(1024);
    EXPECT_EQ(large.GetPtr(), nullptr);
    EXPECT_EQ(large.GetBufferSize(), 0);
    EXPECT_EQ(large.GetNum(), 0);
    EXPECT_EQ(large.GetItemSize(), 64);  // item size and step survive
    // The next addition starts from no block: 10 x 64 + 10 = 650, not the 640 the constructor
    // took.
    EXPECT_EQ(BlockAfterFirstAdd(large), 650);
}

TEST(ListBuffer, SetItemSizeDiscardsItemsKeepsBlock) {
    TListBuffer b(10, 10, 10);
    ASSERT_EQ(b.GetBufferSize(), 100);
    const std::string items(30, 'x');
    b.AddItem(items.data(), 3);
    ASSERT_EQ(b.GetNum(), 3);
    // An item size of 0 is refused and the items stay. A valid one drops them, because their
    // boundaries no longer apply, and reuses the same 100 bytes: 100 / 8 = 12 items.
    b.SetItemSize(0);
    EXPECT_EQ(b.GetNum(), 3);
    b.SetItemSize(8);
    EXPECT_EQ(b.GetNum(), 0);
    EXPECT_EQ(b.GetItemSize(), 8);
    EXPECT_EQ(b.GetBufferSize(), 100);
    EXPECT_EQ(MaxNum(b), 12);
    EXPECT_TRUE(TailIsZero(b));
}

// Clear and Init both empty the list and leave a zero tail, and Clear is seen to keep the block.
// Free gives the block up but keeps item size and step, so the next block is 5 x 4 + 10 = 30.
TEST(ListBuffer, ClearAndFreeEmpty) {
    TListBuffer b(0, 4, 5);
    FillInts(b, {1, 2, 3});
    const int32_t block = b.GetBufferSize();
    b.Clear();
    EXPECT_EQ(b.GetNum(), 0);
    EXPECT_EQ(b.GetBufferSize(), block);
    EXPECT_TRUE(TailIsZero(b));
    FillInts(b, {4});
    b.Init();
    EXPECT_EQ(b.GetNum(), 0);
    EXPECT_TRUE(TailIsZero(b));
    b.Free();
    EXPECT_EQ(b.GetPtr(), nullptr);
    EXPECT_EQ(b.GetItemSize(), 4);
    EXPECT_EQ(BlockAfterFirstAdd(b), 30);  // step 5 survived
}

// Items are copied one by one, each cut or padded with zeros to the destination's item size.
// Copying the source as one run of bytes would shift the second record: with 12-byte items it has
// to begin at byte 12, not 8.
TEST(ListBuffer, AddListAcrossItemSizes) {
    struct Case {
        int32_t destItemSize;
        std::vector<uint8_t> want;  // two destination items
    };
    const Case cases[] = {
        {4, {1, 2, 3, 4, 11, 12, 13, 14}},
        {8, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18}},
        {12, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0, 0}},
    };
    TListBuffer src(0, 8, 4);
    const uint8_t items[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18};
    src.AddItem(items, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destItemSize);
        TListBuffer dest(0, c.destItemSize, 1);
        EXPECT_EQ(dest.AddList(&src), 2);
        ASSERT_EQ(dest.GetNum() * dest.GetItemSize(), static_cast<int32_t>(c.want.size()));
        EXPECT_EQ(std::memcmp(dest.GetPtr(), c.want.data(), c.want.size()), 0);
        EXPECT_TRUE(TailIsZero(dest));
    }
}

// AddList returns the total count afterwards, and an empty or null list leaves it at 1. SetList
// replaces the contents. It must notice when the source is the buffer itself, since clearing first
// would lose the items to be copied.
TEST(ListBuffer, AddListAndSetListCopy) {
    TListBuffer a(0, 4, 3), b(0, 4, 3), none;
    FillInts(a, {1, 2});
    FillInts(b, {9});
    EXPECT_EQ(b.AddList(&none), 1);
    EXPECT_EQ(b.AddList(nullptr), 1);
    EXPECT_EQ(b.AddList(&a), 3);
    EXPECT_EQ(Ints(b), (std::vector<int32_t>{9, 1, 2}));
    EXPECT_EQ(b.SetList(&a), 2);
    EXPECT_EQ(Ints(b), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(TailIsZero(b));

    // Onto itself: appending doubles the items, a copy of itself keeps them.
    EXPECT_EQ(a.AddList(&a), 4);
    EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 2, 1, 2}));
    EXPECT_EQ(a.SetList(&a), 4);
    EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 2, 1, 2}));
}

// A source inside the buffer's own block survives the growth (and, for an insertion, the move)
// that the addition causes.
TEST(ListBuffer, SourceInsideTheOwnBlock) {
    TListBuffer a(0, 4, 1);  // every addition past the first grows the block
    FillInts(a, {1, 2, 3});
    // 3 + 3 items exceed the 5 that fit in 22 bytes, so the block is replaced while the source
    // pointer still refers to the old one. The next two calls also reach their block's limit, at 8
    // and at 10 items.
    EXPECT_EQ(a.AddItem(a.GetPtr(), 3), 6);
    EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 2, 3, 1, 2, 3}));
    // The source holds 1 and 2. Inserting at 1 moves it up by two places, so reading the old
    // offsets after the move would pick up different items.
    EXPECT_EQ(a.Insert(1, a.GetPtr() + 3 * 4, 2), 8);  // items 3 and 4, which the move shifts
    EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 1, 2, 2, 3, 1, 2, 3}));
    EXPECT_EQ(a.GetItem(6, a, 2), 8);  // bytes taken; appended to itself
    EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 1, 2, 2, 3, 1, 2, 3, 2, 3}));
    EXPECT_TRUE(TailIsZero(a));
}

// A growth whose byte size does not fit 32 bits fails like a failed reallocation: block, size,
// items and sorted flag stay as they were.
TEST(ListBuffer, GrowthBeyond32BitsLeavesBufferUnchanged) {
    // Large items and a step of 1: every growth fills the block exactly.
    const int32_t big = 1 << 16;
    TListBuffer b(0, big, 1);
    std::vector<char> item(static_cast<size_t>(big), 0);
    // The larger item goes in first, so the ascending sort really has to swap. The comparisons
    // look only at this first byte of the 65536.
    item[0] = 2;
    b.AddItem(item.data(), 1);
    item[0] = 1;
    b.AddItem(item.data(), 1);
    ASSERT_EQ(b.GetNum(), 2);
    ASSERT_EQ(MaxNum(b), 2);
    auto ascending = [](const void* x, const void* y) {
        return *static_cast<const char*>(x) - *static_cast<const char*>(y);
    };
    auto descending = [](const void* x, const void* y) {
        return *static_cast<const char*>(y) - *static_cast<const char*>(x);
    };
    b.sort(ascending);
    // 40002 x 65536 + 10 is about 2.6 billion, above the 32-bit limit of 2147483647. Both slots
    // are taken, so each addition below needs this growth.
    b.SetAddNum(40000);  // next growth: (2 + 40000) x 65536 + 10 bytes

    TListBuffer other(0, big, 1);
    other.AddItem(item.data(), 1);
    char* block = b.GetPtr();
    const int32_t size = b.GetBufferSize();

    EXPECT_EQ(b.AddItem(item.data(), 1), 2);
    // The source holds a single item, so the huge count has to be refused before any copying
    // starts.
    EXPECT_EQ(b.AddItem(item.data(), INT32_MAX), 2);
    EXPECT_EQ(b.Insert(0, item.data(), 1), 2);
    EXPECT_EQ(b.AddList(&other), 2);
    b.Add(1);
    EXPECT_EQ(b.GetPtr(), block);
    EXPECT_EQ(b.GetBufferSize(), size);
    EXPECT_EQ(b.GetNum(), 2);
    b.sort(descending);  // the flag survived: no reordering
    EXPECT_EQ(b.GetPtr()[0], 1);
    EXPECT_EQ(b.GetPtr()[big], 2);
}

// Every operation that grows: when the reallocation fails the buffer keeps its block, size,
// items, zero tail and sorted flag, and the operation reports the unchanged count.
TEST(ListBuffer, FailedGrowthLeavesBufferAsItWas) {
    // Each case gets a fresh buffer and returns what its operation reports. That is an item count
    // except for SetBufferSize, which returns the block size in bytes, here 3 x 4 = 12.
    // std::function is needed because some of the lambdas capture the local array.
    struct Case {
        const char* name;
        std::function<int32_t(TListBuffer&, TListBuffer&)> grow;  // buffer, four-item buffer
        int32_t result;
    };
    int32_t two[2] = {1, 2};
    const Case cases[] = {
        {"AddItem", [&](TListBuffer& b, TListBuffer&) { return b.AddItem(two, 2); }, 2},
        {"Insert", [&](TListBuffer& b, TListBuffer&) { return b.Insert(0, two, 2); }, 2},
        {"AddList", [](TListBuffer& b, TListBuffer& o) { return b.AddList(&o); }, 2},
        {"Add",
         [](TListBuffer& b, TListBuffer&) {
             b.Add(2);
             return b.GetNum();
         },
         2},
        {"SetBufferSize", [](TListBuffer& b, TListBuffer&) { return b.SetBufferSize(100); }, 12},
        // Cleared first, as on success; then nothing is added.
        {"SetList of a longer list", [](TListBuffer& b, TListBuffer& o) { return b.SetList(&o); },
         0},
    };
    auto descending = [](const void* l, const void* r) {
        return *static_cast<const int32_t*>(r) - *static_cast<const int32_t*>(l);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListBuffer b(3, 4, 3);  // room for 3 items: two more need a growth
        FillInts(b, {5, 9});
        b.sort([](const void* l, const void* r) {
            return *static_cast<const int32_t*>(l) - *static_cast<const int32_t*>(r);
        });
        TListBuffer other(0, 4, 1);
        // Filled before the failure is switched on, as this list needs growths of its own.
        FillInts(other, {7, 8, 6, 4});
        char* block = b.GetPtr();

        FailedGrowth failing(0);
        EXPECT_EQ(c.grow(b, other), c.result);

        EXPECT_EQ(b.GetPtr(), block);
        EXPECT_EQ(b.GetBufferSize(), 12);
        EXPECT_TRUE(TailIsZero(b));
        // SetList has already cleared the buffer at this point, so there are no items or order
        // left to compare. The block and its zero tail were checked above.
        if (c.result == 0) continue;
        EXPECT_EQ(Ints(b), (std::vector<int32_t>{5, 9}));
        b.sort(descending);  // the flag survived: no reordering
        EXPECT_EQ(Ints(b), (std::vector<int32_t>{5, 9}));
    }
}

// Without the growth, records may still take the last free item of the block; text may not,
// as it would lose the zero byte after it.
TEST(ListBuffer, FailedGrowthFillsTheBlockOnlyWithRecords) {
    TListBuffer records(3, 4, 3);
    TListBuffer text(8, 1, 8);
    FailedGrowth failing(0);
    // The third record would fill the 12 bytes exactly and so asks for a growth. When that fails,
    // the record is still stored in the free slot.
    FillInts(records, {1, 2, 3});
    EXPECT_EQ(records.GetNum(), 3);
    EXPECT_EQ(records.GetBufferSize(), 12);

    text.AddString("abcd");
    // 4 + 4 characters would use all 8 bytes and leave none for the zero, so the text stays at 4.
    // Inserting three gives 7 characters plus the zero, which just fits.
    EXPECT_EQ(text.AddString("efgh"), 4);
    EXPECT_EQ(text.InsertString(0, "xyz"), 7);
    // Both calls are refused and report the unchanged count, 7 + 7 = 14.
    EXPECT_EQ(text.AddString("efgh") + text.AddInt(12345), 14);
    EXPECT_STREQ(text.GetPtr(), "xyzabcd");
    EXPECT_EQ(text.GetBufferSize(), 8);
}

// The failure counts growths: the allowed one succeeds, the next fails; a first block that
// cannot be had leaves a buffer without memory, which grows once the heap is back.
TEST(ListBuffer, GrowthFailsAfterTheAllowedGrowths) {
    {
        FailedGrowth failing(1);
        TListBuffer b(0, 4, 2);
        FillInts(b, {1, 2});  // the first addition takes the first block, the second fits
        EXPECT_EQ(b.GetBufferSize(), 2 * 4 + 10);
        int32_t more[3] = {3, 4, 5};
        EXPECT_EQ(b.AddItem(more, 3), 2);  // three more would need the second growth
        EXPECT_EQ(Ints(b), (std::vector<int32_t>{1, 2}));

        // The constructor's own allocation counts as a growth too. With the allowance spent, the
        // object exists without a block but keeps its item size, and additions report 0.
        TListBuffer made(10, 4, 10);
        EXPECT_EQ(made.GetPtr(), nullptr);
        EXPECT_EQ(made.GetBufferSize(), 0);
        EXPECT_EQ(made.GetItemSize(), 4);
        EXPECT_EQ(made.AddItem(more, 1), 0);
    }
    // The failure ends with the scope above, so the same construction now gets its 10 x 4 = 40
    // bytes.
    TListBuffer later(10, 4, 10);
    EXPECT_EQ(later.GetBufferSize(), 40);
    int32_t four = 4;
    EXPECT_EQ(later.AddItem(&four, 1), 1);
}

}  // namespace
