/*
 * Turns the adapter's callbacks into records that the demo's steps can wait for. Results, problems
 * and counters share one mutex, and the callbacks that raise the change counter also wake the
 * waiters through one condition variable. A problem is only stored, for the session to copy out
 * later. Results are kept and searched by request id, so a wait that starts after its answer has
 * arrived still finds it.
 */
#include "demo_host.h"

#include <chrono>

#include "demo_tables.h"

void DemoHost::OnResult(SampleTopic topic, const CZqxError& error, const void* data, int id,
                        int last) {
    if (!last) return;  // records of list answers are in the book already
    DemoResult r{topic, id, error.ErrorCode, GbkToUtf8(error.ErrorMsg), std::string(), 0};
    // What data points to depends on the topic, so each cast stays behind its topic test. After an
    // error orderID stays empty and lots stays 0.
    if (data != nullptr && error.ErrorCode == 0) {
        if (topic == SampleTopic::kInsert || topic == SampleTopic::kCancel)
            r.orderID = static_cast<const SampleOrderAnswer*>(data)->OrderID;
        if (topic == SampleTopic::kMaxVolume) r.lots = *static_cast<const int32_t*>(data);
    }
    std::lock_guard<std::mutex> lock(mutex);
    results.push_back(r);
    ++changes;
    changed.notify_all();
}

void DemoHost::OnConnection(bool) {
    std::lock_guard<std::mutex> lock(mutex);
    ++changes;
    changed.notify_all();
}

void DemoHost::OnBookLoaded() {
    std::lock_guard<std::mutex> lock(mutex);
    ++booksLoaded;
    ++changes;
    changed.notify_all();
}

// Called with the trader's queryLock held: only note the change, never wait here.
void DemoHost::OnBookChanged(SampleBookPart) {
    std::lock_guard<std::mutex> lock(mutex);
    ++changes;
    changed.notify_all();
}

void DemoHost::OnProblem(const CZqxError& error) {
    std::lock_guard<std::mutex> lock(mutex);
    problems.push_back(error.ErrorMsg[0] ? GbkToUtf8(error.ErrorMsg) : "out of memory");
}

bool DemoHost::WaitResult(int id, uint32_t ms, DemoResult* out) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        for (const DemoResult& r : results) {
            if (r.id == id) {
                *out = r;
                return true;
            }
        }
        return false;
    });
}

bool DemoHost::WaitBookLoaded(int count, uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex);
    // The count runs from the start of the host, so a load that finished before this call
    // satisfies it too.
    return changed.wait_for(lock, std::chrono::milliseconds(ms),
                            [&] { return booksLoaded >= count; });
}

int DemoHost::BooksLoaded() {
    std::lock_guard<std::mutex> lock(mutex);
    return booksLoaded;
}

bool DemoHost::WaitUntil(const std::function<bool()>& check, uint32_t ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Noted before check runs: a change that arrives while check is looking makes the two
            // counts differ, and the wait below returns at once instead of sleeping through it.
            seen = changes;
        }
        // The mutex is free here because OnBookChanged takes it with queryLock held; a check that
        // took queryLock under the mutex would lock in the opposite order and could deadlock.
        if (check()) return true;
        std::unique_lock<std::mutex> lock(mutex);
        // At the deadline one last look decides the answer.
        if (!changed.wait_until(lock, deadline, [&] { return changes != seen; })) return check();
    }
}

std::vector<std::string> DemoHost::Problems() {
    std::lock_guard<std::mutex> lock(mutex);
    return problems;
}
