// Bounded text helpers for the fixed char arrays of the records (the book, the stop and pending
// files). A record's field may come from an adapter without its NUL, so nothing here reads past
// the field's own size.
#pragma once

#include <cstddef>
#include <cstring>

namespace zqx {

// Length of the text in a field of `size` bytes, never more than size - 1.
inline size_t FieldLength(const char* field, size_t size) {
    return size == 0 ? 0 : strnlen(field, size - 1);
}

// Byte-wise comparison as unsigned bytes, up to the NUL or the end of the fields.
inline int CompareField(const char* a, const char* b, size_t size) {
    const size_t la = FieldLength(a, size);
    const size_t lb = FieldLength(b, size);
    const int c = std::memcmp(a, b, la < lb ? la : lb);
    if (c != 0) return c < 0 ? -1 : 1;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

template <size_t N>
int CompareField(const char (&a)[N], const char (&b)[N]) {
    return CompareField(a, b, N);
}

// True when the field holds exactly text (NUL-terminated, any length).
template <size_t N>
bool FieldEquals(const char (&field)[N], const char* text) {
    const size_t len = FieldLength(field, N);
    return std::strncmp(field, text, len) == 0 && text[len] == '\0';
}

// Copies the text of src (a field of the same size) into dst, zero-filling the rest.
template <size_t N>
void CopyField(char (&dst)[N], const char (&src)[N]) {
    const size_t len = FieldLength(src, N);
    if (+dst != +src) std::memmove(dst, src, len);
    std::memset(dst + len, 0, N - len);
}

// Copies at most N - 1 bytes of a NUL-terminated text into dst, zero-filling the rest.
template <size_t N>
void CopyFieldText(char (&dst)[N], const char* text) {
    const size_t len = strnlen(text, N - 1);
    std::memmove(dst, text, len);
    std::memset(dst + len, 0, N - len);
}

}  // namespace zqx
