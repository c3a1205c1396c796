/* Included first by libc++'s filesystem sources in the Microsoft-ABI build. Wine's <winbase.h>
 * declares FILE_DISPOSITION_INFO's member DeleteFile before the DeleteFile -> DeleteFileA macro,
 * so the member keeps its plain name; the sources name only the A/W functions. Its SDK also lacks
 * the Windows 10 flag that lets CreateSymbolicLink work without elevation. */
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef DeleteFile
#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif
