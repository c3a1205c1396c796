// Run-time modules through the system loader; names are used as given ("zqlogger.dll").
#include <windows.h>

#include "platform/zqx_module.h"

ZQX_MODULE ZqxLoadModule(const char* name) {
    if (!name || !*name) return nullptr;
    HMODULE module = GetModuleHandleA(name);
    if (!module) module = LoadLibraryA(name);
    return reinterpret_cast<ZQX_MODULE>(module);
}

void* ZqxModuleSymbol(ZQX_MODULE module, const char* name) {
    if (!module || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
