// Block pool: per-lane slabs with their own locks, a queue of refilled spare slabs.
//
// Lock order: a slab's lock first; spareLock or slabListLock only while holding it, never both.
// lanes[i] is read without a lock and written only by a thread that holds the lock of the slab
// it replaces, so a thread holding slab S's lock that sees lanes[i] == S knows it stays so.
#include "EBufferPool.h"

#include <new>

#include "ZqxSync.h"
#include "platform/zqx_interlocked.h"

namespace {

EBufferSlab* LoadLane(EBufferSlab* const* lane) {
    return ZqxInterlockedReadPointer(lane);
}

void StoreLane(EBufferSlab** lane, EBufferSlab* slab) {
    ZqxInterlockedStorePointer(lane, slab);
}

// lanes beyond the array would be read and written out of bounds.
uint32_t LanesInUse(uint32_t laneCount) {
    return laneCount > EBufferPool::kMaxLanes ? EBufferPool::kMaxLanes : laneCount;
}

}  // namespace

EBufferSlab* EBufferPool::NewSlab() {
    size_t regionSize = SlabRegionSize();
    if (regionSize == 0) return nullptr;
    // The slab header (its lock needs 16-byte alignment) and every block header must sit on
    // their alignment; a host's alignment or block size that would misplace them gets no slab.
    const size_t headerAt = SlabHeaderAreaSize() - sizeof(EBufferSlab);
    const size_t stride = sizeof(EBufferBlock) + static_cast<size_t>(blockSize);
    if (headerAt % alignof(EBufferSlab) != 0 || stride % alignof(EBufferBlock) != 0 ||
        SlabHeaderAreaSize() % alignof(EBufferBlock) != 0 || stride % kRecordAlign != 0 ||
        (SlabHeaderAreaSize() + sizeof(EBufferBlock)) % kRecordAlign != 0)
        return nullptr;
    char* region = static_cast<char*>(ZqxPageAlloc(regionSize));
    if (!region) return nullptr;

    size_t headerArea = SlabHeaderAreaSize();
    EBufferSlab* slab = new (region + headerArea - sizeof(EBufferSlab)) EBufferSlab;
    if (!ZqxInitLock(&slab->lock, kLockSpin)) {
        ZqxPageFree(region, regionSize);
        return nullptr;
    }
    // Pushing in address order leaves the highest block at the front of the free list.
    char* at = region + headerArea;
    slab->freeList = nullptr;
    for (uint32_t n = 0; n < slabBlocks; ++n, at += stride) {
        EBufferBlock* block = new (at) EBufferBlock;
        block->slab = slab;
        block->next = slab->freeList;
        slab->freeList = block;
    }
    slab->blockCount = slabBlocks;
    slab->freeCount = slabBlocks;
    slab->nextSpare = nullptr;
    return slab;
}

void* EBufferPool::Alloc() {
    uint32_t lanesInUse = LanesInUse(laneCount);
    for (uint32_t attempt = 0; attempt < lanesInUse; ++attempt) {
        // The counter's value before the increment selects the lane.
        const uint32_t i =
            (static_cast<uint32_t>(ZqxInterlockedIncrement(&laneCounter)) - 1u) % lanesInUse;
        EBufferSlab* slab = LoadLane(&lanes[i]);
        ZqxEnterLock(&slab->lock);
        // Another thread replaced the lane's slab between the read and the lock: this slab may
        // be in the spare queue or in another lane by now and must not be taken from here.
        // The lane holds a fresh slab, so look again rather than count a failed attempt.
        while (LoadLane(&lanes[i]) != slab) {
            ZqxLeaveLock(&slab->lock);
            slab = LoadLane(&lanes[i]);
            ZqxEnterLock(&slab->lock);
        }
        EBufferBlock* block = slab->freeList;
        if (!block) {
            ZqxLeaveLock(&slab->lock);
            continue;
        }
        slab->freeList = block->next;
        if (--slab->freeCount == 0) {
            EBufferSlab* next = nullptr;
            {
                CAutoLock spare(&spareLock);
                if (spareHead) {
                    next = spareHead;
                    spareHead = next->nextSpare;
                    if (!spareHead) spareTail = nullptr;
                }
            }
            if (!next) {
                next = NewSlab();
                if (next) {
                    CAutoLock list(&slabListLock);
                    int32_t before = slabs.GetNum();
                    if (slabs.AddItem(&next, 1) > before) {
                        totalBlocks = slabBlocks * static_cast<uint32_t>(slabs.GetNum());
                    } else {
                        // A slab the pool does not list would never be released.
                        ZqxDeleteLock(&next->lock);
                        ZqxPageFree(SlabRegionStart(next), SlabRegionSize());
                        next = nullptr;
                    }
                }
            }
            // Without a replacement the lane keeps this slab, empty until a block comes back.
            if (next) StoreLane(&lanes[i], next);
        }
        ZqxLeaveLock(&slab->lock);
        return reinterpret_cast<char*>(block) + sizeof(EBufferBlock);
    }
    return nullptr;
}

void EBufferPool::Free(void* p) {
    if (!p) return;
    EBufferBlock* block =
        reinterpret_cast<EBufferBlock*>(static_cast<char*>(p) - sizeof(EBufferBlock));
    EBufferSlab* slab = block->slab;
    CAutoLock hold(&slab->lock);
    block->next = slab->freeList;
    slab->freeList = block;
    if (slab->freeCount == 0) {
        // An empty slab that kept its lane (no replacement could be made) is refilled in
        // place; queueing it as well would let two lanes, or the queue twice, hold it.
        bool inLane = false;
        uint32_t lanesInUse = LanesInUse(laneCount);
        for (uint32_t i = 0; i < lanesInUse && !inLane; ++i)
            inLane = LoadLane(&lanes[i]) == slab;
        if (!inLane) {
            CAutoLock spare(&spareLock);
            slab->nextSpare = nullptr;
            if (spareTail) {
                spareTail->nextSpare = slab;
            } else {
                spareHead = slab;
            }
            spareTail = slab;
        }
    }
    ++slab->freeCount;
}
