/// @file
/// The library's version. The macros are the version a program was compiled against;
/// ZqxGetVersion tells the version of the library actually loaded, which may be a later one of
/// the same major version (the build reads its version from this file).
#pragma once

#include "ZqxExport.h"

/// Major version the program was compiled against; a new major version breaks compatibility.
#define ZQX_VERSION_MAJOR 0
/// Minor version.
#define ZQX_VERSION_MINOR 1
/// Patch version.
#define ZQX_VERSION_PATCH 0
/// The version as text, "major.minor.patch".
#define ZQX_VERSION_TEXT "0.1.0"
/// One number that orders versions: 10000 * major + 100 * minor + patch.
#define ZQX_VERSION_NUMBER (ZQX_VERSION_MAJOR * 10000 + ZQX_VERSION_MINOR * 100 + ZQX_VERSION_PATCH)

/// The loaded library's version as "major.minor.patch" (static text); each part also goes to
/// the pointer given for it, when that is not NULL. C linkage: the same name in every build.
extern "C" ZQX_API const char* ZqxGetVersion(int* major, int* minor, int* patch);
