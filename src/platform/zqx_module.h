// Run-time modules and the message box: what the logger bridge needs from the system.
#pragma once

#include <cstdint>

// A loaded module; NULL for none. Modules are never unloaded.
typedef void* ZQX_MODULE;

// Message box flags, with the values of the Windows message box.
#define ZQX_MB_ICONERROR 0x00000010u
#define ZQX_MB_TOPMOST 0x00040000u

// The system's file name of a logical module name "X.dll" whose interface version is version:
// "libX.so.<version>" here (the soname of that interface), "X.dll" on Windows. Any other name
// is returned as given. Cut to size.
void ZqxModuleFileName(const char* name, unsigned version, char* out, uint32_t size);
// The module of that file name if it is already loaded in the process, else NULL.
ZQX_MODULE ZqxLoadedModule(const char* file);
// Takes the module if it is already loaded, else loads it: file is a path, or a bare file name
// that the system's own search finds. NULL when it cannot be loaded.
ZQX_MODULE ZqxLoadModule(const char* file);
// Why the last ZqxLoadModule of this thread that failed could not load its module, in the
// loader's words (ASCII), cut to size; empty when the system gives no reason.
void ZqxModuleLoadError(char* out, uint32_t size);
// The address of an exported symbol, or NULL when the module lacks it.
void* ZqxModuleSymbol(ZQX_MODULE module, const char* name);
// The folder of the file this library's code was loaded from (the shared library, or the
// program that linked it in), ending with the separator; false when the system cannot say or
// it does not fit.
bool ZqxLibraryFolder(char* out, uint32_t size);

// Shows text (GBK) under caption (GBK) with no owner window and returns once it is dismissed.
// flags: ZQX_MB_*. Without a desktop the message becomes one line "caption: text" on standard
// error, converted for the terminal.
void ZqxMessageBox(const char* text, const char* caption, unsigned flags);
// The system's own box (ZqxMessageBox records instead while a test captures boxes).
void ZqxSystemMessageBox(const char* text, const char* caption, unsigned flags);
