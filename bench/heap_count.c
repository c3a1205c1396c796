/* Counts the process's heap calls, so benchmarks can give heap calls per message: glibc's
 * allocator entry points are replaced by counting ones that hand on to glibc's own. Elsewhere
 * the count stays 0 and the benchmarks say so. */
#include <stdatomic.h>
#include <stddef.h>
#if defined(__has_include)
#if __has_include(<features.h>)
#include <features.h> /* __GLIBC__ */
#endif
#endif

#include "heap_count.h"

#if defined(__GLIBC__)
extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void __libc_free(void* block);

static atomic_ulong g_heapCalls;

static void Count(void) {
    atomic_fetch_add_explicit(&g_heapCalls, 1, memory_order_relaxed);
}

void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    Count();
    return __libc_realloc(block, size);
}
void free(void* block) {
    if (block) Count();
    __libc_free(block);
}

int ZqxBenchHeapCounted(void) {
    return 1;
}
unsigned long ZqxBenchHeapCalls(void) {
    return atomic_load_explicit(&g_heapCalls, memory_order_relaxed);
}
#else
int ZqxBenchHeapCounted(void) {
    return 0;
}
unsigned long ZqxBenchHeapCalls(void) {
    return 0;
}
#endif
