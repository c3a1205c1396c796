// Leading decimal numbers of texts; see decimal_text.h.
#include "foundation/decimal_text.h"

#include <cstdlib>
#include <cstring>

namespace zqx {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int64_t ParseLeadingInt64(const char* text) {
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Accumulate towards the negative side, which has room for INT64_MIN.
    int64_t value = 0;
    for (; IsDigit(*p); ++p) {
        const int digit = *p - '0';
        if (value < (INT64_MIN + digit) / 10) return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == INT64_MIN ? INT64_MAX : -value;
}

double ParseLeadingDouble(const char* text) {
    // Find the longest decimal prefix, then let strtod convert exactly that.
    const char* p = text;
    if (*p == '-' || *p == '+') ++p;
    size_t digits = 0;
    while (IsDigit(*p))
        ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p))
            ++p, ++digits;
    }
    if (digits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '-' || *q == '+') ++q;
        if (IsDigit(*q)) {
            while (IsDigit(*q))
                ++q;
            p = q;
        }
    }
    char number[128];
    const size_t len = static_cast<size_t>(p - text);
    if (len >= sizeof(number)) return strtod(text, nullptr);
    memcpy(number, text, len);
    number[len] = '\0';
    return strtod(number, nullptr);
}

}  // namespace zqx
