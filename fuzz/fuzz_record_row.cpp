// Parses arbitrary bytes as a '|'-separated row with CKWData::Append(text, len) and reads every
// field back. The row is the input block itself (exactly len bytes, no terminating NUL of its
// own), so reading past len is caught; the fields read back must be the pieces of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CKWData.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

// The fields the row should give: split at '|' up to len bytes or a NUL, as the parser does.
std::vector<std::string> Expected(const char* text, size_t len) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t i = 0; i < len && fields.size() < 256; ++i) {
        if (text[i] == '|') {
            fields.emplace_back(text + start, i - start);
            start = i + 1;
        } else if (text[i] == '\0') {
            if (i > start) fields.emplace_back(text + start, i - start);
            break;
        }
    }
    return fields;
}

void CheckFields(CKWData& set, const std::vector<std::string>& expected, int readSize) {
    std::vector<char> out(static_cast<size_t>(readSize) + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        const unsigned char id = static_cast<unsigned char>(i);
        out[static_cast<size_t>(readSize)] = '#';
        const int n = set.GetFieldValueString(id, out.data(), readSize);
        const size_t want = expected[i].size() < static_cast<size_t>(readSize - 1)
                                ? expected[i].size()
                                : static_cast<size_t>(readSize - 1);
        Check(n == static_cast<int>(want));
        Check(memcmp(out.data(), expected[i].data(), want) == 0);
        Check(out[want] == '\0');
        Check(out[static_cast<size_t>(readSize)] == '#');
        set.GetFieldValueINT(id);
        set.GetFieldValueINT64(id);
        set.GetFieldValueDouble(id);
    }
    if (expected.size() < 256) {
        Check(set.GetFieldValueString(static_cast<unsigned char>(expected.size()), out.data(),
                                      readSize) == -1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    const int readSize = 1 + data[0] % 64;
    const char* row = reinterpret_cast<const char*>(data + 1);
    const size_t len = size - 1;
    const std::vector<std::string> expected = Expected(row, len);

    CKWData set;
    Check(set.AppendNotNULL(row, static_cast<int>(len)) ==
          (len == 0 ? -1 : static_cast<int>(expected.size())));
    if (len == 0) return 0;
    Check(set.GetCurrRec() == 0);
    CheckFields(set, expected, readSize);

    // A second row and a deep copy read back the same.
    Check(set.Append(row, static_cast<int>(len)) == static_cast<int>(expected.size()));
    CKWData copy;
    Check(copy.Set(set) == 0);
    Check(copy.GetRecNum() == 2);
    CheckFields(copy, expected, readSize);
    Check(copy.GotoNext() == 1);
    CheckFields(copy, expected, readSize);
    return 0;
}
