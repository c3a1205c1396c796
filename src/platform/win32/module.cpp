// Run-time modules through the system loader; names are used as given ("zqlogger.dll").
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/win32/system_text.h"
#include "platform/zqx_module.h"

namespace {
thread_local uint32_t t_loadError = 0;  // the system's code of the last failed load
}  // namespace

void ZqxModuleFileName(const char* name, unsigned, char* out, uint32_t size) {
    if (!out || size == 0) return;
    std::snprintf(out, size, "%s", name ? name : "");
}

ZQX_MODULE ZqxLoadedModule(const char* file) {
    if (!file || !*file) return nullptr;
    return reinterpret_cast<ZQX_MODULE>(GetModuleHandleA(file));
}

ZQX_MODULE ZqxLoadModule(const char* file) {
    if (!file || !*file) return nullptr;
    HMODULE module = GetModuleHandleA(file);
    if (!module) module = LoadLibraryA(file);
    if (!module) t_loadError = GetLastError();
    return reinterpret_cast<ZQX_MODULE>(module);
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

bool ZqxLibraryFolder(char* out, uint32_t size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (size < 2 || size > 0x7fffffffu) return false;
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&ZqxLibraryFolder), &self))
        return false;
    // The wide name: in a multi-byte code page a trail byte may look like a separator.
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;  // none, or cut short
    int folder = -1;
    for (DWORD i = 0; i < length; ++i)
        if (path[i] == L'\\' || path[i] == L'/') folder = static_cast<int>(i) + 1;
    if (folder < 0) return false;
    BOOL lossy = FALSE;
    const int written = WideCharToMultiByte(CP_ACP, 0, path, folder, out,
                                            static_cast<int>(size) - 1, nullptr, &lossy);
    if (written <= 0 || lossy) {
        out[0] = '\0';
        return false;  // does not fit, or has no name in the code page the loader is given
    }
    out[written] = '\0';
    return true;
}
