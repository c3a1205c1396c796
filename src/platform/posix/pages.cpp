// Page allocation for the block pool's slabs.
#include <sys/mman.h>

#include "platform/zqx_faults.h"

extern "C" void* ZqxPageAlloc(size_t bytes) {
    if (bytes == 0 || ZqxFaultInjected(ZqxFault::kPageAlloc)) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

extern "C" void ZqxPageFree(void* pages, size_t bytes) {
    if (pages && bytes) munmap(pages, bytes);
}
