/// @file
/// TListBuffer: a growable, contiguous array of fixed-size items in one heap block.
///
/// With an item size of 1 it is a growing character string whose bytes after the content stay
/// zero; with a larger item size it is an array of records copied in and out whole, optionally
/// sorted by a caller's comparison and searched by binary search. Growth is by a fixed step of
/// items, never by doubling. Not thread-safe: the owner serialises access.
#pragma once

#include <cstdint>

#include "ZqxExport.h"

/// A growable array of fixed-size items; every list of the library is one.
class ZQX_API TListBuffer {
public:
    /// Compares two items for Sort, as qsort does: below, equal to or above 0.
    typedef int (*CompareFunc)(const void*, const void*);

    /// The same as TListBuffer(0, 10, 10): no memory, item size 10, growth step 10.
    TListBuffer();
    /// An empty buffer of items of itemSize bytes, with room for initialItems, growing by addNum
    /// items.
    TListBuffer(int32_t initialItems, int32_t itemSize, int32_t addNum);
    /// Frees the block.
    ~TListBuffer();
    /// Two objects must never own one block; copies go through SetList/AddList/GetItem.
    ///@{
    TListBuffer(const TListBuffer&) = delete;
    TListBuffer& operator=(const TListBuffer&) = delete;
    ///@}

    /// Grows the block to bytes (never shrinks), content kept, the rest zero; the block size
    /// afterwards.
    int32_t SetBufferSize(int32_t bytes);
    /// Takes a new item size (greater than 0) and discards every item; the memory stays.
    void SetItemSize(int32_t itemSize);
    /// Takes a new growth step in items (greater than 0).
    void SetAddNum(int32_t addNum);
    /// Releases the block and every item; item size and growth step stay.
    void Free();
    /// Free, when the block is larger than limit bytes.
    void FreeUpperSize(int limit);

    /// Appends n items copied from src (nothing when n <= 0, src is NULL or memory ran out); the
    /// item count afterwards.
    int32_t AddItem(const void* src, int32_t n);
    /// Appends the bytes of text without its NUL (item size 1); 0 for NULL, else the count
    /// afterwards.
    int32_t AddString(const char* text);
    /// Appends the signed decimal text of value, as AddString does.
    int32_t AddInt(int value);
    /// Appends the signed decimal text of a 64-bit value, as AddString does.
    int32_t AddInt(int64_t value);
#if defined(__LP64__)
    /// int64_t is long here; a long long (the Windows __int64) takes the 64-bit form too.
    int32_t AddInt(long long value) {
        return AddInt(static_cast<int64_t>(value));
    }
#endif
    /// Appends n items that read as zero (nothing when memory ran out).
    void Add(int32_t n);
    /// Appends other's items; the item count afterwards.
    int32_t AddList(TListBuffer* other);
    /// Clear, then AddList: a copy of other's items.
    int32_t SetList(TListBuffer* other);
    /// Inserts n items from src before item pos (appends past the end); the item count afterwards.
    int32_t Insert(int32_t pos, void* src, int32_t n);
    /// Inserts the bytes of text before pos; 0 for NULL, else as Insert.
    int32_t InsertString(int32_t pos, const char* text);
    /// Overwrites item pos with one item from src (nothing past the end or for NULL); the item
    /// count.
    int32_t Modify(int32_t pos, void* src);

    /// Removes n items from pos on (cut at the end); the item count afterwards.
    int32_t Delete(int32_t pos, int32_t n);
    /// Removes the items from pos to the end; the item count afterwards.
    int32_t DeleteToEnd(int32_t pos);
    /// Removes every item (zeroing them); the memory stays.
    void Clear();
    /// The same as Clear.
    void Init();

    /// The number of items.
    int32_t size() const {
        return num;
    }
    /// The number of items.
    int32_t GetNum() const {
        return num;
    }
    /// The size of one item in bytes.
    int32_t GetItemSize() const {
        return itemSize;
    }
    /// The size of the block in bytes.
    int32_t GetBufferSize() const {
        return bufferSize;
    }
    /// The first item (the text, for item size 1); NULL before the first allocation.
    char* GetPtr() {
        return buffer;
    }
    /// Zeroes n items at out and copies up to n items from pos into it; out, or NULL (nothing
    /// touched) for a negative pos, n <= 0 or a NULL out.
    void* GetItem(int32_t pos, void* out, int32_t n) const;
    /// Copies the last item into out; out, or NULL when there is none.
    void* top(void* out);
    /// As GetItem, returning the number of items copied (0 for a bad pos, n or out).
    int32_t GetItemAndReturnNum(int32_t pos, void* out, int32_t n);
    /// Appends up to n items from pos to dest; the number of items appended.
    int32_t GetItem(int32_t pos, TListBuffer& dest, int32_t n);

    /// Sorts the items with compare (not stable) unless the buffer is marked sorted already.
    void sort(CompareFunc compare);
    /// Sorts with compare, then finds key (compared first) by binary search: its index, or -1.
    int32_t Search(void* key, CompareFunc compare);

private:
    int32_t AllocMem(int32_t n);

    char* buffer;
    int32_t bufferSize;
    int32_t itemSize;
    int32_t maxNum;
    int32_t num;
    int32_t addNum;
    uint8_t sorted;
};
