// The table of the traders' book state. Look-ups come many times per notice from the thread
// that handles it, so each thread remembers its last answer; a generation that every removal
// moves on keeps that memory from outliving the trader it was for.
#include "book/book_state.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>

#include "book/book_index.h"
#include "book/orders_ini_view.h"

namespace zqx {
namespace {

struct StateTable {
    std::mutex lock;
    std::unordered_map<const CRavuZaduve*, BookState> states;
    std::atomic<uint32_t> generation{0};
};

// Never destroyed: a trader may be destroyed by a static object's destructor at exit.
StateTable& Table() {
    static StateTable* table = new StateTable();
    return *table;
}

// Plain values only: no destructor runs for them at thread exit.
thread_local const CRavuZaduve* lastTrader = nullptr;
thread_local BookState* lastState = nullptr;
thread_local uint32_t lastGeneration = 0;

}  // namespace

BookState* FindBookState(const CRavuZaduve* trader, bool make) {
    StateTable& table = Table();
    const uint32_t generation = table.generation.load(std::memory_order_acquire);
    if (trader == lastTrader && generation == lastGeneration && lastState != nullptr) {
        return lastState;
    }
    std::lock_guard<std::mutex> hold(table.lock);
    BookState* state = nullptr;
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

void DropBookState(const CRavuZaduve* trader) {
    StateTable& table = Table();
    BookState state;
    {
        std::lock_guard<std::mutex> hold(table.lock);
        auto found = table.states.find(trader);
        if (found == table.states.end()) return;
        state = found->second;
        table.states.erase(found);
        table.generation.fetch_add(1, std::memory_order_release);
    }
    if (lastTrader == trader) lastState = nullptr;
    delete state.index;
    delete state.ordersIni;
}

}  // namespace zqx
