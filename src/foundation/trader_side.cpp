// The table of the traders' side records. Look-ups come many times per notice and per send from
// the thread that handles it, so each thread remembers its last answer; a generation that every
// removal moves on keeps that memory from outliving the trader it was for.
#include "foundation/trader_side.h"

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

namespace zqx {
namespace {

struct SideTable {
    std::mutex lock;
    // Records never move while they are in the table (node-based map).
    std::unordered_map<const CRavuZaduve*, TraderSide> sides;
    std::atomic<uint32_t> generation{0};
};

// Never destroyed: a trader may be destroyed by a static object's destructor at exit.
SideTable& Table() {
    static SideTable* table = new SideTable();
    return *table;
}

// Plain values only: no destructor runs for them at thread exit.
thread_local const CRavuZaduve* lastTrader = nullptr;
thread_local TraderSide* lastSide = nullptr;
thread_local uint32_t lastGeneration = 0;

// Takes the trader's record out of the table (the caller destroys it outside the lock).
std::unordered_map<const CRavuZaduve*, TraderSide>::node_type Remove(SideTable& table,
                                                                     const CRavuZaduve* trader) {
    auto node = table.sides.extract(trader);
    if (!node.empty()) table.generation.fetch_add(1, std::memory_order_release);
    return node;
}

}  // namespace

TraderSide* MakeTraderSide(const CRavuZaduve* trader) {
    SideTable& table = Table();
    std::unordered_map<const CRavuZaduve*, TraderSide>::node_type stale;
    TraderSide* side = nullptr;
    {
        std::lock_guard<std::mutex> hold(table.lock);
        stale = Remove(table, trader);
        try {
            side = &table.sides.try_emplace(trader).first->second;
        } catch (const std::bad_alloc&) {
            side = nullptr;
        }
    }
    if (lastTrader == trader) lastSide = nullptr;
    return side;
}

TraderSide* FindTraderSide(const CRavuZaduve* trader) {
    SideTable& table = Table();
    const uint32_t generation = table.generation.load(std::memory_order_acquire);
    if (trader == lastTrader && generation == lastGeneration && lastSide != nullptr) {
        return lastSide;
    }
    std::lock_guard<std::mutex> hold(table.lock);
    auto found = table.sides.find(trader);
    if (found == table.sides.end()) return nullptr;
    lastTrader = trader;
    lastSide = &found->second;
    lastGeneration = table.generation.load(std::memory_order_relaxed);
    return lastSide;
}

void DropTraderSide(const CRavuZaduve* trader) {
    SideTable& table = Table();
    std::unordered_map<const CRavuZaduve*, TraderSide>::node_type gone;
    {
        std::lock_guard<std::mutex> hold(table.lock);
        gone = Remove(table, trader);
    }
    if (lastTrader == trader) lastSide = nullptr;
}

}  // namespace zqx
