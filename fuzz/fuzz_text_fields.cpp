// Drives the text-field helpers on arbitrary bytes. The first bytes choose the output size, the
// field index and the separator; the rest is the text. Output areas are heap blocks of exactly
// the size passed, so any write past them is caught, and every result is checked to be
// NUL-terminated, bounded and trimmed as promised.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ZqxTextFields.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

// An output area of exactly size bytes, filled with a guard byte.
std::unique_ptr<char[]> Area(int size) {
    std::unique_ptr<char[]> area(new char[static_cast<size_t>(size)]);
    memset(area.get(), '#', static_cast<size_t>(size));
    return area;
}

// The result in out is NUL-terminated within size bytes; returns its length.
size_t BoundedLength(const char* out, int size) {
    const void* nul = memchr(out, '\0', static_cast<size_t>(size));
    Check(nul != nullptr);
    return static_cast<size_t>(static_cast<const char*>(nul) - out);
}

void CheckNoEdgeSpaces(const char* s, size_t len, bool lineFeedsToo) {
    if (len == 0) return;
    Check(s[0] != ' ');
    Check(s[len - 1] != ' ');
    if (lineFeedsToo) Check(s[len - 1] != '\n');
}

void FuzzGetField(const char* text, int size, int index, char sep) {
    auto out = Area(size);
    Check(GetField(text, out.get(), size, index, sep) == out.get());
    if (size == 0) return;
    // Trimming moves the text forward, so bytes after the NUL may be left over from it.
    const size_t len = BoundedLength(out.get(), size);
    CheckNoEdgeSpaces(out.get(), len, true);
    Check(strstr(text, std::string(out.get(), len).c_str()) != nullptr);
    if (sep != '\0') Check(memchr(out.get(), sep, len) == nullptr);
    if (sep != '\n') Check(memchr(out.get(), '\n', len) == nullptr);
    GetFieldInt(text, index, sep);
}

void FuzzNextField(const char* text, int size, char sep, bool defaultSep) {
    auto out = Area(size);
    const char* end = text + strlen(text);
    const char* p = text;
    // Every call moves forward by at least one byte until the end, then stays there.
    for (size_t calls = 0; calls <= strlen(text) + 1; ++calls) {
        const char* next =
            defaultSep ? NextField(p, out.get(), size) : NextFieldSep(p, sep, out.get(), size);
        Check(next >= p && next <= end);
        Check(next > p || p == end);
        if (size > 0) {
            const size_t len = BoundedLength(out.get(), size);
            CheckNoEdgeSpaces(out.get(), len, false);
            Check(len <= static_cast<size_t>(next - p));
        }
        if (p == end) {
            Check(next == end);
            if (size > 0) Check(out[0] == '\0');
            return;
        }
        p = next;
    }
    Check(false);
}

void FuzzCopies(const char* text, int size, char stop) {
    auto out = Area(size);
    const size_t srcLen = strlen(text);
    const uint32_t n = CopyText(out.get(), static_cast<uint32_t>(size), text);
    if (size == 0) {
        Check(n == 0);
    } else {
        Check(n ==
              (srcLen < static_cast<size_t>(size - 1) ? srcLen : static_cast<size_t>(size - 1)));
        Check(memcmp(out.get(), text, n) == 0);
        for (int i = static_cast<int>(n); i < size; ++i)
            Check(out[static_cast<size_t>(i)] == '\0');
    }

    auto until = Area(size);
    Check(CopyUntil(until.get(), text, size, stop) == until.get());
    if (size > 0) {
        const size_t len = BoundedLength(until.get(), size);
        Check(memcmp(until.get(), text, len) == 0);
        if (stop != '\0') Check(memchr(until.get(), stop, len) == nullptr);
    }
}

void FuzzTrims(const char* text) {
    const std::string original(text);
    std::string buf = original;
    const size_t left = strlen(TrimLeft(&buf[0]));
    Check(original.compare(original.size() - left, left, buf.c_str()) == 0);
    CheckNoEdgeSpaces(buf.c_str(), left ? 1 : 0, false);

    buf = original;
    const size_t right = strlen(TrimRight(&buf[0]));
    Check(original.compare(0, right, buf.c_str(), right) == 0);
    if (right > 0) Check(buf[right - 1] != ' ' && buf[right - 1] != '\n');

    buf = original;
    const size_t both = strlen(Trim(&buf[0]));
    CheckNoEdgeSpaces(buf.c_str(), both, true);
    Check(original.find(buf.c_str()) != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int outSize = data[0] % 40;
    const int index = static_cast<int8_t>(data[1]) % 12;
    const char separators[] = {'|', '\n', ',', '\0'};
    const char sep = (data[2] & 0x80) ? static_cast<char>(data[2] & 0x7F)
                                      : separators[data[2] % sizeof(separators)];
    // The text ends at the first NUL of the input, if any.
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    const char* t = text.c_str();

    FuzzGetField(t, outSize, index, sep);
    FuzzNextField(t, outSize, sep, false);
    FuzzNextField(t, outSize, '|', true);
    FuzzCopies(t, outSize, sep);
    FuzzTrims(t);
    if (size >= 5) TickElapsed(data[3], data[4], static_cast<uint32_t>(outSize));
    return 0;
}
