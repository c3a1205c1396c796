// Field cutting, bounded copies, trimming and the tick test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ZqxTextFields.h"

namespace {

// Output areas are filled with this byte first, so a write past the promised bytes shows.
const char kGuard = '#';

// The index counts fields from 1, so zero and negative values give an empty result, as does an
// index past the last field. The size is handed to GetField as the room in the output, counting
// the terminating NUL, and must not exceed the 64 bytes of the buffer in the test body.
struct GetFieldCase {
    const char* name;
    const char* text;
    int size;
    int index;
    char sep;
    const char* expected;
};

class GetFieldTable : public ::testing::TestWithParam<GetFieldCase> {};

TEST_P(GetFieldTable, ExtractsTrimsAndZeroFills) {
    const GetFieldCase& c = GetParam();
    char out[64];
    memset(out, kGuard, sizeof(out));
    // The function returns its own output area, so a call can be used directly as a string
    // expression.
    EXPECT_EQ(GetField(c.text, out, c.size, c.index, c.sep), out);
    EXPECT_STREQ(out, c.expected);
    // The whole area of size bytes is zeroed first; nothing beyond it is touched.
    for (int i = 0; i < c.size; ++i)
        EXPECT_NE(out[i], kGuard) << i;
    // The guard bytes from size to the end of the buffer must survive, which catches a terminator
    // written one place too far.
    for (int i = c.size; i < static_cast<int>(sizeof(out)); ++i)
        EXPECT_EQ(out[i], kGuard) << i;
}

// Truncation comes before trimming: "ab cdef" with size 4 first keeps "ab " and then loses the
// space, giving "ab". With a line feed as the separator the fields are whole lines; with any other
// separator tried here a line feed ends the search, so index 3 of "a|b\nc|d" is empty rather than
// "d".
const GetFieldCase kGetFieldCases[] = {
    {"Middle", "a|b|c", 64, 2, '|', "b"},
    {"First", "a|b|c", 64, 1, '|', "a"},
    {"Last", "a|b|c", 64, 3, '|', "c"},
    {"SpacesAround", " a | b ", 64, 2, '|', "b"},
    {"FirstLineOnly", "a|b\nc|d", 64, 3, '|', ""},
    {"FieldEndsAtLineFeed", "a|b\nc|d", 64, 2, '|', "b"},
    {"IndexZero", "a|b", 64, 0, '|', ""},
    {"IndexNegative", "a|b", 64, -3, '|', ""},
    {"IndexBeyondLast", "a|b", 64, 3, '|', ""},
    {"EmptyBetweenSeparators", "a||c", 64, 2, '|', ""},
    {"Truncated", "abcdef", 4, 1, '|', "abc"},
    {"SizeOne", "abcdef", 1, 1, '|', ""},
    {"OtherSeparator", "k=v;x=y", 64, 2, ';', "x=y"},
    {"TabAndCarriageReturnKept", "a|\tb\r|c", 64, 2, '|', "\tb\r"},
    {"LineMode", "one\ntwo\nthree", 64, 2, '\n', "two"},
    {"LineModeKeepsCarriageReturn", "one\r\ntwo\r\nthree", 64, 2, '\n', "two\r"},
    {"LineModeLast", "one\ntwo\nthree", 64, 3, '\n', "three"},
    {"LineModeBeyondLast", "one\ntwo", 64, 3, '\n', ""},
    {"LineModeTruncatedThenTrimmed", "ab cdef", 4, 1, '\n', "ab"},
    // A GBK trail byte equal to the separator ends the field here (only NextField steps over).
    {"GbkTrailSplits",
     "\x81\x7c"
     "b|c",
     64, 1, '|', "\x81"},
};

// The generator names each test after its case. Google Test requires these names to be unique and
// made of letters, digits and underscores, so a new row must follow that too.
INSTANTIATE_TEST_SUITE_P(TextFields, GetFieldTable, ::testing::ValuesIn(kGetFieldCases),
                         [](const ::testing::TestParamInfo<GetFieldCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// With size 0 there is no room even for a terminator, so the buffer holds no NUL and has to be
// compared through a string built with an explicit length.
TEST(TextFields, GetFieldSizeZeroWritesNothing) {
    char out[4];
    memset(out, kGuard, sizeof(out));
    EXPECT_EQ(GetField("abc", out, 0, 1, '|'), out);
    EXPECT_EQ(std::string(out, sizeof(out)), "####");
}

// Parsing takes an optional sign and the leading digits, so "12ab" gives 12, while text with no
// digits gives 0. Values out of range stop at the limits of int instead of wrapping. The lower
// limit is written as a subtraction because 2147483648 does not fit in an int before the minus
// sign is applied.
TEST(TextFields, GetFieldInt) {
    const struct {
        const char* text;
        int index;
        int expected;
    } cases[] = {
        {"x|12ab", 2, 12},
        {"x|", 2, 0},
        {"x| -7", 2, -7},
        {"x|+5", 2, 5},
        {"x|abc", 2, 0},
        {"x|-", 2, 0},
        {"x|12|34", 3, 34},
        {"x|99999999999999999999", 2, 2147483647},
        {"x|-99999999999999999999", 2, -2147483647 - 1},
        // Only 29 characters are read: the value is cut before its last digit.
        {"x|000000000000000000000000001234", 2, 123},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFieldInt(c.text, c.index, '|'), c.expected) << c.text;
}

// Unlike GetField there is no index: NextField reads the field at the given position, and the
// caller continues from the returned one.
struct NextFieldCase {
    const char* name;
    const char* text;
    int size;
    const char* expected;
    int consumed;  // offset of the returned position from the start of the text
};

class NextFieldTable : public ::testing::TestWithParam<NextFieldCase> {};

TEST_P(NextFieldTable, ReadsOneFieldAndReturnsNext) {
    const NextFieldCase& c = GetParam();
    char out[32];
    memset(out, kGuard, sizeof(out));
    const char* next = NextField(c.text, out, c.size);
    EXPECT_STREQ(out, c.expected);
    // The returned position lies just past the separator, or on the terminating NUL when there is
    // none: "abc|def" gives 4, "abc" gives 3.
    EXPECT_EQ(next - c.text, c.consumed);
    for (int i = c.size; i < static_cast<int>(sizeof(out)); ++i)
        EXPECT_EQ(out[i], kGuard) << i;
}

// Truncation limits only what is stored, not what is consumed: "abcdef|g" with size 4 stores "abc"
// yet moves 7 bytes on, so the next call starts at "g". Some literals are split in two because a
// hex escape takes in every hex digit after it, and a following "b" would become part of the byte.
const NextFieldCase kNextFieldCases[] = {
    {"Plain", "abc|def", 32, "abc", 4},
    {"LeadingSeparator", "|x", 32, "", 1},
    {"EmptyText", "", 32, "", 0},
    {"LastFieldWithoutSeparator", "abc", 32, "abc", 3},
    {"SpacesTrimmed", " ab |x", 32, "ab", 5},
    {"OnlySpaces", "   |x", 32, "", 4},
    {"InnerSpacesKept", "a b|", 32, "a b", 4},
    {"TabKept", "\tab\t|", 32, "\tab\t", 5},
    {"OverlongConsumedWhole", "abcdef|g", 4, "abc", 7},
    {"OverlongLastField", "abcdef", 4, "abc", 6},
    {"SizeOne", "abc|d", 1, "", 4},
    {"TrimAfterTruncation", "ab  cd|", 4, "ab", 7},
    // 0x81 0x7C is one double-byte character: its trail byte is not the separator.
    {"GbkTrailIsSeparatorByte",
     "\x81\x7c"
     "b|c",
     32,
     "\x81\x7c"
     "b",
     4},
    {"GbkPairsInRow", "\xd6\xd0\xb9\xfa|", 32, "\xd6\xd0\xb9\xfa", 5},
    // A lead byte before the end of the text pairs with nothing.
    {"LoneLeadAtEnd", "a\x81", 32, "a\x81", 2},
    // The lead byte lands on the last free byte; its trail byte is dropped.
    {"GbkCutByTruncation", "ab\x81\x7c|z", 4, "ab\x81", 5},
};

INSTANTIATE_TEST_SUITE_P(TextFields, NextFieldTable, ::testing::ValuesIn(kNextFieldCases),
                         [](const ::testing::TestParamInfo<NextFieldCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// The record ends with a separator, so the fifth read starts on the terminating NUL and yields an
// empty field, and the sixth does the same. A caller therefore can't tell an empty field from the
// end by the output alone; it has to look at the position.
TEST(TextFields, NextFieldWalksARecordToItsEnd) {
    const char* text = "A|6021|\xb3\x7c| x |";
    const char* expected[] = {"A", "6021", "\xb3\x7c", "x", "", ""};
    const char* p = text;
    char out[16];
    for (const char* want : expected) {
        p = NextField(p, out, sizeof(out));
        EXPECT_STREQ(out, want);
    }
    // At the end every further call stays on the terminating NUL.
    EXPECT_EQ(p, text + strlen(text));
}

// Once another separator is given, the vertical bar is ordinary text and stays inside the field.
TEST(TextFields, NextFieldSepUsesGivenSeparator) {
    char out[16];
    const char* text = "a,b|c,d";
    const char* p = NextFieldSep(text, ',', out, sizeof(out));
    EXPECT_STREQ(out, "a");
    p = NextFieldSep(p, ',', out, sizeof(out));
    EXPECT_STREQ(out, "b|c");
    // A NUL separator never steps past the end of the text.
    const char* ab = "ab";
    // Searching for NUL takes the whole rest of the text. The result must be the NUL itself at
    // offset 2, not offset 3, which would lie outside the string.
    EXPECT_EQ(NextFieldSep(ab, '\0', out, sizeof(out)), ab + 2);
    EXPECT_STREQ(out, "ab");
}

// Size 0 can be used to skip a field: the position still moves past the separator at offset 3.
TEST(TextFields, NextFieldSizeZeroConsumesButWritesNothing) {
    char out[2] = {kGuard, kGuard};
    const char* text = "abc|d";
    EXPECT_EQ(NextField(text, out, 0), text + 4);
    EXPECT_EQ(out[0], kGuard);
    EXPECT_EQ(out[1], kGuard);
}

// The rows sit on both sides of each limit: a lead byte from 0x81 to 0xFE and a trail byte from
// 0x40 to 0xFE.
TEST(TextFields, IsGbkPairBounds) {
    const struct {
        unsigned char lead, trail;
        int expected;
    } cases[] = {
        {0x81, 0x40, 1}, {0xFE, 0xFE, 1}, {0x81, 0x7C, 1}, {0x80, 0x40, 0},
        {0xFF, 0x40, 0}, {0x81, 0x3F, 0}, {0x81, 0xFF, 0}, {'a', 'b', 0},
    };
    for (const auto& c : cases) {
        const char bytes[3] = {static_cast<char>(c.lead), static_cast<char>(c.trail), 0};
        EXPECT_EQ(IsGbkPair(bytes), c.expected) << int(c.lead) << " " << int(c.trail);
    }
}

// The expected values follow from unsigned subtraction modulo 2^32: 16 - 0xFFFFFFF0 is 32, so the
// wrap needs no special case. For the same reason 100 - 150 becomes 4294967246, far more than the
// interval of 60.
TEST(TextFields, TickElapsedAcrossTheWrap) {
    const struct {
        uint32_t start, now, interval;
        int expected;
    } cases[] = {
        {0xFFFFFFF0u, 16, 32, 1},  // 16 before the wrap to 16 after it: 32 elapsed
        {0xFFFFFFF0u, 15, 32, 0},  // one short
        {100, 150, 60, 0},
        {100, 160, 60, 1},  // exactly the interval counts
        {100, 100, 0, 1},
        {150, 100, 60, 1},  // "now" before start reads as a long time ago
        {0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TickElapsed(c.start, c.now, c.interval), c.expected)
            << c.start << " " << c.now << " " << c.interval;
}

// The size includes the terminator and the result is the number of characters stored, so size 5
// takes 4 characters of "abcdefg". Shorter text has the rest of the area zeroed. The expected
// strings carry explicit lengths because they contain NUL bytes.
TEST(TextFields, CopyText) {
    char out[8];
    memset(out, kGuard, sizeof(out));
    EXPECT_EQ(CopyText(out, 5, "abcdefg"), 4u);
    EXPECT_EQ(std::string(out, sizeof(out)), std::string("abcd\0###", 8));

    memset(out, kGuard, sizeof(out));
    EXPECT_EQ(CopyText(out, 8, "ab"), 2u);
    EXPECT_EQ(std::string(out, sizeof(out)), std::string("ab\0\0\0\0\0\0", 8));

    memset(out, kGuard, sizeof(out));
    // No room, no source and no destination each return 0 and leave the output as it was.
    EXPECT_EQ(CopyText(out, 0, "abc"), 0u);
    EXPECT_EQ(CopyText(out, 8, nullptr), 0u);
    EXPECT_EQ(CopyText(nullptr, 8, "abc"), 0u);
    EXPECT_EQ(std::string(out, sizeof(out)), "########");

    EXPECT_EQ(CopyText(out, 1, "abc"), 0u);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], kGuard);
}

TEST(TextFields, CopyUntil) {
    const struct {
        const char* src;
        int size;
        char stop;
        const char* expected;
    } cases[] = {
        {"ab:cd", 10, ':', "ab"},   {"ab:cd", 1, ':', ""},      {"ab:cd", 10, '\0', "ab:cd"},
        {"abcdef", 4, '\0', "abc"}, {":x", 10, ':', ""},        {"abc", 10, 'z', "abc"},
        {"ab:cd", 3, ':', "ab"},    {"ab:cd", -1, ':', "####"},  // no room: nothing written
        {"ab:cd", 0, ':', "####"},
    };
    for (const auto& c : cases) {
        char out[12];
        memset(out, kGuard, sizeof(out));
        // The planted NUL lets an untouched buffer be read as "####", which is what the rows with
        // size 0 or -1 expect.
        out[4] = '\0';
        EXPECT_EQ(CopyUntil(out, c.src, c.size, c.stop), out);
        EXPECT_STREQ(out, c.expected) << c.src << " size " << c.size;
        // A negative size is raised to 0 so the loop never indexes before the buffer, and it ends
        // at 4, where the planted NUL replaces the guard.
        for (int i = c.size < 0 ? 0 : c.size; i < 4; ++i)
            EXPECT_EQ(out[i], kGuard) << i;
    }
}

// The two ends follow different rules: the left side loses only spaces, the right side loses
// spaces and line feeds in any mixture. Tabs and carriage returns stay, so "a\r\n" becomes "a\r".
TEST(TextFields, Trim) {
    const struct {
        const char* text;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {"ab \n \n", "ab \n \n", "ab", "ab"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {"  a b  ", "a b  ", "  a b", "a b"},
        {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
        {"a\r\n", "a\r\n", "a\r", "a\r"},
        {"\n a", "\n a", "\n a", "\n a"},  // line feeds go only at the end
    };
    for (const auto& c : cases) {
        char buf[16];
        strcpy(buf, c.text);
        EXPECT_EQ(TrimLeft(buf), buf);
        EXPECT_STREQ(buf, c.left);
        // Trimming edits the buffer in place, so the text is loaded again before each function.
        strcpy(buf, c.text);
        EXPECT_EQ(TrimRight(buf), buf);
        EXPECT_STREQ(buf, c.right);
        strcpy(buf, c.text);
        EXPECT_EQ(Trim(buf), buf);
        EXPECT_STREQ(buf, c.both);
    }
}

}  // namespace
