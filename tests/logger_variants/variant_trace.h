// Logger library variants for the binding tests: each variant exports some of the six logger
// functions; every call prints one "lib ..." line on standard output, so the probe's output
// shows which calls reached the library, in order, with their arguments. Handles are the
// numbers 1, 2, 3... of the Open calls, printed as h1, h2...; NULL is printed as null.
#pragma once

#include <cstdint>
#include <cstdio>

// A DLL exports only what is marked so (mingw would export everything unmarked as well).
#if defined(_WIN32)
#define VARIANT_EXPORT extern "C" __declspec(dllexport)
#else
#define VARIANT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace variant {

// Distinct results, so the tests can tell that the bridge passes them through.
constexpr int kCloseResult = 5;
constexpr int kLogResult = 11;
constexpr int kLogsResult = 12;

inline const char* Text(const char* text) {
    return text ? text : "(null)";
}

inline void PrintHandle(void* handle) {
    if (handle) {
        std::printf("h%u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)));
    } else {
        std::printf("null");
    }
}

inline void PrintData(const unsigned char* data, unsigned length) {
    std::printf(" %s %u\n", data ? "data" : "null", length);
}

inline int Version(int version) {
    std::printf("lib GetDllVersion -> %d\n", version);
    return version;
}

inline int Open(const char* name, int option, void** handle) {
    static uintptr_t opened = 0;
    *handle = reinterpret_cast<void*>(++opened);
    std::printf("lib Open %s %d -> ", Text(name), option);
    PrintHandle(*handle);
    std::printf("\n");
    return 0;
}

inline int Close(void* handle) {
    std::printf("lib Close ");
    PrintHandle(handle);
    std::printf("\n");
    return kCloseResult;
}

inline const char* GetErrorMsg(int code) {
    static char text[64];
    std::snprintf(text, sizeof(text), "variant error %d", code);
    std::printf("lib GetErrorMsg %d\n", code);
    return text;
}

inline int Log(void* handle, unsigned code, const char* text, unsigned char* data,
               unsigned length) {
    std::printf("lib Log ");
    PrintHandle(handle);
    std::printf(" %u [%s]", code, Text(text));
    PrintData(data, length);
    return kLogResult;
}

inline int Logs(void* handle, unsigned code, const char** texts, int count, unsigned char* data,
                unsigned length) {
    std::printf("lib Logs ");
    PrintHandle(handle);
    std::printf(" %u", code);
    for (int i = 0; i < count; ++i)
        std::printf(" [%s]", Text(texts[i]));
    PrintData(data, length);
    return kLogsResult;
}

}  // namespace variant

// The exports, one macro each, so a variant names exactly the set it has.
#define VARIANT_GET_DLL_VERSION(v)           \
    VARIANT_EXPORT int GetDllVersion(void) { \
        return variant::Version(v);          \
    }
#define VARIANT_OPEN                                                  \
    VARIANT_EXPORT int Open(const char* name, int option, void** h) { \
        return variant::Open(name, option, h);                        \
    }
#define VARIANT_CLOSE                   \
    VARIANT_EXPORT int Close(void* h) { \
        return variant::Close(h);       \
    }
#define VARIANT_GET_ERROR_MSG                          \
    VARIANT_EXPORT const char* GetErrorMsg(int code) { \
        return variant::GetErrorMsg(code);             \
    }
#define VARIANT_LOG                                                                       \
    VARIANT_EXPORT int Log(void* h, unsigned code, const char* text, unsigned char* data, \
                           unsigned length) {                                             \
        return variant::Log(h, code, text, data, length);                                 \
    }
#define VARIANT_LOGS                                                               \
    VARIANT_EXPORT int Logs(void* h, unsigned code, const char** texts, int count, \
                            unsigned char* data, unsigned length) {                \
        return variant::Logs(h, code, texts, count, data, length);                 \
    }
