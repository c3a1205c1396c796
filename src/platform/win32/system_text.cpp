// The system's text for an error code, shared by the module and socket calls.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/win32/system_text.h"

namespace zqx {

void SystemErrorText(uint32_t code, char* out, uint32_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    // Messages may hold inserts such as %1; no arguments are passed, so these must stay as plain
    // text.
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD n = FormatMessageA(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             out, size, nullptr);
    // Language 0 lets the system choose one it has. A message too long for the buffer fails both
    // calls and ends as the number below.
    if (n == 0) n = FormatMessageA(flags, nullptr, code, 0, out, size, nullptr);
    if (n == 0) {
        std::snprintf(out, size, "error %lu", static_cast<unsigned long>(code));
        return;
    }
    size_t length = strnlen(out, size - 1);
    // Code 5, "Access is denied.\r\n", becomes "Access is denied", ready to stand inside a longer
    // line.
    while (length > 0 && (out[length - 1] == '\r' || out[length - 1] == '\n' ||
                          out[length - 1] == ' ' || out[length - 1] == '.'))
        --length;
    out[length] = '\0';
}

}  // namespace zqx
