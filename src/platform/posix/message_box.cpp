// The message box without a desktop: one line on standard error, GBK converted to UTF-8 for the
// terminal. Tests can record the boxes instead (zqx_testhooks.h).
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

std::string Utf8(const char* gbk) {
    if (!gbk) return std::string();
    std::string out(2 * std::strlen(gbk) + 1, '\0');  // GBK's two bytes are at most three
    out.resize(ZqxGbkToUtf8(gbk, &out[0], out.size()));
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
    std::string line = Utf8(caption) + ": " + Utf8(text) + "\n";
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
