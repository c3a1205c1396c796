// Module loading with the dynamic linker.
#include <dlfcn.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/zqx_module.h"

namespace {

// The loader's reason for this thread's last failed load (a plain array: no destructor runs at
// thread exit).
thread_local char t_loadError[256];

// "X.dll" -> "libX.so" for a bare logical name; anything else unchanged.
std::string SystemModuleName(const char* name) {
    static const char kDll[] = ".dll";
    const size_t suffix = sizeof(kDll) - 1;
    size_t length = std::strlen(name);
    if (std::strchr(name, '/') || length <= suffix || strcasecmp(name + length - suffix, kDll) != 0)
        return name;
    return "lib" + std::string(name, length - suffix) + ".so";
}

}  // namespace

ZQX_MODULE ZqxLoadModule(const char* name) {
    if (!name || !*name) return nullptr;
    const std::string file = SystemModuleName(name);
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!module) module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = dlerror();
        std::snprintf(t_loadError, sizeof(t_loadError), "%s", reason ? reason : "");
    }
    return module;
}

void ZqxModuleFileName(const char* name, char* out, uint32_t size) {
    if (!out || size == 0) return;
    std::snprintf(out, size, "%s", name ? SystemModuleName(name).c_str() : "");
}

void ZqxModuleLoadError(char* out, uint32_t size) {
    if (!out || size == 0) return;
    std::snprintf(out, size, "%s", t_loadError);
}

void* ZqxModuleSymbol(ZQX_MODULE module, const char* name) {
    if (!module || !name) return nullptr;
    return dlsym(module, name);
}
