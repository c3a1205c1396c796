// GBK to UTF-8 through the system's code page 936, one character at a time so that a byte
// that is no GBK can be kept as it is.
#include <windows.h>

#include <cstring>

#include "ZqxPlatform.h"

namespace {

const UINT kGbk = 936;

// The UTF-8 bytes of the GBK character of n bytes at at into utf8 (room for 8); 0 when it is
// no character of the code page.
int CharToUtf8(const char* at, int n, char* utf8) {
    wchar_t wide[2];
    int w = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, at, n, wide, 2);
    if (w <= 0) return 0;
    return WideCharToMultiByte(CP_UTF8, 0, wide, w, utf8, 8, nullptr, nullptr);
}

}  // namespace

extern "C" size_t ZqxGbkToUtf8(const char* gbk, char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!gbk) return 0;
    size_t done = 0;
    const size_t room = size - 1;  // the NUL's place stays free
    const char* at = gbk;
    while (*at) {
        const unsigned char lead = static_cast<unsigned char>(*at);
        char utf8[8];
        int n = 1;
        int bytes = 0;
        if (lead < 0x80) {
            utf8[0] = *at;
            bytes = 1;
        } else if (at[1] != '\0') {
            n = 2;
            bytes = CharToUtf8(at, 2, utf8);
        }
        if (bytes <= 0) {
            // Not GBK (or cut short): keep the byte as it is and go on after it.
            n = 1;
            utf8[0] = *at;
            bytes = 1;
        }
        if (static_cast<size_t>(bytes) > room - done) break;  // cut before what does not fit
        std::memcpy(out + done, utf8, static_cast<size_t>(bytes));
        done += static_cast<size_t>(bytes);
        at += n;
    }
    out[done] = '\0';
    return done;
}
