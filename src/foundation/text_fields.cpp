// Text-field helpers; see ZqxTextFields.h.
#include "ZqxTextFields.h"

#include <cstring>

#include "foundation/decimal_text.h"

namespace {

const char kLineFeed = '\n';

bool IsTrimmedAtEnd(char c) {
    return c == ' ' || c == kLineFeed;
}

}  // namespace

char* TrimLeft(char* text) {
    size_t skip = 0;
    while (text[skip] == ' ')
        ++skip;
    // The ranges overlap, hence memmove; the extra byte moves the NUL along with the text.
    if (skip > 0) memmove(text, text + skip, strlen(text + skip) + 1);
    return text;
}

// Line feeds go at this end only, as TrimLeft drops nothing but spaces: "\nA \n" becomes "\nA".
char* TrimRight(char* text) {
    size_t len = strlen(text);
    while (len > 0 && IsTrimmedAtEnd(text[len - 1]))
        --len;
    text[len] = '\0';
    return text;
}

char* Trim(char* text) {
    return TrimRight(TrimLeft(text));
}

// Clears the whole buffer before copying, so no old bytes stay behind the text. "abcdef" into size
// 4 gives "abc" and returns 3; a null src leaves out untouched.
uint32_t CopyText(char* out, uint32_t size, const char* src) {
    if (out == nullptr || size == 0 || src == nullptr) return 0;
    memset(out, 0, size);
    uint32_t n = 0;
    while (n < size - 1 && src[n] != '\0')
        ++n;
    memcpy(out, src, n);
    return n;
}

char* CopyUntil(char* out, const char* src, int size, char stop) {
    if (size <= 0) return out;
    int n = 0;
    while (n < size - 1 && src[n] != '\0' && src[n] != stop) {
        out[n] = src[n];
        ++n;
    }
    out[n] = '\0';
    return out;
}

// index counts from 1: for "a|b|c" and index 2 the scan passes one bar and copies "b". An index
// past the last field gives empty text.
char* GetField(const char* text, char* out, int size, int index, char sep) {
    if (size <= 0) return out;
    memset(out, 0, static_cast<size_t>(size));
    if (index <= 0) return out;

    const char* p = text;
    int passed = 0;
    if (sep == kLineFeed) {
        while (passed < index - 1 && *p != '\0') {
            if (*p == kLineFeed) ++passed;
            ++p;
        }
    } else {
        // Fields are looked for in the first line only.
        while (passed < index - 1 && *p != '\0' && *p != kLineFeed) {
            if (*p == sep) ++passed;
            ++p;
        }
        if (passed < index - 1) return out;
    }

    int n = 0;
    while (n < size - 1 && p[n] != '\0' && p[n] != kLineFeed && p[n] != sep) {
        out[n] = p[n];
        ++n;
    }
    return Trim(out);
}

int GetFieldInt(const char* text, int index, char sep) {
    char value[30];
    GetField(text, value, sizeof(value), index, sep);
    return zqx::SaturateInt32(zqx::ParseLeadingInt64(value));
}

const char* NextField(const char* text, char* out, int size) {
    return NextFieldSep(text, '|', out, size);
}

// Text beyond the room in out is still consumed, so the returned pointer is right even when the
// field is cut. "ab|c" returns the position of 'c'; at the end of the text the pointer stays on
// the NUL, and further calls yield empty fields.
const char* NextFieldSep(const char* text, char sep, char* out, int size) {
    const int limit = size > 0 ? size - 1 : 0;
    const char* p = text;
    int stored = 0;
    // The end of the text is checked first so that a NUL separator never steps past it.
    while (*p != '\0' && *p != sep) {
        if (stored < limit) out[stored++] = *p;
        // The second byte of a GBK pair can equal '|' (0x7C), so a pair is stepped over whole and
        // never taken for a separator.
        if (IsGbkPair(p)) {
            ++p;
            if (stored < limit) out[stored++] = *p;
        }
        ++p;
    }
    if (size > 0) {
        while (stored > 0 && out[stored - 1] == ' ')
            --stored;
        out[stored] = '\0';
        TrimLeft(out);
    }
    return *p == '\0' ? p : p + 1;
}

int IsGbkPair(const char* p) {
    const unsigned char lead = static_cast<unsigned char>(p[0]);
    if (lead < 0x81 || lead > 0xFE) return 0;
    const unsigned char trail = static_cast<unsigned char>(p[1]);
    return trail >= 0x40 && trail <= 0xFE ? 1 : 0;
}

// Unsigned subtraction survives the wrap of the tick counter: start 0xFFFFFFF0 and now 0x10 give
// 32.
int TickElapsed(uint32_t start, uint32_t now, uint32_t interval) {
    return static_cast<uint32_t>(now - start) >= interval ? 1 : 0;
}
