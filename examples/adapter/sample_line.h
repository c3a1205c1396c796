// One '|'-separated server line, cut into fields once and read with checked, bounded accessors.
// Every line a server sends is untrusted: a line that is too long or has too many fields is
// refused by Parse, and each accessor says whether its field was there and readable, so the
// adapter can skip a bad line instead of storing half a record.
#pragma once

#include <cstddef>
#include <cstdint>

class SampleLine {
public:
    // The longest line accepted (a frame carries at most 4096 bytes) and the most fields.
    static constexpr size_t kMaxLength = 4096;
    static constexpr int kMaxFields = 48;

    // Cuts line into fields (numbered from 1; a '|' ends a field, so "A|1|" has two). False for
    // NULL, an oversized line or too many fields; the line then reads as having no fields.
    bool Parse(const char* line);
    int Count() const { return count; }

    // The field's text, or "" when there is no such field.
    const char* Text(int n) const;
    // Copies the field into out (NUL-terminated); false when it is missing or does not fit.
    bool Copy(int n, char* out, size_t size) const;
    // A decimal integer ([-]digits, within 32 bits); false for anything else, empty included.
    bool Int(int n, int32_t* out) const;
    // A decimal number ([-]digits[.digits]); false for anything else (no exponents, no inf).
    bool Number(int n, double* out) const;
    // A field of exactly one byte from allowed (any byte when allowed is NULL).
    bool Char(int n, const char* allowed, char* out) const;

private:
    char text[kMaxLength + 1] = {};
    const char* fields[kMaxFields] = {};
    int count = 0;
};
