// What the command-line tools share: numbers read strictly, the version line, and one way to
// report a bad command line (its reason, then where to find the usage).
#pragma once

#include <string>

namespace zqxcli {

// A whole decimal number from min to max: an optional '-' (only when min is below 0), then
// digits and nothing else. False for anything else ("", "10x80", "-1" when min is 0, beyond
// the range) with why telling the option, the text and what it takes.
bool ParseInteger(const char* option, const char* text, long long min, long long max,
                  long long* out, std::string* why);

// "TOOL VERSION" on standard output; the version is the library's that the tool runs with.
void PrintVersion(const char* tool);

// "TOOL: WHY" and "Try 'TOOL --help'." on standard error; returns 2, the exit status of a bad
// command line.
int BadUsage(const char* tool, const std::string& why);

}  // namespace zqxcli
