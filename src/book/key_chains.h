// Groups of list positions that share a key, for look-ups by key without a walk of the list.
// Each group keeps its positions in ascending order, so its head is the first record with the
// key and a walk along the group visits the records in list order. Keys are read from the
// records themselves (nothing is copied), so the chains hold only positions; they follow a
// list that grows at its end and are rebuilt when records move or leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zqx {

// Up to two text parts, each compared as bytes of the given length.
struct RecordKey {
    const char* text[2];
    size_t length[2];
};

// The key part of a fixed field: its text up to the NUL, never past the field.
template <size_t N>
void KeyField(RecordKey* key, int part, const char (&field)[N]) {
    key->text[part] = field;
    key->length[part] = strnlen(field, N - 1);
}

// The key part of a NUL-terminated text of any length.
inline void KeyText(RecordKey* key, int part, const char* text) {
    key->text[part] = text;
    key->length[part] = text != nullptr ? std::strlen(text) : 0;
}

// The first parts of a and b hold the same bytes.
inline bool SameKey(const RecordKey& a, const RecordKey& b, int parts) {
    for (int p = 0; p < parts; ++p) {
        if (a.length[p] != b.length[p]) return false;
        if (std::memcmp(a.text[p], b.text[p], a.length[p]) != 0) return false;
    }
    return true;
}

class KeyChains {
public:
    // The key of one record (item bytes), always the same parts.
    typedef RecordKey (*KeyOf)(const void* record);

    KeyChains(KeyOf keyOf, int parts) : keyOf(keyOf), parts(parts) {}

    // Positions 0 to count - 1 of items (records of itemSize bytes). false when memory runs out;
    // the chains are empty then.
    bool Build(const char* items, int32_t count, size_t itemSize);
    // Adds position at, which lies past every position held. false when memory runs out.
    bool Append(const char* items, int32_t at, size_t itemSize);
    // The first position with key, or -1.
    int32_t First(const char* items, size_t itemSize, const RecordKey& key) const;
    // The next position with the same key, or -1.
    int32_t Next(int32_t at) const { return next[static_cast<size_t>(at)]; }
    void Clear();
    size_t MemoryBytes() const;

private:
    struct Slot {
        uint32_t hash;
        int32_t head;  // -1: free
        int32_t tail;
    };
    uint32_t Hash(const RecordKey& key) const;
    size_t Find(const char* items, size_t itemSize, const RecordKey& key, uint32_t hash) const;
    void Grow(const char* items, size_t itemSize);  // throws when memory runs out

    KeyOf keyOf;
    int parts;
    std::vector<Slot> slots;  // a power of two, at most half full
    std::vector<int32_t> next;
    size_t groups = 0;
};

}  // namespace zqx
