// Module loading with the dynamic linker.
#include <dlfcn.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "platform/zqx_module.h"

namespace {

// The loader's reason for this thread's last failed load (a plain array: no destructor runs at
// thread exit).
thread_local char t_loadError[512];

}  // namespace

void ZqxModuleFileName(const char* name, unsigned version, char* out, uint32_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (!name) return;
    static const char kDll[] = ".dll";
    const size_t suffix = sizeof(kDll) - 1;
    const size_t length = std::strlen(name);
    if (std::strchr(name, '/') || length <= suffix ||
        strcasecmp(name + length - suffix, kDll) != 0) {
        std::snprintf(out, size, "%s", name);
        return;
    }
    std::snprintf(out, size, "lib%.*s.so.%u", static_cast<int>(length - suffix), name, version);
}

ZQX_MODULE ZqxLoadedModule(const char* file) {
    if (!file || !*file) return nullptr;
    return dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

ZQX_MODULE ZqxLoadModule(const char* file) {
    if (!file || !*file) return nullptr;
    void* module = ZqxLoadedModule(file);
    if (!module) module = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = dlerror();
        std::snprintf(t_loadError, sizeof(t_loadError), "%s", reason ? reason : "");
    }
    return module;
}

void ZqxModuleLoadError(char* out, uint32_t size) {
    if (!out || size == 0) return;
    std::snprintf(out, size, "%s", t_loadError);
}

void* ZqxModuleSymbol(ZQX_MODULE module, const char* name) {
    if (!module || !name) return nullptr;
    return dlsym(module, name);
}

bool ZqxLibraryFolder(char* out, uint32_t size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&ZqxLibraryFolder), &info) || !info.dli_fname) return false;
    const char* slash = std::strrchr(info.dli_fname, '/');
    if (!slash) return false;  // a bare name: no folder to tell
    const size_t length = static_cast<size_t>(slash - info.dli_fname) + 1;
    if (length >= size) return false;
    std::memcpy(out, info.dli_fname, length);
    out[length] = '\0';
    return true;
}
