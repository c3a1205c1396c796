// Symbol export of the library's public interface.
#pragma once

#if defined(_WIN32)
#if defined(ZQX_BUILDING_LIBRARY)
#define ZQX_API __declspec(dllexport)
#else
#define ZQX_API __declspec(dllimport)
#endif
#else
#define ZQX_API __attribute__((visibility("default")))
#endif
