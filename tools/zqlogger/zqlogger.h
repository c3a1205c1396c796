// libzqlogger.so.1 (zqlogger.dll on Windows): the reference logger library. CZqxLogger loads it at
// run time (as the module "zqlogger.dll") and calls the six functions below; hosts never link it.
//
// Open(name, option, &handle): opens the log file named by name (a path; created with mode
//   0666 less the umask). option 0 (ZQLOG_APPEND) appends to an existing file, 1
//   (ZQLOG_TRUNCATE) empties it first; any other value is refused (ZqxLoggerOptions.h). Fills
//   *handle and returns 0, or a negative error code with *handle set to NULL.
// Close(handle): closes the file and frees the handle; 0 or a negative error code.
// Log(handle, code, text, data, length) / Logs(handle, code, texts, count, data, length):
//   append ONE line per call and return 0, or a negative error code:
//
//       2025-03-14 09:30:00.125 4711 3141 R|0|10086||...
//
//   local time with milliseconds, the calling thread's id, the message code (decimal), a space,
//   then the text (Logs: the count texts concatenated in order; a NULL text counts as empty).
//   Text bytes are written as given (GBK), except CR and LF, which are written as the two
//   characters \r and \n so a message never spans lines (a backslash itself is not escaped:
//   it is also a GBK trail byte). When data is given (length > 0), " <data:" followed by the
//   bytes in lower-case hex and ">" ends the line.
//   Concurrent calls are safe, also on the same handle: every line is written with a single
//   write() under the handle's lock on a file opened for appending, so lines never interleave.
// GetErrorMsg(code): a fixed text for each code below (ASCII), never NULL.
// GetDllVersion(): the interface version, 1.
#pragma once

#include "ZqxLoggerOptions.h"

#if defined(_WIN32)
#define ZQLOG_EXPORT extern "C" __declspec(dllexport)
#else
#define ZQLOG_EXPORT extern "C" __attribute__((visibility("default")))
#endif

ZQLOG_EXPORT int GetDllVersion(void);
ZQLOG_EXPORT int Open(const char* name, int option, void** handle);
ZQLOG_EXPORT int Close(void* handle);
ZQLOG_EXPORT const char* GetErrorMsg(int code);
ZQLOG_EXPORT int Log(void* handle, unsigned code, const char* text, unsigned char* data,
                     unsigned length);
ZQLOG_EXPORT int Logs(void* handle, unsigned code, const char** texts, int count,
                      unsigned char* data, unsigned length);
