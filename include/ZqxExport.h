/// @file
/// Symbol export of the library's public interface, and the calling convention of thread
/// routines.
#pragma once

// ZQX_STATIC: the library's objects are linked into the program itself (no import, no export).
#if defined(ZQX_STATIC)
#define ZQX_API
#elif defined(_WIN32)
#if defined(ZQX_BUILDING_LIBRARY)
#define ZQX_API __declspec(dllexport)
#else
#define ZQX_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define ZQX_API __attribute__((visibility("default")))
#else
#define ZQX_API
#endif

// What _beginthreadex expects of a thread routine; the system's default elsewhere.
#if defined(_WIN32)
#define ZQX_THREADCALL __stdcall
#else
#define ZQX_THREADCALL
#endif
