// TListBuffer: one heap block of fixed-size items, grown by a fixed step, tail kept zero.
//
// A removal at the front moves no items: the list's start (buffer) moves on inside the block,
// so a queue taken from its head costs the same whatever its length. The block therefore starts
// with a hidden prefix, and the four bytes just before buffer always hold buffer's distance from
// the block's true start, which every reallocation and free goes through. The space freed at
// the front is zero. It is given back (the items move to the block's start) when the end has no
// room for an addition and it is at least as large as the items, and at once when the list is
// emptied, cleared or given a new item size. bufferSize counts the bytes from buffer to the
// block's end, so what is written at GetPtr() up to GetBufferSize() lies inside the block.
#include "TListBuffer.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/zqx_memory.h"

namespace {

// Byte offset or length of `items` items; every caller has checked that it lies inside the
// block (or the caller's own area), so the 64-bit product cannot overflow.
inline size_t Bytes(int32_t items, int32_t itemSize) {
    return static_cast<size_t>(items) * static_cast<size_t>(itemSize);
}

inline int32_t Min32(int32_t a, int32_t b) {
    return a < b ? a : b;
}

// The hidden prefix in front of the items: a multiple of every alignment the heap gives, so the
// items keep the alignment they would have at the block's start.
constexpr int32_t kPrefix = 16;
constexpr size_t kDistanceBytes = sizeof(uint32_t);

// buffer's distance from its block's start (kPrefix plus the space freed at the front).
inline uint32_t Distance(const char* buffer) {
    uint32_t d;
    std::memcpy(&d, buffer - kDistanceBytes, sizeof d);
    return d;
}

inline void SetDistance(char* buffer, uint32_t d) {
    std::memcpy(buffer - kDistanceBytes, &d, sizeof d);
}

inline char* BlockOf(char* buffer) {
    return buffer ? buffer - Distance(buffer) : nullptr;
}

// Bytes freed at the front of the list.
inline int32_t FrontSpace(const char* buffer) {
    return buffer ? static_cast<int32_t>(Distance(buffer)) - kPrefix : 0;
}

// A source that lies in the buffer's own block would be moved or freed by the growth (and, for
// an insertion, shifted by the move) before it is read: such a source is copied aside first.
class SourceCopy {
public:
    SourceCopy(char* buffer, int32_t bufferSize, const void* src, size_t bytes) : data(src) {
        const char* p = static_cast<const char*>(src);
        // Most sources lie elsewhere: the end is checked first, the block's start read after.
        if (buffer != nullptr && p < buffer + bufferSize && p >= BlockOf(buffer)) {
            copy = static_cast<char*>(std::malloc(bytes));
            if (copy) std::memcpy(copy, src, bytes);
            data = copy;
        }
    }
    ~SourceCopy() { std::free(copy); }
    SourceCopy(const SourceCopy&) = delete;
    SourceCopy& operator=(const SourceCopy&) = delete;
    // NULL when the copy could not be made.
    const void* Data() const { return data; }

private:
    const void* data;
    char* copy = nullptr;
};

}  // namespace

TListBuffer::TListBuffer()
    : buffer(nullptr), bufferSize(0), itemSize(10), maxNum(0), num(0), addNum(10), sorted(0) {}

TListBuffer::TListBuffer(int32_t initialItems, int32_t newItemSize, int32_t newAddNum)
    : buffer(nullptr), bufferSize(0), itemSize(10), maxNum(0), num(0), addNum(10), sorted(0) {
    // A product that does not fit 32 bits is treated like a failed allocation: no block.
    const int64_t bytes = static_cast<int64_t>(initialItems) * newItemSize;
    if (bytes > 0 && bytes <= INT32_MAX) SetBufferSize(static_cast<int32_t>(bytes));
    SetItemSize(newItemSize);
    if (newAddNum > 0) addNum = newAddNum;
}

TListBuffer::~TListBuffer() {
    Free();
}

int32_t TListBuffer::SetBufferSize(int32_t bytes) {
    if (bytes <= 0 || bytes <= bufferSize) return bufferSize;
    // The front space and bufferSize together must stay within 32 bits, as they become one
    // bufferSize when the front space comes back.
    if (static_cast<int64_t>(bytes) + FrontSpace(buffer) > INT32_MAX) Compact();
    const int32_t front = FrontSpace(buffer);
    const size_t total = static_cast<size_t>(kPrefix) + static_cast<size_t>(front) + bytes;
    char* grown = static_cast<char*>(ZqxReallocBlock(BlockOf(buffer), total));
    if (grown == nullptr) return bufferSize;  // the old block is still ours, untouched
    const bool fresh = buffer == nullptr;
    buffer = grown + kPrefix + front;
    if (fresh) std::memset(grown, 0, kPrefix);
    SetDistance(buffer, static_cast<uint32_t>(kPrefix + front));
    std::memset(buffer + bufferSize, 0, static_cast<size_t>(bytes - bufferSize));
    bufferSize = bytes;
    maxNum = bufferSize / itemSize;
    return bufferSize;
}

void TListBuffer::Compact() {
    const int32_t front = FrontSpace(buffer);
    if (front == 0) return;
    char* block = BlockOf(buffer);
    const size_t live = Bytes(num, itemSize);
    std::memmove(block + kPrefix, buffer, live);
    // Zero from the items' new end to their old end. The front space is zero already but for the
    // distance just before buffer: a drain that empties a long list zeroes four bytes here.
    char* from = block + kPrefix + live;
    if (from < buffer - kDistanceBytes) from = buffer - kDistanceBytes;
    std::memset(from, 0, static_cast<size_t>(buffer + live - from));
    buffer = block + kPrefix;
    SetDistance(buffer, kPrefix);
    bufferSize += front;
    maxNum = bufferSize / itemSize;
}

void TListBuffer::SetItemSize(int32_t newItemSize) {
    if (newItemSize <= 0) return;
    num = 0;
    Compact();
    if (buffer != nullptr) std::memset(buffer, 0, static_cast<size_t>(bufferSize));
    itemSize = newItemSize;
    maxNum = bufferSize / itemSize;
    num = 0;
}

void TListBuffer::SetAddNum(int32_t newAddNum) {
    if (newAddNum > 0) addNum = newAddNum;
}

void TListBuffer::Free() {
    std::free(BlockOf(buffer));
    buffer = nullptr;
    bufferSize = 0;
    maxNum = 0;
    num = 0;
    sorted = 0;
}

void TListBuffer::FreeUpperSize(int limit) {
    // The block's size, the space freed at the front included.
    if (static_cast<int64_t>(bufferSize) + FrontSpace(buffer) > limit) Free();
}

int32_t TListBuffer::AllocMem(int32_t n) {
    // Strictly less: an addition that needs no growth always leaves one free item, which keeps
    // a zero byte after the content of a character buffer.
    if (static_cast<int64_t>(num) + n < maxNum) return maxNum;
    return MakeRoom(n);  // apart: the common case above stays a bare check
}

int32_t TListBuffer::MakeRoom(int32_t n) {
    // No room at the end. Front space at least as large as the items comes back: moving them
    // costs no more than the removals that freed it.
    const int64_t live = static_cast<int64_t>(num) * itemSize;
    int64_t front = FrontSpace(buffer);
    if (front > 0 && front >= live) {
        Compact();
        front = 0;
        if (static_cast<int64_t>(num) + n < maxNum) return maxNum;
    }
    const int64_t items = static_cast<int64_t>(num) + (n > addNum ? n : addNum);
    // Smaller front space stays; the end gets the room the front lacks besides the step, so that
    // a list taken from at its head while it is added to (a queue at a steady depth) next finds
    // its end full only once the front space has grown as large as the items.
    const int64_t bytes = items * itemSize + 10 + (front > 0 ? live - front : 0);
    // A block beyond 32 bits cannot be described by bufferSize: fail as a reallocation would.
    if (bytes <= INT32_MAX) SetBufferSize(static_cast<int32_t>(bytes));
    // Without the growth, n items may still just fit. Records may take the last free item; a
    // character buffer may not, as its content would lose the zero byte after it.
    if (static_cast<int64_t>(num) + n >= maxNum && itemSize == 1) return maxNum - 1;
    return maxNum;
}

int32_t TListBuffer::AddItem(const void* src, int32_t n) {
    if (n <= 0 || src == nullptr) return num;
    SourceCopy source(buffer, bufferSize, src, Bytes(n, itemSize));
    if (source.Data() == nullptr) return num;
    if (AllocMem(n) < static_cast<int64_t>(num) + n) return num;
    std::memcpy(buffer + Bytes(num, itemSize), source.Data(), Bytes(n, itemSize));
    num += n;
    sorted = 0;
    return num;
}

int32_t TListBuffer::AddString(const char* text) {
    if (text == nullptr) return 0;
    // Character operations: with larger items they would read past the text.
    if (itemSize != 1) return num;
    const size_t len = std::strlen(text);
    if (len > static_cast<size_t>(INT32_MAX)) return num;
    return AddItem(text, static_cast<int32_t>(len));
}

int32_t TListBuffer::AddInt(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return AddString(text);
}

int32_t TListBuffer::AddInt(int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return AddString(text);
}

void TListBuffer::Add(int32_t n) {
    if (n <= 0) return;
    if (AllocMem(n) >= static_cast<int64_t>(num) + n) num += n;
}

int32_t TListBuffer::AddList(TListBuffer* other) {
    if (other == nullptr || other->num <= 0 || other->buffer == nullptr) return num;
    const int32_t n = other->num;
    if (AllocMem(n) < static_cast<int64_t>(num) + n) return num;
    // Read other->buffer only now: when other is this buffer, AllocMem may have moved it.
    char* dst = buffer + Bytes(num, itemSize);
    const char* src = other->buffer;
    if (other->itemSize == itemSize) {
        std::memcpy(dst, src, Bytes(n, itemSize));
    } else {
        // Destination tails are already zero, so a longer item ends in zeros.
        const size_t part = static_cast<size_t>(Min32(itemSize, other->itemSize));
        for (int32_t i = 0; i < n; ++i) {
            std::memcpy(dst, src, part);
            dst += itemSize;
            src += other->itemSize;
        }
    }
    num += n;
    sorted = 0;
    return num;
}

int32_t TListBuffer::SetList(TListBuffer* other) {
    // A buffer is already a copy of itself; clearing first would lose its items.
    if (other == this) return num;
    Clear();
    return AddList(other);
}

int32_t TListBuffer::Insert(int32_t pos, void* src, int32_t n) {
    if (pos < 0 || n <= 0 || src == nullptr) return num;
    if (pos > num) pos = num;
    SourceCopy source(buffer, bufferSize, src, Bytes(n, itemSize));
    if (source.Data() == nullptr) return num;
    if (AllocMem(n) < static_cast<int64_t>(num) + n) return num;
    char* at = buffer + Bytes(pos, itemSize);
    std::memmove(at + Bytes(n, itemSize), at, Bytes(num - pos, itemSize));
    std::memcpy(at, source.Data(), Bytes(n, itemSize));
    num += n;
    sorted = 0;
    return num;
}

int32_t TListBuffer::InsertString(int32_t pos, const char* text) {
    if (text == nullptr) return 0;
    if (itemSize != 1) return num;
    const size_t len = std::strlen(text);
    if (len > static_cast<size_t>(INT32_MAX)) return num;
    return Insert(pos, const_cast<char*>(text), static_cast<int32_t>(len));
}

int32_t TListBuffer::Modify(int32_t pos, void* src) {
    if (src == nullptr || pos < 0 || pos >= num) return num;
    std::memcpy(buffer + Bytes(pos, itemSize), src, static_cast<size_t>(itemSize));
    sorted = 0;
    return num;
}

int32_t TListBuffer::Delete(int32_t pos, int32_t n) {
    // A block filled exactly (num == maxNum) may be deleted from; only an empty buffer or a
    // position past the end leaves nothing to do.
    if (num == 0 || pos < 0 || pos >= num || n < 0) return num;
    if (n > num - pos) n = num - pos;
    if (n == 0) return num;
    if (pos == 0) {
        // From the front: the start moves on over the zeroed items, nothing else moves.
        const size_t gone = Bytes(n, itemSize);
        const uint32_t distance = Distance(buffer) + static_cast<uint32_t>(gone);
        // The old distance goes too: the front space stays zero but for the new one.
        std::memset(buffer - kDistanceBytes, 0, kDistanceBytes + gone);
        buffer += gone;
        SetDistance(buffer, distance);
        bufferSize -= static_cast<int32_t>(gone);
        maxNum = bufferSize / itemSize;
        num -= n;
        if (num == 0) Compact();  // an empty list starts at its block's start again
        return num;
    }
    char* at = buffer + Bytes(pos, itemSize);
    std::memmove(at, at + Bytes(n, itemSize), Bytes(num - pos - n, itemSize));
    num -= n;
    std::memset(buffer + Bytes(num, itemSize), 0, Bytes(n, itemSize));
    return num;
}

int32_t TListBuffer::DeleteToEnd(int32_t pos) {
    if (pos < 0 || pos >= num) return num;
    return Delete(pos, num - pos);
}

void TListBuffer::Clear() {
    if (buffer != nullptr) std::memset(buffer, 0, Bytes(num, itemSize));
    num = 0;
    sorted = 0;
    Compact();
}

void TListBuffer::Init() {
    Clear();
}

void* TListBuffer::GetItem(int32_t pos, void* out, int32_t n) const {
    if (pos < 0 || n <= 0 || out == nullptr) return nullptr;
    std::memset(out, 0, Bytes(n, itemSize));
    const int32_t k = Min32(num - pos, n);
    if (k > 0 && buffer != nullptr) {
        std::memcpy(out, buffer + Bytes(pos, itemSize), Bytes(k, itemSize));
    }
    return out;
}

void* TListBuffer::top(void* out) {
    return GetItem(num - 1, out, 1);
}

int32_t TListBuffer::GetItemAndReturnNum(int32_t pos, void* out, int32_t n) {
    if (GetItem(pos, out, n) == nullptr) {
        // A position before the start still clears the items asked for.
        if (out != nullptr && n > 0) std::memset(out, 0, Bytes(n, itemSize));
        return 0;
    }
    return Min32(num - pos, n);
}

int32_t TListBuffer::GetItem(int32_t pos, TListBuffer& dest, int32_t n) {
    if (pos < 0 || n <= 0) return 0;
    const int32_t k = Min32(num - pos, n);
    if (k > 0 && buffer != nullptr) dest.AddItem(buffer + Bytes(pos, itemSize), k);
    // Far past the end the negative byte count would not fit 32 bits: saturate it.
    const int64_t taken = static_cast<int64_t>(k) * itemSize;
    return taken < INT32_MIN ? INT32_MIN : static_cast<int32_t>(taken);
}

void TListBuffer::sort(CompareFunc compare) {
    if (num == 0 || sorted != 0 || compare == nullptr) return;
    std::qsort(buffer, static_cast<size_t>(num), static_cast<size_t>(itemSize), compare);
    sorted = 1;
}

int32_t TListBuffer::Search(void* key, CompareFunc compare) {
    if (compare == nullptr) return -1;
    sort(compare);
    int32_t lo = 0;
    int32_t hi = num - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int c = compare(key, buffer + Bytes(mid, itemSize));
        if (c == 0) return mid;
        if (c < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return -1;
}
