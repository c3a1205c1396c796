// Order sounds as the library asks for them: recorded when a test asks for that, else handed to
// the system's player.
#include <mutex>
#include <string>
#include <vector>

#include "platform/zqx_sound.h"

namespace {

std::mutex g_captureMutex;
bool g_capture = false;
std::vector<std::string> g_captured;

}  // namespace

void ZqxPlaySoundAsync(const char* path) {
    if (path == nullptr || path[0] == '\0') return;
    {
        std::lock_guard<std::mutex> guard(g_captureMutex);
        if (g_capture) {
            g_captured.emplace_back(path);
            return;
        }
    }
    ZqxSystemPlaySound(path);
}

void ZqxTestCaptureSounds(bool capture) {
    std::lock_guard<std::mutex> guard(g_captureMutex);
    g_capture = capture;
    g_captured.clear();
}

std::vector<std::string> ZqxTestCapturedSounds() {
    std::lock_guard<std::mutex> guard(g_captureMutex);
    return g_captured;
}
