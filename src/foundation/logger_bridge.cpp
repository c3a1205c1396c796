// CZqxLogger: binding to the logger library at run time and passing calls through to it.
#include "CZqxLogger.h"

#include <cstdio>
#include <cstring>

#include "foundation/zqx_texts.h"
#include "platform/zqx_module.h"

namespace {

const char kLoggerModule[] = "zqlogger.dll";

template <typename Fn>
Fn Lookup(ZQX_MODULE module, const char* name) {
    return reinterpret_cast<Fn>(ZqxModuleSymbol(module, name));
}

// Appends text to a bounded buffer, cutting it short where it does not fit.
void Append(char* out, size_t size, const char* text) {
    const size_t used = std::strlen(out);
    if (used + 1 < size) std::snprintf(out + used, size - used, "%s", text);
}

void ShowError(const char* format, const char* file, const char* places) {
    char text[1536];
    std::snprintf(text, sizeof(text), format, file);
    if (places && *places) Append(text, sizeof(text), places);
    ZqxMessageBox(text, kZqxTextErrorCaption, ZQX_MB_ICONERROR | ZQX_MB_TOPMOST);
}

// Loads path; on failure notes "<where>: <the loader's reason><after>" in places.
ZQX_MODULE TryLoad(const char* path, const char* where, const char* after, char* places,
                   size_t size) {
    ZQX_MODULE module = ZqxLoadModule(path);
    if (module) return module;
    char reason[512];
    ZqxModuleLoadError(reason, sizeof(reason));
    Append(places, size, where);
    Append(places, size, ": ");
    Append(places, size, reason);
    Append(places, size, after);
    return nullptr;
}

// Where the logger library is looked for, in order: loaded already; beside this library (the
// folder it was loaded from, so a prefix install or an unpacked package finds the logger it
// ships whatever the host's own run path says); the system's search. Each failed place is
// noted in places, with the loader's reason, for the message that names them.
ZQX_MODULE LoadLogger(const char* file, char* places, size_t size) {
    ZQX_MODULE module = ZqxLoadedModule(file);
    if (module) return module;
    std::snprintf(places, size, "(");
    char folder[1024];
    if (ZqxLibraryFolder(folder, sizeof(folder))) {
        char path[1280];
        char where[1100];
        if (std::snprintf(path, sizeof(path), "%s%s", folder, file) <
                static_cast<int>(sizeof(path)) &&
            std::snprintf(where, sizeof(where), "looked in %s", folder) <
                static_cast<int>(sizeof(where))) {
            module = TryLoad(path, where, "; then ", places, size);
            if (module) return module;
        }
    }
    return TryLoad(file, "on the system's library search path", ")", places, size);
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
    char file[128];
    ZqxModuleFileName(kLoggerModule, kInterfaceVersion, file, sizeof(file));
    char places[1280];
    ZQX_MODULE module = LoadLogger(file, places, sizeof(places));
    if (!module) {
        ShowError(kZqxTextLoggerMissingFormat, file, places);
        return;
    }
    ZqxLoggerGetDllVersionFn version = Lookup<ZqxLoggerGetDllVersionFn>(module, "GetDllVersion");
    if (!version || version() != kInterfaceVersion) {
        ShowError(kZqxTextLoggerMismatchFormat, file, nullptr);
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
