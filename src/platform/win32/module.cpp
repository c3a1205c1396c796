// Run-time modules through the system loader; names are used as given ("zqlogger.dll").
#include <windows.h>

#include <cstdio>

#include "platform/win32/system_text.h"
#include "platform/zqx_module.h"

namespace {
thread_local uint32_t t_loadError = 0;  // the system's code of the last failed load
}  // namespace

ZQX_MODULE ZqxLoadModule(const char* name) {
    if (!name || !*name) return nullptr;
    HMODULE module = GetModuleHandleA(name);
    if (!module) module = LoadLibraryA(name);
    if (!module) t_loadError = GetLastError();
    return reinterpret_cast<ZQX_MODULE>(module);
}

void ZqxModuleFileName(const char* name, char* out, uint32_t size) {
    if (!out || size == 0) return;
    std::snprintf(out, size, "%s", name ? name : "");
}

void ZqxModuleLoadError(char* out, uint32_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (t_loadError != 0) zqx::SystemErrorText(t_loadError, out, size);
}

void* ZqxModuleSymbol(ZQX_MODULE module, const char* name) {
    if (!module || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
