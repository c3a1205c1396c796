// The message box without a desktop: one line on standard error, GBK converted to UTF-8 for the
// terminal. Tests can record the boxes instead (zqx_testhooks.h).
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/zqx_module.h"
#include "platform/zqx_testhooks.h"

namespace {

std::mutex g_boxMutex;
bool g_capture = false;
std::vector<ZqxTestMessageBox> g_captured;

// GBK -> UTF-8; a byte that is not GBK is kept as it is, so nothing of the message is lost.
std::string GbkToUtf8(const char* text) {
    std::string out;
    if (!text) return out;
    size_t left = std::strlen(text);
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return text;
    char* src = const_cast<char*>(text);
    char buffer[256];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof(buffer);
        size_t done = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            // Invalid or truncated sequence: pass the byte through and go on after it.
            out += *src++;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

void ZqxMessageBox(const char* text, const char* caption, unsigned flags) {
    {
        std::lock_guard<std::mutex> guard(g_boxMutex);
        if (g_capture) {
            g_captured.push_back({text ? text : "", caption ? caption : "", flags});
            return;
        }
    }
    // Icon and z-order have no meaning on a terminal.
    std::string line = GbkToUtf8(caption) + ": " + GbkToUtf8(text) + "\n";
    std::lock_guard<std::mutex> guard(g_boxMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void ZqxTestCaptureMessageBoxes(bool capture) {
    std::lock_guard<std::mutex> guard(g_boxMutex);
    g_capture = capture;
    g_captured.clear();
}

std::vector<ZqxTestMessageBox> ZqxTestCapturedMessageBoxes() {
    std::lock_guard<std::mutex> guard(g_boxMutex);
    return g_captured;
}
