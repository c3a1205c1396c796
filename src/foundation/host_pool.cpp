// Host side of the block pool: the library never constructs or destroys one.
#include "ZqxHostPool.h"

#include <new>

namespace {

// The lock lies in the slab's header inside the region, so it has to be deleted before the pages
// go.
void ReleaseSlab(EBufferPool* pool, EBufferSlab* slab) {
    ZqxDeleteLock(&slab->lock);
    ZqxPageFree(pool->SlabRegionStart(slab), pool->SlabRegionSize());
}

// Releases the slabs listed so far and the pool locks; the object itself stays.
void ReleaseContents(EBufferPool* pool) {
    EBufferSlab** slabs = reinterpret_cast<EBufferSlab**>(pool->slabs.GetPtr());
    // The list also holds the slabs Alloc added later, so spare slabs are released here without
    // walking the spare queue.
    for (int32_t n = 0; n < pool->slabs.GetNum(); ++n)
        ReleaseSlab(pool, slabs[n]);
    pool->slabs.Free();
    ZqxDeleteLock(&pool->slabListLock);
    ZqxDeleteLock(&pool->spareLock);
}

}  // namespace

EBufferPool* ZqxCreatePool(uint32_t blockSize, uint32_t slabBlocks, uint32_t alignment,
                           uint32_t laneCount) {
    if (blockSize == 0 || slabBlocks == 0) return nullptr;
    if (laneCount < 1 || laneCount > EBufferPool::kMaxLanes) return nullptr;
    if (alignment % kZqxBlockAlign != 0) return nullptr;
    if (blockSize > UINT32_MAX - (kZqxBlockAlign - 1)) return nullptr;
    blockSize = (blockSize + kZqxBlockAlign - 1) / kZqxBlockAlign * kZqxBlockAlign;

    EBufferPool* pool = new (std::nothrow) EBufferPool();  // value-initialised: all zero
    if (!pool) return nullptr;
    pool->alignment = alignment;
    pool->blockSize = blockSize;
    pool->slabBlocks = slabBlocks;
    pool->laneCount = laneCount;
    pool->laneCounter = 0;
    pool->totalBlocks = 0;
    pool->spareHead = nullptr;
    pool->spareTail = nullptr;
    pool->slabs.SetItemSize(static_cast<int32_t>(sizeof(EBufferSlab*)));
    pool->slabs.SetAddNum(64);

    if (pool->SlabRegionSize() == 0) {
        delete pool;
        return nullptr;
    }
    if (!ZqxInitLock(&pool->spareLock, EBufferPool::kLockSpin)) {
        delete pool;
        return nullptr;
    }
    if (!ZqxInitLock(&pool->slabListLock, EBufferPool::kLockSpin)) {
        ZqxDeleteLock(&pool->spareLock);
        delete pool;
        return nullptr;
    }
    for (uint32_t i = 0; i < laneCount; ++i) {
        EBufferSlab* slab = pool->NewSlab();
        if (!slab) {
            ReleaseContents(pool);
            delete pool;
            return nullptr;
        }
        if (pool->slabs.AddItem(&slab, 1) != static_cast<int32_t>(i) + 1) {
            ReleaseSlab(pool, slab);
            ReleaseContents(pool);
            delete pool;
            return nullptr;
        }
        pool->lanes[i] = slab;
    }
    pool->totalBlocks = slabBlocks * laneCount;
    return pool;
}

// Blocks still handed out lie inside the slabs and vanish with them, so no thread may be using the
// pool or its blocks.
void ZqxDestroyPool(EBufferPool* pool) {
    if (!pool) return;
    ReleaseContents(pool);
    delete pool;
}
