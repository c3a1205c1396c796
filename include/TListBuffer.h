// TListBuffer: a growable, contiguous array of fixed-size items in one heap block.
//
// With an item size of 1 it is a growing character string whose bytes after the content stay
// zero; with a larger item size it is an array of records copied in and out whole, optionally
// sorted by a caller's comparison and searched by binary search. Growth is by a fixed step of
// items, never by doubling. A removal at the front moves none of the other items, so a list
// used as a queue takes from its head at the same cost whatever its length. Not thread-safe:
// the owner serialises access.
#pragma once

#include <cstdint>

#include "ZqxExport.h"

class ZQX_API TListBuffer {
public:
    typedef int (*CompareFunc)(const void*, const void*);

    TListBuffer();
    TListBuffer(int32_t initialItems, int32_t itemSize, int32_t addNum);
    ~TListBuffer();
    // Two objects must never own one block; copies go through SetList/AddList/GetItem.
    TListBuffer(const TListBuffer&) = delete;
    TListBuffer& operator=(const TListBuffer&) = delete;

    // Memory.
    int32_t SetBufferSize(int32_t bytes);
    void SetItemSize(int32_t itemSize);
    void SetAddNum(int32_t addNum);
    void Free();
    void FreeUpperSize(int limit);

    // Adding.
    int32_t AddItem(const void* src, int32_t n);
    int32_t AddString(const char* text);
    int32_t AddInt(int value);
    int32_t AddInt(int64_t value);
#if defined(__LP64__)
    // int64_t is long here; a long long (the Windows __int64) takes the 64-bit form too.
    int32_t AddInt(long long value) {
        return AddInt(static_cast<int64_t>(value));
    }
#endif
    void Add(int32_t n);
    int32_t AddList(TListBuffer* other);
    int32_t SetList(TListBuffer* other);
    int32_t Insert(int32_t pos, void* src, int32_t n);
    int32_t InsertString(int32_t pos, const char* text);
    int32_t Modify(int32_t pos, void* src);

    // Removing.
    int32_t Delete(int32_t pos, int32_t n);
    int32_t DeleteToEnd(int32_t pos);
    void Clear();
    void Init();

    // Reading.
    int32_t size() const {
        return num;
    }
    int32_t GetNum() const {
        return num;
    }
    int32_t GetItemSize() const {
        return itemSize;
    }
    int32_t GetBufferSize() const {
        return bufferSize;
    }
    char* GetPtr() {
        return buffer;
    }
    void* GetItem(int32_t pos, void* out, int32_t n) const;
    void* top(void* out);
    int32_t GetItemAndReturnNum(int32_t pos, void* out, int32_t n);
    int32_t GetItem(int32_t pos, TListBuffer& dest, int32_t n);

    // Ordering.
    void sort(CompareFunc compare);
    int32_t Search(void* key, CompareFunc compare);

private:
    int32_t AllocMem(int32_t n);
    // AllocMem when the end has no room for n more items.
    int32_t MakeRoom(int32_t n);
    // Moves the items to the block's start, giving back the space freed at the front.
    void Compact();

    char* buffer;
    int32_t bufferSize;
    int32_t itemSize;
    int32_t maxNum;
    int32_t num;
    int32_t addNum;
    uint8_t sorted;
};
