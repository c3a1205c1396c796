/* The start-up code a Microsoft static runtime would link into every program and DLL of the
 * Microsoft-ABI build; the C runtime itself is ucrtbase.dll. */
#pragma once

typedef void(__cdecl* zqx_crt_fn)(void);

/* Runs the C initializers and C++ constructors of this module (.CRT$XI*, .CRT$XC*); nonzero
 * when a C initializer failed. */
int zqx_crt_run_initializers(void);
/* Runs what atexit registered in this module, newest first, once. */
void __cdecl zqx_crt_run_exit_table(void);
/* Runs the destructors of the calling thread's thread_local objects, newest first. */
void __cdecl zqx_crt_run_thread_dtors(void);
