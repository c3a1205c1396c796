#include "sample_line.h"

#include <charconv>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include "ZqxTextFields.h"

bool SampleLine::Parse(const char* line) {
    count = 0;
    if (line == nullptr) return false;
    size_t length = 0;
    while (length <= kMaxLength && line[length] != '\0')
        ++length;
    if (length > kMaxLength) return false;
    std::memcpy(text, line, length);
    text[length] = '\0';

    // Fields end at '|'. A GBK pair is stepped over whole, but a lead byte right before a '|'
    // is a lone byte, so a garbled text cannot swallow the bar that ends its field.
    char* p = text;
    char* start = text;
    while (*p != '\0') {
        if (IsGbkPair(p) && p[1] != '|') {
            p += 2;
            continue;
        }
        if (*p == '|') {
            if (count == kMaxFields) return (count = 0), false;
            *p = '\0';
            fields[count++] = start;
            start = p + 1;
        }
        ++p;
    }
    if (*start != '\0') {
        if (count == kMaxFields) return (count = 0), false;
        fields[count++] = start;
    }
    return true;
}

const char* SampleLine::Text(int n) const {
    return n >= 1 && n <= count ? fields[n - 1] : "";
}

bool SampleLine::Copy(int n, char* out, size_t size) const {
    if (n < 1 || n > count || size == 0) return false;
    size_t length = std::strlen(fields[n - 1]);
    if (length >= size) return false;
    std::memset(out, 0, size);
    std::memcpy(out, fields[n - 1], length);
    return true;
}

bool SampleLine::Int(int n, int32_t* out) const {
    const char* p = Text(n);
    bool negative = *p == '-';
    if (negative) ++p;
    if (*p == '\0') return false;
    int64_t value = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX + int64_t{negative}) return false;
    }
    *out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

bool SampleLine::Number(int n, double* out) const {
    const char* s = Text(n);
    const char* p = s;
    if (*p == '-') ++p;
    size_t digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++digits;
    if (*p == '.') {
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p)
            ++digits;
    }
    // A long run of digits is no price a server sends. from_chars reads '.' whatever the
    // process's locale says the decimal point is.
    if (*p != '\0' || digits == 0 || digits > 30) return false;
    double value = 0;
#if defined(__cpp_lib_to_chars)
    const std::from_chars_result r = std::from_chars(s, p, value);
    if (r.ec != std::errc() || r.ptr != p) return false;
#else
    // A standard library without from_chars for double (libc++ 14): a stream in the classic
    // locale reads the same text as exactly.
    std::istringstream in(std::string(s, static_cast<size_t>(p - s)));
    in.imbue(std::locale::classic());
    if (!(in >> value) || in.peek() != std::char_traits<char>::eof()) return false;
#endif
    *out = value;
    return true;
}

bool SampleLine::Char(int n, const char* allowed, char* out) const {
    const char* p = Text(n);
    if (p[0] == '\0' || p[1] != '\0') return false;
    if (allowed != nullptr && std::strchr(allowed, p[0]) == nullptr) return false;
    *out = p[0];
    return true;
}
