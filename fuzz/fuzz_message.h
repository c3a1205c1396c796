// Checks on a message the task thread decoded.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

// The loop walks the message line by line up to an empty line: that walk must end inside it.
inline void CheckEndsWithEmptyLine(const std::vector<char>& text) {
    size_t at = 0;
    while (text[at] != '\0') {
        const void* end = std::memchr(&text[at], 0, text.size() - at);
        if (!end) std::abort();
        at = static_cast<size_t>(static_cast<const char*>(end) - text.data()) + 1;
        if (at >= text.size()) std::abort();
    }
}
