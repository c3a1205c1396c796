/* Heap calls (malloc, calloc, realloc and free of a block) made by the whole process so far. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* 1 where the calls are counted (glibc), 0 elsewhere. */
int ZqxBenchHeapCounted(void);
unsigned long ZqxBenchHeapCalls(void);

#ifdef __cplusplus
}
#endif
