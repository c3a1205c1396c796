// Profile (INI) files: "[section]" lines and "key=value" lines below them. Section and key names
// compare case-insensitively (ASCII letters); spaces and tabs around names and values are not
// part of them; lines that are neither are ignored. Within a section name repeated further down
// the file the first matching key counts. Texts are bytes (GBK), never converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/zqx_file.h"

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

// The edit ZqxIniWriteString makes, on a file's text in memory: 1 changed, 2 the very line is
// there already (nothing to write), 0 refused.
int ZqxIniEditText(std::string* text, const char* section, const char* key, const char* value);

// Every key line of text inside a section, in file order: the section's and the key's name and
// the value as ZqxIniFindString sees them, and the whole line without its break.
typedef void (*ZqxIniKeyFunc)(void* context, const char* section, size_t sectionLength,
                              const char* key, size_t keyLength, const char* value,
                              size_t valueLength, const char* line, size_t lineLength);
void ZqxIniForEachKey(const char* text, size_t length, ZqxIniKeyFunc fn, void* context);

// ZqxIniWriteString for a caller that keeps the file's text and identity: under the same writer
// lock, the file is read again only when it no longer has *identity (*reloaded tells), the edit
// is made on *text, the file replaced and *identity taken anew. Returns as ZqxIniWriteString.
// When the file could not be replaced or examined, identity->exists is -1: the kept text may
// not match the file and is to be read afresh.
int ZqxIniWriteKept(const char* file, std::string* text, ZqxFileIdentity* identity, bool* reloaded,
                    const char* section, const char* key, const char* value);

// Deletes the temporaries that a write of file cut short (a crash between writing the new text
// beside it and renaming it into place) left in its folder: file's name, '.' and the six
// characters of the replacement.
void ZqxIniSweepTemporaries(const char* file);
