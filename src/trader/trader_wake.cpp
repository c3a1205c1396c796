// The table of the traders' wake-ups. Look-ups come from every AddTask, so the table is split
// into shards by the trader's address, each with its own lock.
#include "trader/trader_wake.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/zqx_interlocked.h"
#include "platform/zqx_wait.h"

namespace zqx {
namespace {

constexpr size_t kShards = 64;

struct Shard {
    std::mutex lock;
    std::unordered_map<const CRavuZaduve*, CTraderWake*> wakes;
};

// Never destroyed: a trader may be destroyed by a static object's destructor at exit.
Shard* Shards() {
    static Shard* shards = new Shard[kShards];
    return shards;
}

Shard& ShardOf(const CRavuZaduve* trader) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(trader);
    // Traders are large objects: the low bits say little.
    return Shards()[(at >> 6 ^ at >> 14) % kShards];
}

}  // namespace

CTraderWake* CTraderWake::Make() {
    return new (std::nothrow) CTraderWake;
}

bool CTraderWake::Arm() {
    if (event.load()) return true;
    ZQX_HANDLE made = ZqxCreateEvent();
    if (!made) return false;
    ZQX_HANDLE none = nullptr;
    if (!event.compare_exchange_strong(none, made)) ZqxCloseEvent(made);
    return true;
}

CTraderWake::~CTraderWake() {
    if (ZQX_HANDLE e = event.load()) ZqxCloseEvent(e);
}

void CTraderWake::Release() {
    if (refs.fetch_sub(1) == 1) delete this;
}

int CTraderWake::Sleep(int32_t sock, const volatile int32_t* stop, uint32_t ms, bool tasks) {
    // Marked as asleep before the last look: a stop or task that comes after the look sees the
    // mark and sets the event (both sides order their store before their load).
    asleep.store(1);
    int result;
    if ((tasks && marked.load() != 0) || ZqxInterlockedRead(stop) != 0) {
        result = ZQX_WAIT_EVENT;
    } else {
        result = ZqxWaitSocketOrEvent(sock, event.load(), ms);
    }
    asleep.store(0);
    return result;
}

void MakeTraderWake(const CRavuZaduve* trader) {
    CTraderWake* wake = CTraderWake::Make();
    if (!wake) return;
    Shard& shard = ShardOf(trader);
    std::lock_guard<std::mutex> hold(shard.lock);
    try {
        CTraderWake*& slot = shard.wakes[trader];
        if (slot) slot->Release();
        slot = wake;
    } catch (const std::bad_alloc&) {
        wake->Release();
    }
}

void DropTraderWake(const CRavuZaduve* trader) {
    Shard& shard = ShardOf(trader);
    CTraderWake* wake = nullptr;
    {
        std::lock_guard<std::mutex> hold(shard.lock);
        auto found = shard.wakes.find(trader);
        if (found == shard.wakes.end()) return;
        wake = found->second;
        shard.wakes.erase(found);
    }
    wake->Release();
}

CTraderWake* FindTraderWake(const CRavuZaduve* trader) {
    Shard& shard = ShardOf(trader);
    std::lock_guard<std::mutex> hold(shard.lock);
    auto found = shard.wakes.find(trader);
    return found == shard.wakes.end() ? nullptr : found->second;
}

CTraderWake* HoldTraderWake(const CRavuZaduve* trader) {
    Shard& shard = ShardOf(trader);
    std::lock_guard<std::mutex> hold(shard.lock);
    auto found = shard.wakes.find(trader);
    if (found == shard.wakes.end()) return nullptr;
    found->second->Hold();
    return found->second;
}

}  // namespace zqx
