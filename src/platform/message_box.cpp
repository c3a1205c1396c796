// The message box as the library calls it: recorded when a test asks for that, else shown by
// the system.
#include <mutex>
#include <vector>

#include "platform/zqx_module.h"
#include "platform/zqx_testhooks.h"

namespace {

std::mutex g_boxMutex;
bool g_capture = false;
std::vector<ZqxTestMessageBox> g_captured;

}  // namespace

void ZqxMessageBox(const char* text, const char* caption, unsigned flags) {
    {
        std::lock_guard<std::mutex> guard(g_boxMutex);
        if (g_capture) {
            g_captured.push_back({text ? text : "", caption ? caption : "", flags});
            return;
        }
    }
    ZqxSystemMessageBox(text, caption, flags);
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
