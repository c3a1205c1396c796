// The tools' number reading: whole decimal numbers within a range, nothing else.
#include <gtest/gtest.h>

#include <string>

#include "zqx_cli.h"

namespace {

// Runs each row through ParseInteger and checks both outcomes. Leading zeros stay decimal, so
// "007" gives 7, and both bounds are inclusive, as 0 and 65535 show.
TEST(CliNumbers, OnlyWholeNumbersInTheRangeAreTaken) {
    const struct {
        const char* text;
        long long min, max;
        bool taken;
        long long value;
    } cases[] = {
        {"0", 0, 65535, true, 0},
        {"65535", 0, 65535, true, 65535},
        {"65536", 0, 65535, false, 0},
        {"", 0, 10000, false, 0},       // --steps "" once read as 0
        {"10x80", 0, 65535, false, 0},  // a port once read as 10
        {"-1", 0, 86400000, false, 0},  // --step-ms -1 once wrapped to "never"
        {"-1", -5, 5, true, -1},
        {"-", -5, 5, false, 0},
        {"+1", 0, 5, false, 0},
        {" 1", 0, 5, false, 0},
        {"1 ", 0, 5, false, 0},
        {"0x10", 0, 100, false, 0},
        {"99999999999999999999", 0, INT64_MAX, false, 0},
        {"007", 0, 10, true, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // 12345 lies in none of the rows' expected values, so a refused row that still wrote to
        // value would show up.
        long long value = 12345;
        std::string why;
        EXPECT_EQ(zqxcli::ParseInteger("--n", c.text, c.min, c.max, &value, &why), c.taken);
        if (c.taken) {
            EXPECT_EQ(value, c.value);
        } else {
            EXPECT_EQ(value, 12345);  // untouched
            // rfind with position 0 matches only at the start, so why may go on after this prefix.
            // For "65536" it must begin: --n takes 0 to 65535, not "65536".
            EXPECT_EQ(why.rfind("--n takes " + std::to_string(c.min) + " to " +
                                    std::to_string(c.max) + ", not \"" + c.text + "\"",
                                0),
                      0u)
                << why;
        }
    }
}

}  // namespace
