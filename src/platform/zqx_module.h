// Run-time modules and the message box: what the logger bridge needs from the system.
#pragma once

#include <cstdint>

// A loaded module; NULL for none. Modules are never unloaded.
typedef void* ZQX_MODULE;

// Message box flags, with the values of the Windows message box.
#define ZQX_MB_ICONERROR 0x00000010u
#define ZQX_MB_TOPMOST 0x00040000u

// Takes the module if it is already loaded in the process, else loads it; NULL when it cannot
// be loaded. A logical module name "X.dll" (no directory) stands for the system's own file
// name of that module ("libX.so" here); any other name is used as given.
ZQX_MODULE ZqxLoadModule(const char* name);
// The system's file name of a logical module name, as ZqxLoadModule looks for it, cut to size.
void ZqxModuleFileName(const char* name, char* out, uint32_t size);
// Why the last ZqxLoadModule of this thread that failed could not load its module, in the
// loader's words (ASCII), cut to size; empty when the system gives no reason.
void ZqxModuleLoadError(char* out, uint32_t size);
// The address of an exported symbol, or NULL when the module lacks it.
void* ZqxModuleSymbol(ZQX_MODULE module, const char* name);

// Shows text (GBK) under caption (GBK) with no owner window and returns once it is dismissed.
// flags: ZQX_MB_*. Without a desktop the message becomes one line "caption: text" on standard
// error, converted for the terminal.
void ZqxMessageBox(const char* text, const char* caption, unsigned flags);
