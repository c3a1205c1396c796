/* Constructor tables and the module's own exit table. The compiler puts pointers to a module's
 * initializers into .CRT$XCU (C++) and .CRT$XIU (C); the linker sorts the .CRT$X?? sections by
 * name, so the A and Z markers below bracket them. */
#include <corecrt_startup.h>

#include "crt_internal.h"

typedef int(__cdecl* zqx_crt_init_fn)(void);

#pragma section(".CRT$XIA", long, read)
#pragma section(".CRT$XIZ", long, read)
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
__declspec(allocate(".CRT$XIA")) static const zqx_crt_init_fn xi_a = 0;
__declspec(allocate(".CRT$XIZ")) static const zqx_crt_init_fn xi_z = 0;
__declspec(allocate(".CRT$XCA")) static const zqx_crt_fn xc_a = 0;
__declspec(allocate(".CRT$XCZ")) static const zqx_crt_fn xc_z = 0;

/* The compiler marks any module that uses floating point with a reference to this name. */
int _fltused = 0x9875;

static _onexit_table_t exit_table;

int zqx_crt_run_initializers(void) {
    _initialize_onexit_table(&exit_table);
    for (const zqx_crt_init_fn* p = &xi_a + 1; p < &xi_z; ++p) {
        if (*p) {
            const int failed = (*p)();
            if (failed) return failed;
        }
    }
    for (const zqx_crt_fn* p = &xc_a + 1; p < &xc_z; ++p) {
        if (*p) (*p)();
    }
    return 0;
}

/* atexit in a DLL must run at the DLL's unload, not at the process's exit (its code may be gone
 * by then), so each module keeps its own table, as the Microsoft runtime does; a program's table
 * runs from exit(). ucrtbase.dll keeps the table and its lock. */

void __cdecl zqx_crt_run_exit_table(void) {
    _execute_onexit_table(&exit_table);
}

/* <stdlib.h> declares these as imports from the runtime, which has none: the import slots
 * (__imp__atexit, __imp___onexit) point at the module's own functions, and plain references
 * (the compiler's own, for static destructors) find them too. */
int __cdecl atexit(_PVFV fn) {
    return _register_onexit_function(&exit_table, (_onexit_t)fn);
}
_onexit_t __cdecl _onexit(_onexit_t fn) {
    return _register_onexit_function(&exit_table, fn) == 0 ? fn : 0;
}
void* _imp__atexit = (void*)atexit;
void* _imp___onexit = (void*)_onexit;
