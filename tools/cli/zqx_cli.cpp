#include "zqx_cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ZqxVersion.h"

namespace zqxcli {

bool ParseInteger(const char* option, const char* text, long long min, long long max,
                  long long* out, std::string* why) {
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    auto refuse = [&](const char* what) {
        if (why)
            *why =
                std::string(option) + " takes " + range + ", not \"" + text + "\" (" + what + ")";
        return false;
    };
    const char* p = text;
    if (*p == '-' && min < 0) ++p;
    if (*p < '0' || *p > '9') return refuse("not a whole number");
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9') return refuse("not a whole number");
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno == ERANGE || value < min || value > max) return refuse("out of range");
    *out = value;
    return true;
}

void PrintVersion(const char* tool) {
    std::printf("%s %s\n", tool, ZqxGetVersion(nullptr, nullptr, nullptr));
}

int BadUsage(const char* tool, const std::string& why) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", tool, why.c_str(), tool);
    return 2;
}

}  // namespace zqxcli
