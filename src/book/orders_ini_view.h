// orders.ini as last read, so that a notice whose insertion time is already in the file costs
// one look-up instead of a read and a scan of the whole file. Before each use the file's
// identity (size, times, file number) is compared with the one the text was read at; a file the
// host changed is read again. The identity proves the text only once the file's times are older
// than their grain (whole seconds on some file systems): until then an edit of the same length
// could keep them, so the file is read again and compared at each use. A change of ours still
// replaces the file whole, as the profile writer does, and the kept text follows it; it is made
// on the text just proved, so it never puts back what the host changed. The first use of a path
// sweeps the temporaries a write cut short left beside it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/zqx_file.h"

namespace zqx {

class OrdersIniView {
public:
    OrdersIniView();
    // As ZqxIniReadString on path with an empty default.
    void Read(const std::string& path, const char* section, const char* key, char* out,
              uint32_t size);
    // As ZqxIniWriteString on path.
    int Write(const std::string& path, const char* section, const char* key, const char* value);
    size_t MemoryBytes() const;

private:
    struct Entry {
        std::string line;  // the whole key line
        uint32_t valueAt;
        uint32_t valueLength;
    };
    // true when text and entries hold the file as it is now; false when it cannot be read.
    bool Current(const std::string& path);
    void Parse();
    static void AddEntry(void* view, const char* section, size_t sectionLength, const char* key,
                         size_t keyLength, const char* value, size_t valueLength, const char* line,
                         size_t lineLength);

    std::string path;
    std::string text;
    ZqxFileIdentity identity;  // exists -1: nothing kept
    bool proven = false;       // identity alone tells the file's state (outside the grain)
    std::unordered_map<std::string, Entry> entries;  // by "section\nkey", both in lower case
};

}  // namespace zqx
