// CZqxLogger: binding to the logger library at run time and passing calls through to it.
#include "CZqxLogger.h"

#include <cstdio>

#include "foundation/zqx_texts.h"
#include "platform/zqx_module.h"

namespace {

const char kLoggerModule[] = "zqlogger.dll";

template <typename Fn>
Fn Lookup(ZQX_MODULE module, const char* name) {
    return reinterpret_cast<Fn>(ZqxModuleSymbol(module, name));
}

// The message names the file the system looked for; where the loader says why it failed (not
// on Windows), its reason follows, so a missing dependency is not taken for a missing file.
void ShowError(const char* format, const char* reason) {
    char file[128];
    ZqxModuleFileName(kLoggerModule, file, sizeof(file));
    char text[512];
    int n = std::snprintf(text, sizeof(text), format, file);
    if (n > 0 && reason && *reason && static_cast<size_t>(n) < sizeof(text))
        std::snprintf(text + n, sizeof(text) - static_cast<size_t>(n), "(%s)", reason);
    ZqxMessageBox(text, kZqxTextErrorCaption, ZQX_MB_ICONERROR | ZQX_MB_TOPMOST);
}

}  // namespace

CZqxLogger::CZqxLogger()
    : handle(nullptr),
      fnOpen(nullptr),
      fnClose(nullptr),
      fnGetErrorMsg(nullptr),
      fnLog(nullptr),
      fnLogs(nullptr) {
    // The module is never unloaded: traders may log until the process ends.
    ZQX_MODULE module = ZqxLoadModule(kLoggerModule);
    if (!module) {
        char reason[256];
        ZqxModuleLoadError(reason, sizeof(reason));
        ShowError(kZqxTextLoggerMissingFormat, reason);
        return;
    }
    ZqxLoggerGetDllVersionFn version = Lookup<ZqxLoggerGetDllVersionFn>(module, "GetDllVersion");
    if (!version || version() != kInterfaceVersion) {
        ShowError(kZqxTextLoggerMismatchFormat, nullptr);
        return;
    }
    fnOpen = Lookup<ZqxLoggerOpenFn>(module, "Open");
    fnClose = Lookup<ZqxLoggerCloseFn>(module, "Close");
    fnGetErrorMsg = Lookup<ZqxLoggerGetErrorMsgFn>(module, "GetErrorMsg");
    fnLog = Lookup<ZqxLoggerLogFn>(module, "Log");
    fnLogs = Lookup<ZqxLoggerLogsFn>(module, "Logs");
}

CZqxLogger::~CZqxLogger() {
    if (fnClose && handle) fnClose(handle);
    handle = nullptr;
}

int CZqxLogger::Open(const char* name, int option) {
    if (handle) {
        if (fnClose) fnClose(handle);
        handle = nullptr;
    }
    if (!fnOpen) return -1;
    return fnOpen(name, option, &handle);
}

int CZqxLogger::Close() {
    int result = fnClose ? fnClose(handle) : 0;
    handle = nullptr;
    return result;
}

const char* CZqxLogger::GetErrorMsg(int code) {
    return fnGetErrorMsg ? fnGetErrorMsg(code) : "";
}

int CZqxLogger::Log(unsigned code, const char* text, unsigned char* data, unsigned length) {
    return fnLog ? fnLog(handle, code, text, data, length) : 0;
}

int CZqxLogger::Logs(unsigned code, const char** texts, int count, unsigned char* data,
                     unsigned length) {
    return fnLogs ? fnLogs(handle, code, texts, count, data, length) : 0;
}
