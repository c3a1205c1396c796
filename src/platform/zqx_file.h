// Whole-file reads and replacements, deletion and folder listing for the book's own files.
// Paths are byte strings (GBK); '/' separates folders.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// 1 read (content filled), 0 no such file (content empty), -1 unreadable.
int ZqxReadWholeFile(const char* path, std::string* content);

// Writes data beside path and renames it over path once every byte is on disk, so a failure
// or a crash leaves either the old file whole or the new one. 1 on success, 0 on failure (the
// old file, if any, unchanged). The folder must exist.
int ZqxReplaceFile(const char* path, const void* data, size_t length);

// 1 when the file is gone afterwards (also when there was none), 0 when it could not go.
int ZqxDeleteFile(const char* path);

// The names (not paths) of the regular files in folder, in no particular order; empty when
// the folder is missing or unreadable.
std::vector<std::string> ZqxListFiles(const char* folder);

// 1 when path is an existing folder.
int ZqxIsFolder(const char* path);
