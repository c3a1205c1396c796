// Profile (INI) files: "[section]" lines and "key=value" lines below them. Section and key names
// compare case-insensitively (ASCII letters); spaces and tabs around names and values are not
// part of them; lines that are neither are ignored. Within a section name repeated further down
// the file the first matching key counts. Texts are bytes (GBK), never converted.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the value of key in section of file into out, NUL-terminated and cut to size - 1
// characters; when the file, the section or the key is missing, def (NULL: empty) is copied
// instead. Returns the number of characters stored. With a size of 0 nothing is stored.
uint32_t ZqxIniReadString(const char* file, const char* section, const char* key, const char* def,
                          char* out, uint32_t size);

// The same lookup in the text of a file already in memory (length bytes).
uint32_t ZqxIniFindString(const char* text, size_t length, const char* section, const char* key,
                          const char* def, char* out, uint32_t size);

// Sets key in section of file to value: an existing key line is replaced, a new key goes at the
// end of its section, a new section at the end of the file, and the file is created when its
// folder exists. The new file replaces the old one whole (written beside it, then renamed), so a
// crash leaves either the old or the new file. Names or a value that would change the file's
// structure are refused: a line break anywhere, an empty name, a ']' in the section name, a '='
// or a leading '[' in the key. Returns 1 on success, 0 on refusal or failure.
int ZqxIniWriteString(const char* file, const char* section, const char* key, const char* value);
