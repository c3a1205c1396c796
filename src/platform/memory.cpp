// Growth of heap blocks, with the injection point that lets tests make it fail.
#include <cstdlib>

#include "platform/zqx_faults.h"
#include "platform/zqx_memory.h"

void* ZqxReallocBlock(void* block, size_t bytes) {
    if (bytes == 0 || ZqxFaultInjected(ZqxFault::kBlockGrowth)) return nullptr;
    return std::realloc(block, bytes);
}
