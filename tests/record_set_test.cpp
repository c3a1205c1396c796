// CKWData: cursor, fields, typed values, row parsing, deep copy, and failed record allocations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CKWData.h"

namespace {

// When positive on this thread, the nothrow allocation that makes it reach zero fails; the
// record set allocates its records that way. Other threads and allocations are unaffected.
thread_local int g_failNothrowNewAt = 0;

}  // namespace

// Replaces the nothrow form for the whole test program. With the counter at 2, the first call
// lowers it to 1 and allocates, and the second lowers it to 0 and returns null. At 0 the left
// operand stops the decrement, so later calls succeed again. Memory comes from the ordinary
// operator new, so the ordinary delete fits it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_failNothrowNewAt > 0 && --g_failNothrowNewAt == 0) return nullptr;
    // The function is noexcept, so a bad_alloc leaving it would end the program. It is turned into
    // the null that nothrow callers expect.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// The value of field id of the current record, or "<-1>" when it cannot be read.
std::string Field(CKWData& data, unsigned char id) {
    char out[256];
    const int n = data.GetFieldValueString(id, out, sizeof(out));
    // The marker keeps a field that can't be read apart from one that is empty, which comes back
    // as "" with length 0.
    if (n < 0) return "<-1>";
    EXPECT_EQ(n, static_cast<int>(strlen(out)));
    return std::string(out, static_cast<size_t>(n));
}

// Callers often ask for one field more than they expect, so that a trailing "<-1>" proves where
// the record ends.
std::vector<std::string> Fields(CKWData& data, int count) {
    std::vector<std::string> values;
    for (int i = 0; i < count; ++i)
        values.push_back(Field(data, static_cast<unsigned char>(i)));
    return values;
}

TEST(RecordSet, NewSetHasNoCurrentRecord) {
    CKWData data;
    EXPECT_EQ(data.GetRecNum(), 0);
    EXPECT_EQ(data.GetCurrRec(), -1);
    EXPECT_EQ(data.GotoFirst(), -1);
    EXPECT_EQ(data.GotoEnd(), -1);
    char out[8];
    // The filler shows that the getter writes to the buffer even when it fails: all eight bytes
    // are zero afterwards, although the result is -1.
    memset(out, '#', sizeof(out));
    EXPECT_EQ(data.GetFieldValueString(0, out, sizeof(out)), -1);
    EXPECT_EQ(std::string(out, sizeof(out)), std::string(8, '\0'));
    // The typed getters have no way to report a missing record. Their 0 looks the same as a stored
    // 0.
    EXPECT_EQ(data.GetFieldValueINT(0), 0);
    EXPECT_EQ(data.GetFieldValueINT64(0), 0);
    EXPECT_EQ(data.GetFieldValueDouble(0), 0.0);
    data.SetFieldValueString(0, "x");  // no current record: nothing happens
    EXPECT_EQ(data.GetRecNum(), 0);
}

TEST(RecordSet, CursorWalksAndFallsOffBothEnds) {
    CKWData data;
    // Append without text returns the index of the new record and makes it current, so the cursor
    // follows along as records are added.
    EXPECT_EQ(data.Append(), 0);
    EXPECT_EQ(data.Append(), 1);
    EXPECT_EQ(data.Append(), 2);
    EXPECT_EQ(data.GetRecNum(), 3);
    EXPECT_EQ(data.GetCurrRec(), 2);
    // A step past the end is not held at the last record: the cursor becomes -1. The next GotoNext
    // starts over at record 0, while GotoPrev from record 0 leads back to -1.
    EXPECT_EQ(data.GotoNext(), -1);
    EXPECT_EQ(data.GetCurrRec(), -1);
    EXPECT_EQ(data.GotoNext(), 0);  // from no current record to the first
    EXPECT_EQ(data.GotoPrev(), -1);
    EXPECT_EQ(data.GotoEnd(), 2);
    EXPECT_EQ(data.GotoPrev(), 1);
    // A jump outside the records loses the position as well. The cursor is -1 afterwards and does
    // not stay on record 1.
    EXPECT_EQ(data.Goto(3), -1);
    EXPECT_EQ(data.GetCurrRec(), -1);
    EXPECT_EQ(data.Goto(1), 1);
    EXPECT_EQ(data.Goto(-1), -1);
    EXPECT_EQ(data.GotoFirst(), 0);
}

TEST(RecordSet, FieldCountFollowsHighestSetField) {
    CKWData data;
    data.Append();
    // Setting field 5 gives the record six fields, 0 to 5. Fields 0 to 4 become readable as empty,
    // and field 6 is the first that can't be read.
    data.SetFieldValueString(5, "ab");
    EXPECT_EQ(Field(data, 5), "ab");
    EXPECT_EQ(Field(data, 3), "");  // below the count, never set: empty with result 0
    EXPECT_EQ(Field(data, 6), "<-1>");
    data.SetFieldValueString(2, "xyz");  // a lower field does not lower the count
    data.SetFieldValueString(5, "c");    // replaced, not appended
    EXPECT_EQ(Fields(data, 7), (std::vector<std::string>{"", "", "xyz", "", "", "c", "<-1>"}));
    // 255 is the largest id an unsigned char can hold, so this is the last field a record can
    // have.
    data.SetFieldValueString(255, "last");
    EXPECT_EQ(Field(data, 255), "last");
    // An empty text is stored as a value. The field is still there afterwards and reads as empty,
    // not as missing.
    data.SetFieldValueString(5, "");
    EXPECT_EQ(Field(data, 5), "");

    // Fields belong to the current record only.
    data.Append();
    EXPECT_EQ(Field(data, 0), "<-1>");
    data.GotoFirst();
    EXPECT_EQ(Field(data, 2), "xyz");
}

TEST(RecordSet, StringGetterTruncatesAndZeroFills) {
    CKWData data;
    data.Append();
    data.SetFieldValueString(0, "abcdef");
    char out[8];
    memset(out, '#', sizeof(out));
    // A size of 4 leaves room for three characters and the closing NUL. Only those four bytes are
    // written, so the rest of the buffer keeps its filler.
    EXPECT_EQ(data.GetFieldValueString(0, out, 4), 3);
    EXPECT_EQ(std::string(out, sizeof(out)), std::string("abc\0####", 8));
    // Room for one byte holds just the NUL. That counts as success with length 0, while a size of
    // 0 or less is refused with -1.
    EXPECT_EQ(data.GetFieldValueString(0, out, 1), 0);
    EXPECT_EQ(out[0], '\0');

    // No room at all: nothing is written.
    memset(out, '#', sizeof(out));
    EXPECT_EQ(data.GetFieldValueString(0, out, 0), -1);
    EXPECT_EQ(data.GetFieldValueString(0, out, -5), -1);
    EXPECT_EQ(std::string(out, sizeof(out)), "########");
}

TEST(RecordSet, TypedValuesRoundTrip) {
    CKWData data;
    data.Append();
    data.SetFieldValueINT(0, 123);
    // Written as a subtraction because 2147483648 does not fit an int, so the literal could not
    // simply be negated.
    data.SetFieldValueINT(1, -2147483647 - 1);
    data.SetFieldValueINT(2, static_cast<int64_t>(-9000000000LL));
    // A char is stored as its number and not as a character: 'A' becomes "65" and '0' becomes
    // "48". The byte 0xFF is negative as a signed char and becomes "-1".
    data.SetFieldValueINT(3, 'A');
    data.SetFieldValueINT(4, static_cast<char>(0xFF));
    data.SetFieldValueINT(5, '0');
    data.SetFieldValueDouble(6, 2.345);
    data.SetFieldValueDouble(7, -0.5);
    data.SetFieldValueINT(8, INT64_MAX);

    // Doubles are kept as text with two decimals. Whether 2.345 ends up as 2.34 or 2.35 depends on
    // its binary value, so the expected text comes from the same format and is not written out.
    char expected_double[100];
    snprintf(expected_double, sizeof(expected_double), "%.2f", 2.345);
    EXPECT_EQ(Fields(data, 9),
              (std::vector<std::string>{"123", "-2147483648", "-9000000000", "65", "-1", "48",
                                        expected_double, "-0.50", "9223372036854775807"}));

    EXPECT_EQ(data.GetFieldValueINT(0), 123);
    EXPECT_EQ(data.GetFieldValueINT(1), -2147483647 - 1);
    EXPECT_EQ(data.GetFieldValueINT64(2), -9000000000LL);
    EXPECT_EQ(data.GetFieldValueINT(3), 65);
    // Reading back gives the rounded text as a number, not the 2.345 that was set.
    EXPECT_EQ(data.GetFieldValueDouble(6), strtod(expected_double, nullptr));
    EXPECT_EQ(data.GetFieldValueDouble(7), -0.5);
    EXPECT_EQ(data.GetFieldValueINT64(8), INT64_MAX);
    EXPECT_EQ(data.GetFieldValueINT(8), 2147483647);  // saturates instead of wrapping
}

TEST(RecordSet, TypedGettersReadLeadingDecimalNumbers) {
    // The getters read as much of the start as forms a number and ignore the rest. The integer
    // getters stop at a point or an exponent, so "1e3" is 1 for them and 1000 as a double. Values
    // out of range end at the nearest limit of the type.
    const struct {
        const char* text;
        int asInt;
        int64_t asInt64;
        double asDouble;
    } cases[] = {
        {"12ab", 12, 12, 12.0},
        {"-7.5x", -7, -7, -7.5},
        {"+3", 3, 3, 3.0},
        {"abc", 0, 0, 0.0},
        {"", 0, 0, 0.0},
        {"-", 0, 0, 0.0},
        {".5", 0, 0, 0.5},
        {"1e3", 1, 1, 1000.0},
        {"1e", 1, 1, 1.0},
        {"0x1A", 0, 0, 0.0},  // decimal only
        {"inf", 0, 0, 0.0},
        {"99999999999999999999", 2147483647, INT64_MAX, 1e20},
        {"-99999999999999999999", -2147483647 - 1, INT64_MIN, -1e20},
    };
    CKWData data;
    data.Append();
    for (const auto& c : cases) {
        data.SetFieldValueString(0, c.text);
        EXPECT_EQ(data.GetFieldValueINT(0), c.asInt) << c.text;
        EXPECT_EQ(data.GetFieldValueINT64(0), c.asInt64) << c.text;
        EXPECT_DOUBLE_EQ(data.GetFieldValueDouble(0), c.asDouble) << c.text;
    }

    // The typed getters see at most 99 bytes of a value.
    std::string longValue(99, '0');
    // The 7 is the 100th character, behind 99 zeros. The getter stops one short of it and reads 0.
    longValue += "7";
    data.SetFieldValueString(0, longValue.c_str());
    EXPECT_EQ(data.GetFieldValueINT(0), 0);
}

TEST(RecordSet, AppendParsesRows) {
    // Each bar within len closes a field. A NUL within len closes text that is still open and ends
    // the row. Text still open when len runs out is dropped, so "X|Y" gives one field with length
    // 3, but two with length 4, where the terminating NUL is walked too.
    const struct {
        const char* text;
        int len;
        std::vector<std::string> fields;
    } cases[] = {
        {"A|B||D|", 7, {"A", "B", "", "D"}},
        {"X|Y", 3, {"X"}},
        {"X|Y", 4, {"X", "Y"}},
        {"|", 1, {""}},
        {"||", 2, {"", ""}},
        {"", 1, {}},
        {"abc", 3, {}},
        {"abc", 4, {"abc"}},
        {"A|B|", 4, {"A", "B"}},
        {"A|B|", 5, {"A", "B"}},  // a NUL right after '|' adds no field
        {"A|B|C|D|E|F|", 12, {"A", "B", "C", "D", "E", "F"}},  // past the fourth field
        {"A|B|C", 2, {"A"}},                                   // only len bytes are walked
        {"A\0B|", 4, {"A"}},                                   // a NUL ends the row
        {"\xb3\x7c|", 3, {"\xb3", ""}},  // byte-wise: a trail byte 0x7C separates here
    };
    for (const auto& c : cases) {
        CKWData data;
        // With text, Append returns the number of fields parsed. The form without arguments
        // returns the record's index instead, so the two results must not be mixed up.
        EXPECT_EQ(data.Append(c.text, c.len), static_cast<int>(c.fields.size())) << c.text;
        EXPECT_EQ(data.GetCurrRec(), 0);
        EXPECT_EQ(Fields(data, static_cast<int>(c.fields.size())), c.fields) << c.text;
        EXPECT_EQ(Field(data, static_cast<unsigned char>(c.fields.size())), "<-1>") << c.text;
    }
}

TEST(RecordSet, AppendParsesUpTo256Fields) {
    std::string row;
    for (int i = 0; i < 300; ++i)
        row += std::to_string(i) + "|";
    CKWData data;
    // The row has 300 fields and ids end at 255. The surplus 44 are dropped: field 255 still holds
    // 255, and field 0 was not overwritten by a wrapped id.
    EXPECT_EQ(data.Append(row.c_str(), static_cast<int>(row.size())), 256);
    EXPECT_EQ(data.GetFieldValueINT(0), 0);
    EXPECT_EQ(data.GetFieldValueINT(255), 255);
}

TEST(RecordSet, AppendNotNULLSkipsEmptyText) {
    CKWData data;
    EXPECT_EQ(data.AppendNotNULL("a|", 0), -1);
    EXPECT_EQ(data.GetRecNum(), 0);
    data.Append("a|", 2);
    data.Append("b|", 2);
    data.GotoFirst();
    // When the length is zero or negative, nothing is appended and the index of the current record
    // comes back. That is 0 here and -1 in the empty set above.
    EXPECT_EQ(data.AppendNotNULL("c|", 0), 0);
    EXPECT_EQ(data.AppendNotNULL("c|", -3), 0);
    EXPECT_EQ(data.GetRecNum(), 2);
    EXPECT_EQ(data.AppendNotNULL("c|d|", 4), 2);
    EXPECT_EQ(data.GetCurrRec(), 2);
    EXPECT_EQ(Field(data, 1), "d");
}

TEST(RecordSet, SetMakesADeepCopy) {
    CKWData source;
    source.Append("a|b||", 5);
    source.Append();
    source.SetFieldValueString(7, "seven");
    source.SetFieldValueINT(1, static_cast<int64_t>(-9000000000LL));

    CKWData copy;
    copy.Append("old|", 4);
    copy.Append("old|", 4);
    copy.Append("old|", 4);
    // Set replaces the three old records with the two of the source and puts the cursor on the
    // first one, wherever the source's own cursor stands.
    EXPECT_EQ(copy.Set(source), 0);
    EXPECT_EQ(copy.GetRecNum(), 2);
    EXPECT_EQ(copy.GetCurrRec(), 0);
    EXPECT_EQ(Fields(copy, 4), (std::vector<std::string>{"a", "b", "", "<-1>"}));
    copy.GotoNext();
    EXPECT_EQ(Fields(copy, 9),
              (std::vector<std::string>{"", "-9000000000", "", "", "", "", "", "seven", "<-1>"}));

    // The copy owns its values: changing one side leaves the other as it was.
    copy.SetFieldValueString(7, "changed");
    source.GotoEnd();
    EXPECT_EQ(source.GetRecNum(), 2);
    EXPECT_EQ(Field(source, 7), "seven");

    // Copying onto itself keeps everything.
    EXPECT_EQ(source.Set(source), 0);
    EXPECT_EQ(source.GetRecNum(), 2);
    EXPECT_EQ(Field(source, 0), "a");

    CKWData empty;
    // The -1 here means that the copy has no first record to stand on. The old records are gone
    // all the same.
    EXPECT_EQ(copy.Set(empty), -1);
    EXPECT_EQ(copy.GetRecNum(), 0);
    EXPECT_EQ(copy.GetCurrRec(), -1);
}

TEST(RecordSet, InitEmptiesAndKeepsTheSetUsable) {
    CKWData data;
    data.Init();
    EXPECT_EQ(data.GetRecNum(), 0);
    EXPECT_EQ(data.GetCurrRec(), -1);
    for (int i = 0; i < 300; ++i)
        data.Append("x|", 2);  // past the list's first 256 entries
    EXPECT_EQ(data.GetRecNum(), 300);
    data.Init();
    EXPECT_EQ(data.GetRecNum(), 0);
    EXPECT_EQ(data.GetCurrRec(), -1);
    EXPECT_EQ(data.Append("y|", 2), 1);
    EXPECT_EQ(Field(data, 0), "y");
}

TEST(RecordSet, FailedRecordAllocationLeavesAnEmptyEntry) {
    CKWData data;
    data.Append("a|", 2);  // the list exists from here on

    // The list was allocated by the Append above, so the next nothrow allocation is the record
    // itself. The counter is put back to 0 after the call so that a failure left unused could not
    // hit a later allocation.
    g_failNothrowNewAt = 1;
    EXPECT_EQ(data.Append("b|c|", 4), -1);
    g_failNothrowNewAt = 0;
    // The entry is counted although its record could not be created, so the indexes of later
    // records include it.
    EXPECT_EQ(data.GetRecNum(), 2);
    EXPECT_EQ(data.GetCurrRec(), -1);

    g_failNothrowNewAt = 1;
    EXPECT_EQ(data.Append(), 2);  // the empty entry is current but reads as having no fields
    g_failNothrowNewAt = 0;
    EXPECT_EQ(data.GetRecNum(), 3);
    data.SetFieldValueString(0, "ignored");
    EXPECT_EQ(Field(data, 0), "<-1>");
    EXPECT_EQ(data.GetFieldValueINT(0), 0);

    EXPECT_EQ(data.Goto(1), 1);
    EXPECT_EQ(Field(data, 0), "<-1>");

    // A copy turns empty entries into records without fields.
    CKWData copy;
    EXPECT_EQ(copy.Set(data), 0);
    EXPECT_EQ(copy.GetRecNum(), 3);
    EXPECT_EQ(Field(copy, 0), "a");
    copy.Goto(1);
    EXPECT_EQ(Field(copy, 0), "<-1>");
    copy.SetFieldValueString(0, "now set");
    EXPECT_EQ(Field(copy, 0), "now set");
}

TEST(RecordSet, SetThatRunsOutOfMemoryLeavesAnEmptySet) {
    CKWData source;
    source.Append("a|b|", 4);
    source.Append("c|", 2);
    CKWData copy;
    copy.Append("old|", 4);
    // The target holds a record before the call. Neither that one nor the first copied record may
    // remain when the second allocation fails: the result is an empty set and not half a copy.
    g_failNothrowNewAt = 2;  // the second record of the copy
    EXPECT_EQ(copy.Set(source), -1);
    g_failNothrowNewAt = 0;
    EXPECT_EQ(copy.GetRecNum(), 0);
    EXPECT_EQ(copy.GetCurrRec(), -1);
    // The failure leaves nothing behind that would disturb a second try with enough memory.
    EXPECT_EQ(copy.Set(source), 0);
    EXPECT_EQ(copy.GetRecNum(), 2);
}

TEST(RecordSet, NullTextLeavesTheFieldUnchanged) {
    CKWData data;
    data.Append("a|", 2);
    data.SetFieldValueString(0, nullptr);
    // Null text does not create the field either, so the record keeps its single field.
    data.SetFieldValueString(3, nullptr);
    EXPECT_EQ(Field(data, 0), "a");
    EXPECT_EQ(data.GetFieldValueString(3, nullptr, 0), -1);
    data.SetFieldValueINT(1, -9000000000LL);  // a long long takes the 64-bit form
    EXPECT_EQ(data.GetFieldValueINT64(1), -9000000000LL);
}

TEST(RecordSet, FailedListAllocationAppendsNothing) {
    CKWData data;
    g_failNothrowNewAt = 1;  // the record list itself
    // Without a list there is nowhere to put even an empty entry, so the count stays 0. This
    // differs from a failed record allocation, which still adds an entry.
    EXPECT_EQ(data.Append(), -1);
    g_failNothrowNewAt = 0;
    EXPECT_EQ(data.GetRecNum(), 0);
    EXPECT_EQ(data.GetCurrRec(), -1);
    // The next Append allocates the list anew. The 1 returned is its field count, not an index.
    EXPECT_EQ(data.Append("a|", 2), 1);
    EXPECT_EQ(data.GetRecNum(), 1);
}

}  // namespace
