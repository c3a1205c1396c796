/// @file
/// EBufferPool: a thread-safe pool of fixed-size blocks carved from large page-allocated slabs.
///
/// The host builds the pool (and destroys it after the last trader); the library only allocates
/// and frees blocks in it. What a constructed pool must hold: alignment, blockSize, slabBlocks and
/// laneCount (1 to 32) set; each of lanes[0] to lanes[laneCount - 1] a slab made by NewSlab; those
/// slabs listed in `slabs` (item size sizeof(EBufferSlab*)) and totalBlocks equal to slabBlocks
/// times their number; the spare queue empty; spareLock and slabListLock initialised. Destruction
/// releases every slab in `slabs` (SlabRegionStart/SlabRegionSize) and deletes every critical
/// section, each slab's own lock included. The header area (alignment) must put the slab header
/// on its alignment (16 bytes on Linux, 4 on 32-bit Windows) and the blocks on kRecordAlign, and
/// blockSize must be a multiple of 8, or NewSlab makes no slab.
///
/// Allocations rotate over the lanes, each lane taking from its own slab under that slab's lock,
/// so threads and traders sharing the pool rarely meet on one lock. The pool-wide locks are
/// touched only when a slab runs empty or gets its first block back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "TListBuffer.h"
#include "ZqxExport.h"
#include "ZqxPlatform.h"

struct EBufferSlab;

/// Precedes every block; the address handed out is the byte just after it.
struct EBufferBlock {
    EBufferSlab* slab;   ///< owning slab, set when the slab is made
    EBufferBlock* next;  ///< next free block while this one is free
};

/// Sits at the end of a slab's header area, right before the first block.
struct EBufferSlab {
    /// Blocks in the slab (slabBlocks at creation).
    uint32_t blockCount;
    /// Blocks currently free.
    uint32_t freeCount;
    EBufferBlock* freeList;  ///< NULL when the slab is empty
    EBufferSlab* nextSpare;  ///< link in the spare queue; NULL at its end
    CRITICAL_SECTION lock;   ///< guards freeCount and freeList
};

/// The block pool the traders of a process share (made by ZqxCreatePool).
class ZQX_API EBufferPool {
public:
    /// Allocation lanes at most.
    static constexpr uint32_t kMaxLanes = 32;
    /// Spin count of the pool's locks.
    static constexpr uint32_t kLockSpin = 4000;
    /// The records kept in blocks hold doubles and 64-bit integers: every block starts on a
    /// multiple of 8 bytes.
    static constexpr uint32_t kRecordAlign = 8;

    /// blockSize usable bytes, or NULL when every lane is empty and no slab can be committed.
    /// The bytes hold whatever their previous user left.
    void* Alloc();
    /// Gives a block back to its own slab; any thread may free any block of the pool. NULL is
    /// ignored.
    void Free(void* p);
    /// Commits and initialises one slab (its lock included), not yet part of the pool; NULL when
    /// the memory cannot be had.
    EBufferSlab* NewSlab();

    /// Bytes in front of the first block: the slab header rounded up to a multiple of alignment.
    size_t SlabHeaderAreaSize() const {
        size_t header = sizeof(EBufferSlab);
        if (alignment == 0) return header;
        return (header + alignment - 1) / alignment * alignment;
    }
    /// Bytes of one slab's region; 0 when that does not fit in size_t.
    size_t SlabRegionSize() const {
        size_t perBlock = sizeof(EBufferBlock) + static_cast<size_t>(blockSize);
        const size_t most = ~static_cast<size_t>(0);
        if (slabBlocks != 0 && perBlock > most / slabBlocks) return 0;
        const size_t blocks = perBlock * slabBlocks;
        if (blocks > most - SlabHeaderAreaSize()) return 0;
        return blocks + SlabHeaderAreaSize();
    }
    /// Start of the region that holds the slab, what ZqxPageAlloc returned for it.
    void* SlabRegionStart(EBufferSlab* slab) const {
        return reinterpret_cast<char*>(slab) + sizeof(EBufferSlab) - SlabHeaderAreaSize();
    }

    uint32_t alignment;            ///< unit of the header area; 0: exactly the slab header
    uint32_t blockSize;            ///< usable bytes of every block
    uint32_t totalBlocks;          ///< slabBlocks x slabs in `slabs`
    uint32_t slabBlocks;           ///< blocks per slab
    uint32_t laneCount;            ///< lanes in use, 1 to 32
    volatile int32_t laneCounter;  ///< lane selector, bumped (interlocked) by every attempt
    EBufferSlab* spareHead;        ///< slabs that ran empty, left their lane and got a block back
    /// Last slab of the spare queue (NULL when it is empty).
    EBufferSlab* spareTail;
    EBufferSlab* lanes[kMaxLanes];  ///< current slab of each lane
    CRITICAL_SECTION spareLock;     ///< guards spareHead, spareTail and the nextSpare links
    CRITICAL_SECTION slabListLock;  ///< guards slabs and totalBlocks
    TListBuffer slabs;              ///< every slab of the pool, in order of creation
};
