// Page allocation for the block pool's slabs: committed at once, placed top-down so the
// long-lived slabs stay out of the way of the heap's growth.
#include <windows.h>

#include "platform/zqx_faults.h"

extern "C" void* ZqxPageAlloc(size_t bytes) {
    if (bytes == 0 || ZqxFaultInjected(ZqxFault::kPageAlloc)) return nullptr;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
}

extern "C" void ZqxPageFree(void* pages, size_t bytes) {
    if (pages && bytes) VirtualFree(pages, 0, MEM_RELEASE);
}
