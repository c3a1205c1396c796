/// @file
/// Building and tearing down the block pool that a host shares among its traders. The library
/// itself never builds one; these helpers ship with it so a host links one library only.
#pragma once

#include <cstdint>

#include "EBufferPool.h"
#include "ZqxExport.h"

/// Usable bytes per block when the host has no better figure. It has to hold the largest record
/// a trader keeps in a block (extended position, position-detail and bank records, stop entries);
/// 1024 leaves room for all of them.
constexpr uint32_t kZqxDefaultBlockSize = 1024;
/// Blocks per slab when the host has no better figure.
constexpr uint32_t kZqxDefaultSlabBlocks = 256;
/// The unit a slab's header area is rounded up to (a cache line).
constexpr uint32_t kZqxDefaultAlignment = 64;
/// Allocation lanes, so that threads allocating at once seldom meet on one slab.
constexpr uint32_t kZqxDefaultLaneCount = 8;
/// What blocks and header areas are aligned to: the slab header's alignment or the records'
/// own, whichever is larger (16 bytes on 64-bit Linux, 8 on 32-bit Windows).
constexpr uint32_t kZqxBlockAlign = alignof(EBufferSlab) > EBufferPool::kRecordAlign
                                        ? static_cast<uint32_t>(alignof(EBufferSlab))
                                        : EBufferPool::kRecordAlign;

/// C linkage: the same names in every build of the library, whatever its C++ ABI.
extern "C" {

// A pool whose first laneCount lanes each hold a fresh slab, ready for traders. blockSize is
// rounded up to a multiple of kZqxBlockAlign so every block is aligned for any record;
// alignment must be 0 or a multiple of kZqxBlockAlign. NULL when an argument is out of range
// (blockSize or slabBlocks 0, laneCount outside 1 to 32) or memory runs out; nothing is left
// behind then.
ZQX_API EBufferPool* ZqxCreatePool(uint32_t blockSize = kZqxDefaultBlockSize,
                                   uint32_t slabBlocks = kZqxDefaultSlabBlocks,
                                   uint32_t alignment = kZqxDefaultAlignment,
                                   uint32_t laneCount = kZqxDefaultLaneCount);

// Releases every slab and critical section of the pool and the pool itself. Call it after the
// last trader using the pool is gone. NULL is ignored.
/// Destroys a pool made by ZqxCreatePool, after the last trader that uses it is gone.
ZQX_API void ZqxDestroyPool(EBufferPool* pool);
}
