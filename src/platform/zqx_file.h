// Whole-file reads and replacements, deletion and folder listing for the book's own files.
// Paths are byte strings (GBK); '/' separates folders.
#pragma once

#include <cstddef>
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

// true when name could be one of the temporary files ZqxReplaceFile writes beside a file: some
// name, '.' and the six characters the replacement appends.
bool ZqxIsReplaceTemporary(const char* name);

// 1 when the file is gone afterwards (also when there was none), 0 when it could not go.
int ZqxDeleteFile(const char* path);

// The names (not paths) of the regular files in folder, in no particular order; empty when
// the folder is missing or unreadable.
std::vector<std::string> ZqxListFiles(const char* folder);
