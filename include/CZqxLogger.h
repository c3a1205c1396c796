/// @file
/// CZqxLogger: binds at run time to the logger library and passes messages to it.
///
/// The host constructs one, opens it and hands it to every trader. If the logger library is
/// missing or of another interface version, the object is inert: every call returns the result
/// of an unbound function and nothing is logged. Calls may come from any thread; the logger
/// library must accept that (this class adds no lock).
#pragma once

#include "ZqxExport.h"
#include "ZqxLoggerOptions.h"

/// The functions the logger library exports, by these names.
extern "C" {
typedef int (*ZqxLoggerGetDllVersionFn)(void);  // "GetDllVersion"
/// "Open": opens the log named name with option and fills *handle.
typedef int (*ZqxLoggerOpenFn)(const char* name, int option, void** handle);  // "Open"
/// "Close": closes handle.
typedef int (*ZqxLoggerCloseFn)(void* handle);  // "Close"
/// "GetErrorMsg": the text of an error code the logger returned.
typedef const char* (*ZqxLoggerGetErrorMsgFn)(int code);  // "GetErrorMsg"
/// "Log": records one message of one text under code.
typedef int (*ZqxLoggerLogFn)(void* handle, unsigned code, const char* text, unsigned char* data,
                              unsigned length);  // "Log"
/// "Logs": records one message made of count texts, in order, under code.
typedef int (*ZqxLoggerLogsFn)(void* handle, unsigned code, const char** texts, int count,
                               unsigned char* data, unsigned length);  // "Logs"
}

/// Binds to the logger library at run time and passes messages to it (see the file above).
class ZQX_API CZqxLogger {
public:
    /// The only interface version of the logger library that is accepted.
    static const int kInterfaceVersion = 1;

    CZqxLogger();
    ~CZqxLogger();
    CZqxLogger(const CZqxLogger&) = delete;
    CZqxLogger& operator=(const CZqxLogger&) = delete;

    /// Closes an open handle first; -1 when "Open" is not bound.
    int Open(const char* name, int option);
    /// The logger's result, or 0 when "Close" is not bound; the handle is cleared either way.
    int Close();
    /// The logger's text for its own error code; empty when "GetErrorMsg" is not bound.
    const char* GetErrorMsg(int code);
    /// 0 when the function is not bound.
    ///@{
    int Log(unsigned code, const char* text, unsigned char* data, unsigned length);
    int Logs(unsigned code, const char** texts, int count, unsigned char* data, unsigned length);
    ///@}

    /// Plain fields, in this order: the open handle (NULL when none) and the bound functions
    /// (NULL where the library lacks the export).
    void* handle;
    /// The logger library's "Open", or NULL.
    ZqxLoggerOpenFn fnOpen;
    /// "Close", or NULL.
    ZqxLoggerCloseFn fnClose;
    /// "GetErrorMsg", or NULL.
    ZqxLoggerGetErrorMsgFn fnGetErrorMsg;
    /// "Log", or NULL.
    ZqxLoggerLogFn fnLog;
    /// "Logs", or NULL.
    ZqxLoggerLogsFn fnLogs;
};
