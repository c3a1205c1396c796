// Conversions of the leading decimal number of a text, shared by the field readers.
#pragma once

#include <cstdint>

namespace zqx {

// Optional sign and decimal digits at the start of text, stopping at the first other character;
// 0 when there are no digits. Saturates at the 64-bit limits instead of overflowing.
int64_t ParseLeadingInt64(const char* text);

// v held to the 32-bit limits.
inline int32_t SaturateInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Optional sign, digits with an optional decimal point, and an optional exponent at the start of
// text; 0.0 when there is no digit. Only decimal notation is taken (no hexadecimal, inf or nan).
double ParseLeadingDouble(const char* text);

}  // namespace zqx
