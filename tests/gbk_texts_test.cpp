// The system's texts reach the code as GBK bytes: the generated literals against GBK written
// out byte by byte, and the generator's output for texts that are awkward to escape.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ZqxPlatform.h"
#include "foundation/zqx_texts.h"
#include "gbk_texts_sample.h"

namespace {

struct GbkCase {
    const char* name;
    std::string generated;
    std::string expected;
};

// sizeof - 1: the whole literal, so a stray NUL or a lost trailing space shows up.
#define GBK_CASE(text, bytes)                                                             \
    GbkCase {                                                                             \
#text, std::string(text, sizeof(text) - 1), std::string(bytes, sizeof(bytes) - 1) \
    }

TEST(GbkTexts, LibraryTextsAreGbkBytes) {
    const GbkCase cases[] = {
        GBK_CASE(kZqxTextLoggerMissingFormat,
                 "\xce\xc4\xbc\xfe %s \xb6\xaa\xca\xa7\xa3\xac\xb3\xf5\xca\xbc\xbb\xaf"
                 "\xca\xa7\xb0\xdc\xa1\xa3  "),
        GBK_CASE(kZqxTextLoggerMismatchFormat,
                 "\xce\xc4\xbc\xfe %s \xb2\xbb\xc6\xa5\xc5\xe4\xa3\xac\xbd\xbb\xd2\xd7"
                 "\xb3\xf5\xca\xbc\xbb\xaf\xca\xa7\xb0\xdc\xa1\xa3  "),
        GBK_CASE(kZqxTextErrorCaption, "\xb4\xed\xce\xf3"),
        GBK_CASE(kZqxTextQuitTrading, "0|\xcd\xcb\xb3\xf6\xbd\xbb\xd2\xd7"),
        GBK_CASE(kZqxTextStopDeletedNoPosition,
                 "1|\xd3\xc9\xd3\xda\xc3\xbb\xd3\xd0\xb3\xd6\xb2\xd6\xa3\xac\xc9\xbe\xb3\xfd"
                 "%s%s%s\xd6\xb9\xcb\xf0\xc9\xe8\xd6\xc3"),
        GBK_CASE(kZqxTextPendingPartlySaved,
                 "2|\xd0\xb4\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc\xa3\xac\xbf\xaa\xc5\xcc\xb4\xa5\xb7"
                 "\xa2\xb5\xa5\xce\xb4\xc4\xdc\xc8\xab\xb2\xbf\xb1\xa3\xb4\xe6"),
        GBK_CASE(kZqxTextStopEventAutomatic, "0|\xd7\xd4\xb6\xaf"),
        GBK_CASE(kZqxTextCommandNotSupported, "\xb2\xbb\xd6\xa7\xb3\xd6\xb4\xcb\xc3\xfc\xc1\xee"),
    };
    for (const GbkCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.generated, c.expected);
    }
}

TEST(GbkTexts, GeneratorEscapesAwkwardBytes) {
    const GbkCase cases[] = {
        // A hex digit after \xa1 must not become part of that escape.
        GBK_CASE(kSampleHexDigitsAfterEscape,
                 "\xb0\xa1"
                 "a1F"),
        // Trail bytes in the ASCII range stay trail bytes, a backslash included.
        GBK_CASE(kSampleAsciiTrailBytes, "\x81\x41\x81\x5c"),
        GBK_CASE(kSampleEscapes, "\"x\\y\""),
        GBK_CASE(kSampleQuestionMarks, "?\?=?\?/"),
        GBK_CASE(kSampleEmpty, ""),
    };
    for (const GbkCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.generated, c.expected);
    }
}

// What hosts print: GBK to UTF-8, bytes that are no GBK kept, cut only between characters.
TEST(GbkTexts, ConvertToUtf8ForHosts) {
    const struct {
        const char* gbk;
        size_t size;
        const char* utf8;
    } cases[] = {
        {"\xb3\xc9\xb9\xa6", 64, "\u6210\u529f"},  // 成功
        {"a\xff\xb3\xc9", 64, "a\xff\u6210"},      // 0xFF starts no GBK character
        {"\xb3\xc9\xb9\xa6", 5, "\u6210"},         // the second character does not fit
        {"\xb3\xc9", 3, ""},
        {"plain", 64, "plain"},
        {"", 64, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        char out[64];
        std::memset(out, '#', sizeof(out));
        const size_t n = ZqxGbkToUtf8(c.gbk, out, c.size);
        EXPECT_EQ(std::string(out), c.utf8);
        EXPECT_EQ(n, std::strlen(c.utf8));
    }
    char untouched = '#';
    EXPECT_EQ(ZqxGbkToUtf8("\xb3\xc9", &untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');
    char out[4];
    EXPECT_EQ(ZqxGbkToUtf8(nullptr, out, sizeof(out)), 0u);
    EXPECT_STREQ(out, "");
}

}  // namespace
