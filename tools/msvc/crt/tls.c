/* The module's TLS directory (thread_local variables live in .tls) and the thread-safe
 * initialization of function-local statics. */
#include <limits.h>
#include <windows.h>

#pragma section(".tls", long, read, write)
#pragma section(".tls$ZZZ", long, read, write)
#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLZ", long, read)
__declspec(allocate(".tls")) char _tls_start = 0;
__declspec(allocate(".tls$ZZZ")) char _tls_end = 0;
__declspec(allocate(".CRT$XLA")) const PIMAGE_TLS_CALLBACK __xl_a = 0;
__declspec(allocate(".CRT$XLZ")) const PIMAGE_TLS_CALLBACK __xl_z = 0;

ULONG _tls_index = 0;

/* The linker points the image's TLS data directory at this name. */
const IMAGE_TLS_DIRECTORY _tls_used = {(DWORD)(DWORD_PTR)&_tls_start,
                                       (DWORD)(DWORD_PTR)&_tls_end,
                                       (DWORD)(DWORD_PTR)&_tls_index,
                                       (DWORD)(DWORD_PTR)(&__xl_a + 1),
                                       0,
                                       0};

/* The offset of the thread's TLS array in its TEB, which the compiler's TLS accesses read
 * through fs. */
__asm__(".globl __tls_array\n__tls_array = 44\n");

/* Function-local statics: a guard is 0 before, -1 during, and after initialization the epoch at
 * which it finished. The compiler's fast path skips the call when the guard is not newer than
 * the thread's epoch; the slow path here waits for another thread's initialization. */
static SRWLOCK init_lock = SRWLOCK_INIT;
static CONDITION_VARIABLE init_done = CONDITION_VARIABLE_INIT;
static int init_global_epoch = INT_MIN;
__declspec(thread) int _Init_thread_epoch = INT_MIN;

void __cdecl _Init_thread_header(int* guard) {
    AcquireSRWLockExclusive(&init_lock);
    while (*guard == -1)
        SleepConditionVariableSRW(&init_done, &init_lock, INFINITE, 0);
    if (*guard == 0)
        *guard = -1; /* this thread initializes it */
    else
        _Init_thread_epoch = init_global_epoch;
    ReleaseSRWLockExclusive(&init_lock);
}

void __cdecl _Init_thread_footer(int* guard) {
    AcquireSRWLockExclusive(&init_lock);
    *guard = ++init_global_epoch;
    _Init_thread_epoch = init_global_epoch;
    ReleaseSRWLockExclusive(&init_lock);
    WakeAllConditionVariable(&init_done);
}

void __cdecl _Init_thread_abort(int* guard) {
    AcquireSRWLockExclusive(&init_lock);
    *guard = 0;
    ReleaseSRWLockExclusive(&init_lock);
    WakeAllConditionVariable(&init_done);
}
