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

// 1 when the file is gone afterwards (also when there was none), 0 when it could not go.
int ZqxDeleteFile(const char* path);

// 1 when path is an existing folder, 0 when nothing is there, -1 when the system cannot tell
// (no access, or something else lies there).
int ZqxFolderExists(const char* path);

// The names (not paths) of the regular files in folder, in no particular order; empty when
// the folder is missing or unreadable.
std::vector<std::string> ZqxListFiles(const char* folder);
