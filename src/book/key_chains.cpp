// Key chains over a list; see key_chains.h.
#include "book/key_chains.h"

#include <new>

namespace zqx {

namespace {

// Must be a power of two, because Find wraps with a mask; Grow only doubles it.
constexpr size_t kFirstSlots = 64;

}  // namespace

uint32_t KeyChains::Hash(const RecordKey& key) const {
    // FNV-1a over the parts, with a separator so ("ab", "c") and ("a", "bc") differ.
    uint32_t h = 2166136261u;
    for (int p = 0; p < parts; ++p) {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(key.text[p]);
        for (size_t i = 0; i < key.length[p]; ++i)
            h = (h ^ s[i]) * 16777619u;
        h = (h ^ 0xffu) * 16777619u;
    }
    return h;
}

// The slot of key's group, or the free slot where it would go.
size_t KeyChains::Find(const char* items, size_t itemSize, const RecordKey& key,
                       uint32_t hash) const {
    // The table must not be empty here. The probe ends because Append keeps at least half of the
    // slots free.
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots[i];
        if (s.head < 0) return i;
        // The stored hash rules out most other groups cheaply; the keys are still compared, as
        // different keys can share a hash.
        if (s.hash == hash &&
            SameKey(keyOf(items + static_cast<size_t>(s.head) * itemSize), key, parts))
            return i;
    }
}

// Only the slots move. They hold list indexes, so the chains in next stay valid, and the stored
// hashes save hashing each key again.
void KeyChains::Grow(const char* items, size_t itemSize) {
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{0, -1, -1});
    for (const Slot& s : old) {
        if (s.head < 0) continue;
        const RecordKey key = keyOf(items + static_cast<size_t>(s.head) * itemSize);
        slots[Find(items, itemSize, key, s.hash)] = s;
    }
}

bool KeyChains::Build(const char* items, int32_t count, size_t itemSize) {
    Clear();
    try {
        // Room beyond the list, so the next appends do not copy it all again.
        const size_t n = static_cast<size_t>(count > 0 ? count : 0);
        next.reserve(n + n / 4 + 64);
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!Append(items, i, itemSize)) {
            Clear();
            return false;
        }
    }
    return true;
}

bool KeyChains::Append(const char* items, int32_t at, size_t itemSize) {
    try {
        // With 64 slots, 32 groups fit; at the next append 33 * 2 = 66 exceeds 64 and the table
        // doubles. The first append creates the table the same way.
        if ((groups + 1) * 2 > slots.size()) Grow(items, itemSize);
        next.resize(static_cast<size_t>(at) + 1, -1);
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    const RecordKey key = keyOf(items + static_cast<size_t>(at) * itemSize);
    const uint32_t hash = Hash(key);
    Slot& s = slots[Find(items, itemSize, key, hash)];
    if (s.head < 0) {
        s = Slot{hash, at, at};
        ++groups;
    } else {
        // Linking at the tail keeps each chain in list order: records 0, 3 and 7 of one key give
        // head 0, then 3, then 7, then -1.
        next[static_cast<size_t>(s.tail)] = at;
        s.tail = at;
    }
    next[static_cast<size_t>(at)] = -1;
    return true;
}

int32_t KeyChains::First(const char* items, size_t itemSize, const RecordKey& key) const {
    // Without slots the mask in Find would wrap around and index an empty table.
    if (slots.empty()) return -1;
    // A free slot has head -1, which serves as the answer for an unknown key.
    return slots[Find(items, itemSize, key, Hash(key))].head;
}

void KeyChains::Clear() {
    // Swapping with an empty vector releases the memory, which clear would keep.
    std::vector<Slot>().swap(slots);
    std::vector<int32_t>().swap(next);
    groups = 0;
}

size_t KeyChains::MemoryBytes() const {
    return slots.capacity() * sizeof(Slot) + next.capacity() * sizeof(int32_t);
}

}  // namespace zqx
