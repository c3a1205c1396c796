// GBK to UTF-8 with iconv.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "ZqxPlatform.h"

extern "C" size_t ZqxGbkToUtf8(const char* gbk, char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!gbk) return 0;
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        const size_t n = strnlen(gbk, size - 1);
        std::memcpy(out, gbk, n);
        out[n] = '\0';
        return n;
    }
    char* src = const_cast<char*>(gbk);
    size_t left = std::strlen(gbk);
    char* dst = out;
    size_t room = size - 1;  // the NUL's place stays free
    while (left > 0 && room > 0) {
        if (iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) break;  // out is full: cut before the character that did not fit
        // Not GBK (or cut short): keep the byte as it is and go on after it.
        *dst++ = *src++;
        --left;
        --room;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    *dst = '\0';
    return static_cast<size_t>(dst - out);
}
