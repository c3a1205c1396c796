// The message box without a desktop: one line on standard error, GBK converted to UTF-8 for the
// terminal.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "ZqxPlatform.h"
#include "platform/zqx_module.h"

namespace {

std::string Utf8(const char* gbk) {
    if (!gbk) return std::string();
    std::string out(2 * std::strlen(gbk) + 1, '\0');  // GBK's two bytes are at most three
    out.resize(ZqxGbkToUtf8(gbk, &out[0], out.size()));
    return out;
}

}  // namespace

void ZqxSystemMessageBox(const char* text, const char* caption, unsigned) {
    // Icon and z-order have no meaning on a terminal.
    std::string line = Utf8(caption) + ": " + Utf8(text) + "\n";
    static std::mutex lineMutex;
    std::lock_guard<std::mutex> guard(lineMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
