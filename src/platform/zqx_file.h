// Whole-file reads and replacements, deletion and folder listing for the book's own files.
// Paths are byte strings (GBK); '/' separates folders.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// 1 read (content filled), 0 no such file (content empty), -1 unreadable.
int ZqxReadWholeFile(const char* path, std::string* content);

// Writes data beside path and renames it over path once every byte is on disk, so a failure
// or a crash leaves either the old file whole or the new one. 1 on success; 0 when the new file
// could not be written whole (written, when given, gets the bytes that went out before the
// failure); -1 when no file could be created there at all (missing or closed folder). On
// failure the old file, if any, is unchanged. A new file gets the usual 0666 less the umask.
int ZqxReplaceFile(const char* path, const void* data, size_t length, size_t* written = nullptr);

// What ZqxReplaceFile appends to a path for its temporary file: '.' and six characters.
constexpr size_t ZQX_REPLACE_SUFFIX_LENGTH = 7;

// true when name could be one of the temporary files ZqxReplaceFile writes beside a file: some
// name, '.' and the six characters the replacement appends.
inline bool ZqxIsReplaceTemporary(const char* name) {
    const size_t length = std::strlen(name);
    return length >= ZQX_REPLACE_SUFFIX_LENGTH && name[length - ZQX_REPLACE_SUFFIX_LENGTH] == '.';
}

// What tells one state of a file from another without reading it: a rewrite changes the size
// or the modification time, a replacement (a new file renamed over it) the file number.
struct ZqxFileIdentity {
    int exists;  // 0: no such file (the other fields 0)
    unsigned long long size;
    long long modifiedNs;  // modification time, nanoseconds
    long long changedNs;   // status change time, nanoseconds
    unsigned long long fileNumber;
    unsigned long long device;
};

// 1 with identity filled (exists 0 for a missing file), -1 when the file cannot be examined.
int ZqxGetFileIdentity(const char* path, ZqxFileIdentity* identity);

inline bool ZqxSameFileIdentity(const ZqxFileIdentity& a, const ZqxFileIdentity& b) {
    return a.exists == b.exists && a.size == b.size && a.modifiedNs == b.modifiedNs &&
           a.changedNs == b.changedNs && a.fileNumber == b.fileNumber && a.device == b.device;
}

// The real time now, in nanoseconds from the origin the file times above count from. The tests'
// clock controls do not move it.
long long ZqxFileTimeNow();

// How long after a file's last change another change could still leave its times as they are.
// Some file systems keep whole seconds (ext3 with 128-byte inodes, network shares) or two
// (FAT), and finer times still come from a coarse clock; the times themselves tell which, with
// room to spare.
inline long long ZqxFileTimeGrain(const ZqxFileIdentity& identity) {
    constexpr long long kSecond = 1000000000LL;
    if (identity.modifiedNs % kSecond == 0 || identity.changedNs % kSecond == 0) return 3 * kSecond;
    return 50000000LL;
}

// true when identity, taken at or after the moment now, tells the file's state from every
// later one: its last change lies a whole grain before now, so any later change gets other
// times. A time ahead of now (another machine's clock) proves nothing.
inline bool ZqxIdentityIsProof(const ZqxFileIdentity& identity, long long now) {
    if (identity.exists != 1) return identity.exists == 0;
    const long long grain = ZqxFileTimeGrain(identity);
    return now - identity.modifiedNs >= grain && now - identity.changedNs >= grain;
}

// 1 when the file is gone afterwards (also when there was none), 0 when it could not go.
int ZqxDeleteFile(const char* path);

// 1 when path is an existing folder, 0 when nothing is there, -1 when the system cannot tell
// (no access, or something else lies there).
int ZqxFolderExists(const char* path);

// The names (not paths) of the regular files in folder, in no particular order; empty when
// the folder is missing or unreadable.
std::vector<std::string> ZqxListFiles(const char* folder);
