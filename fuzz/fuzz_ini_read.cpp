// Drives the profile-file lookup on arbitrary file contents. The first byte chooses the output
// size; the first line after it names the section and the key ("section=key"); the rest is the
// file. The output is a heap block of exactly that size, and the result must be NUL-terminated
// within it, as long as the returned count, and hold no line feed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/zqx_ini.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t outSize = data[0] % 40;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    size_t restSize = size - 1;
    const void* nl = memchr(rest, '\n', restSize);
    size_t headLength = nl ? static_cast<size_t>(static_cast<const char*>(nl) - rest) : restSize;
    std::string head(rest, headLength);
    size_t eq = head.find('=');
    std::string section = head.substr(0, eq);
    std::string key = eq == std::string::npos ? std::string() : head.substr(eq + 1);
    const char* text = nl ? rest + headLength + 1 : rest + restSize;
    size_t textSize = restSize - static_cast<size_t>(text - rest);

    std::unique_ptr<char[]> out(new char[outSize ? outSize : 1]);
    memset(out.get(), '#', outSize ? outSize : 1);
    uint32_t n = ZqxIniFindString(text, textSize, section.c_str(), key.c_str(), "default",
                                  out.get(), outSize);
    if (outSize == 0) {
        Check(n == 0 && out[0] == '#');
        return 0;
    }
    Check(n < outSize && out[n] == '\0' && strlen(out.get()) == n);
    Check(strchr(out.get(), '\n') == nullptr);
    return 0;
}
