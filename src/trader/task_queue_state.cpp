// The table of the traders' queue state. The task thread looks its trader up at every take, so
// each thread remembers its last answer; a generation that every removal moves on keeps that
// memory from outliving the trader it was for.
#include "trader/task_queue_state.h"

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

namespace zqx {
namespace {

struct QueueTable {
    std::mutex lock;
    std::unordered_map<const CRavuZaduve*, TaskQueueState> states;
    std::atomic<uint32_t> generation{0};
};

// Never destroyed: a trader may be destroyed by a static object's destructor at exit.
QueueTable& Table() {
    static QueueTable* table = new QueueTable();
    return *table;
}

// Plain values only: no destructor runs for them at thread exit.
thread_local const CRavuZaduve* lastTrader = nullptr;
thread_local TaskQueueState* lastState = nullptr;
thread_local uint32_t lastGeneration = 0;

}  // namespace

TaskQueueState* FindTaskQueueState(const CRavuZaduve* trader, bool make) {
    QueueTable& table = Table();
    const uint32_t generation = table.generation.load(std::memory_order_acquire);
    if (trader == lastTrader && generation == lastGeneration && lastState != nullptr)
        return lastState;
    std::lock_guard<std::mutex> hold(table.lock);
    TaskQueueState* state = nullptr;
    auto found = table.states.find(trader);
    if (found != table.states.end()) {
        state = &found->second;
    } else if (make) {
        try {
            state = &table.states[trader];
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    if (state != nullptr) {
        lastTrader = trader;
        lastState = state;
        lastGeneration = table.generation.load(std::memory_order_relaxed);
    }
    return state;
}

void DropTaskQueueState(const CRavuZaduve* trader) {
    QueueTable& table = Table();
    {
        std::lock_guard<std::mutex> hold(table.lock);
        if (table.states.erase(trader) == 0) return;
        table.generation.fetch_add(1, std::memory_order_release);
    }
    if (lastTrader == trader) lastState = nullptr;
}

}  // namespace zqx
