/// @file
/// Text-field helpers: cutting '|'-separated GBK lines into fields, bounded copies into fixed-size
/// character arrays, trimming, and the wrap-safe tick test.
///
/// Every function that writes text leaves a NUL-terminated result no longer than the output size
/// minus one byte. A size of 0 (or less) means there is no room at all: nothing is written, not
/// even the NUL. Fields are counted from 1. Whitespace is the space character only, except that
/// TrimRight (and so Trim and GetField) also drops line feeds at the end; tabs and carriage returns
/// are never trimmed. All functions are reentrant. Except for CopyText, the texts and output arrays
/// passed must be valid pointers.
#pragma once

#include <cstdint>

#include "ZqxExport.h"

/// Removes leading spaces by moving the rest of the text, with its NUL, to the front.
ZQX_API char* TrimLeft(char* text);
/// Removes trailing spaces and line feeds.
ZQX_API char* TrimRight(char* text);
/// TrimLeft, then TrimRight.
ZQX_API char* Trim(char* text);

/// Zero-fills all size bytes of out and copies min(strlen(src), size - 1) bytes into it. Returns
/// the number of bytes copied; 0 and no write when out or src is NULL or size is 0.
ZQX_API uint32_t CopyText(char* out, uint32_t size, const char* src);

/// Copies from src until the stop character, the end of src or size - 1 characters, then writes a
/// NUL. A stop character of NUL makes it a bounded copy of the whole text. Returns out.
ZQX_API char* CopyUntil(char* out, const char* src, int size, char stop);

/// Extracts field number index (from 1) of text into out (zero-filled first), truncated to
/// size - 1 bytes and trimmed. With sep '\n' the fields are the lines; with any other separator
/// only the first line is searched. A missing field or an index below 1 gives an empty string.
/// The copy is byte-wise: a trail byte equal to sep ends the field. Returns out.
ZQX_API char* GetField(const char* text, char* out, int size, int index, char sep);

/// GetField into a 30-byte area, then the leading decimal integer (optional sign, digits); 0 when
/// there are no digits. Values beyond the int range give INT_MAX or INT_MIN.
ZQX_API int GetFieldInt(const char* text, int index, char sep);

/// Reads one '|'-terminated field starting at text into out and returns where the next field
/// begins: just after the separator, or at the terminating NUL when the text ended. Double-byte
/// GBK characters are stepped over whole, so a trail byte is never taken for the separator. A
/// field longer than the output is consumed whole and truncated; leading and trailing spaces are
/// removed from what was stored.
ZQX_API const char* NextField(const char* text, char* out, int size);
/// NextField with a caller-given separator.
ZQX_API const char* NextFieldSep(const char* text, char sep, char* out, int size);

/// 1 when p[0] is a GBK lead byte (0x81..0xFE) and p[1] a trail byte (0x40..0xFE); otherwise 0.
ZQX_API int IsGbkPair(const char* p);

/// 1 when (now - start), modulo 2^32, is at least interval; right across the tick counter's wrap.
ZQX_API int TickElapsed(uint32_t start, uint32_t now, uint32_t interval);
