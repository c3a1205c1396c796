// Conversions of the leading decimal number of a text, shared by the field readers.
#pragma once

#include <cstdint>

namespace zqx {

// Optional sign and decimal digits at the start of text, stopping at the first other character;
// 0 when there are no digits. Saturates at the 64-bit limits instead of overflowing.
int64_t ParseLeadingInt64(const char* text);

// Optional sign, digits with an optional decimal point, and an optional exponent at the start of
// text; 0.0 when there is no digit. Only decimal notation is taken (no hexadecimal, inf or nan).
double ParseLeadingDouble(const char* text);

}  // namespace zqx
