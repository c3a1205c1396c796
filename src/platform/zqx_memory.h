// Heap blocks that grow: the one reallocation of the library's item buffers, behind the platform
// layer so that tests can make it fail (ZqxTestFailBlockGrowthAfter).
#pragma once

#include <cstddef>

// Reallocates block (NULL: a new block) to bytes bytes, keeping its content; NULL on failure,
// the old block then still valid and unchanged. The result is released with std::free.
void* ZqxReallocBlock(void* block, size_t bytes);
