/* The module's TLS directory (thread_local variables live in .tls) and the thread-safe
 * initialization of function-local statics. */
#include <limits.h>
#include <windows.h>

#include "crt_internal.h"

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

/* thread_local objects with a dynamic initializer: the compiler puts the initializers into
 * .CRT$XDU and calls __dyn_tls_on_demand_init on a thread's first use of one, when the thread's
 * __tls_guard is still 0. Their destructors come to __tlregdtor and run at the thread's end (a
 * program's main thread: in exit(), before the static destructors). */
#pragma section(".CRT$XDA", long, read)
#pragma section(".CRT$XDZ", long, read)
__declspec(allocate(".CRT$XDA")) static const zqx_crt_fn xd_a = 0;
__declspec(allocate(".CRT$XDZ")) static const zqx_crt_fn xd_z = 0;

__declspec(thread) char __tls_guard = 0;

/* Also a TLS callback: the linker names it whenever a module has such objects, and the system
 * calls it as each new thread starts, so a thread's objects are made before it runs (as the
 * Microsoft runtime does); threads that were there before the module came run them on demand. */
void NTAPI __dyn_tls_init(PVOID module, DWORD reason, PVOID reserved) {
    (void)module;
    (void)reserved;
    if (reason != DLL_THREAD_ATTACH || __tls_guard) return;
    __tls_guard = 1;
    for (const zqx_crt_fn* p = &xd_a + 1; p < &xd_z; ++p) {
        if (*p) (*p)();
    }
}

void __cdecl __dyn_tls_on_demand_init(void) {
    __dyn_tls_init(0, DLL_THREAD_ATTACH, 0);
}

/* The thread's destructors, newest last; the heap block is the thread's own. */
__declspec(thread) static zqx_crt_fn* tls_dtors;
__declspec(thread) static unsigned tls_dtor_count, tls_dtor_capacity;

int __cdecl __tlregdtor(zqx_crt_fn dtor) {
    if (tls_dtor_count == tls_dtor_capacity) {
        const unsigned capacity = tls_dtor_capacity ? tls_dtor_capacity * 2 : 8;
        const SIZE_T bytes = capacity * sizeof(zqx_crt_fn);
        zqx_crt_fn* grown =
            (zqx_crt_fn*)(tls_dtors ? HeapReAlloc(GetProcessHeap(), 0, tls_dtors, bytes)
                                    : HeapAlloc(GetProcessHeap(), 0, bytes));
        if (!grown) return -1;
        tls_dtors = grown;
        tls_dtor_capacity = capacity;
    }
    tls_dtors[tls_dtor_count++] = dtor;
    return 0;
}

void __cdecl zqx_crt_run_thread_dtors(void) {
    while (tls_dtor_count)
        tls_dtors[--tls_dtor_count]();
    if (tls_dtors) HeapFree(GetProcessHeap(), 0, tls_dtors);
    tls_dtors = 0;
    tls_dtor_capacity = 0;
}

static void NTAPI thread_end(PVOID module, DWORD reason, PVOID reserved) {
    (void)module;
    (void)reserved;
    if (reason == DLL_THREAD_DETACH || reason == DLL_PROCESS_DETACH) zqx_crt_run_thread_dtors();
}
#pragma section(".CRT$XLC", long, read)
#pragma section(".CRT$XLD", long, read)
__declspec(allocate(".CRT$XLC")) const PIMAGE_TLS_CALLBACK zqx_tls_thread_start = __dyn_tls_init;
__declspec(allocate(".CRT$XLD")) const PIMAGE_TLS_CALLBACK zqx_tls_thread_end = thread_end;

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
