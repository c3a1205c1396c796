// The server's shared state: configuration, the record and the run flags, behind one mutex.
// The accept thread and every session thread work on it; the test thread reads it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "ZqxPlatform.h"
#include "sim_server.h"

namespace zqxsim {

struct CSimServer::Impl {
    std::shared_ptr<CSimKey> key;

    mutable std::mutex mutex;
    // Signalled on every change of the record and on stop.
    mutable std::condition_variable changed;

    // Configuration.
    std::map<std::string, SimAccount> accounts;
    int32_t refusalNo = 1;
    std::string refusalReason;
    SimFault fault = SimFault::kNone;
    int faultConnections = -1;
    uint32_t slowAnswerMs = 2000;
    uint32_t splitChunk = 0;
    uint32_t splitPauseMs = 0;

    // The record. connections[i] is the connection of accept index recordBase + i; ClearRecord
    // moves the base so sessions still running update nothing.
    std::vector<SimConnection> connections;
    std::vector<std::string> lines;
    int recordBase = 0;
    int accepted = 0;

    // Running.
    std::mutex runMutex;  // Start and Stop
    std::atomic<bool> stop{false};
    bool running = false;
    ZQX_SOCKET listener = ZQX_INVALID_SOCKET;
    uint16_t port = 0;
    std::thread acceptThread;
    // The accept thread's session threads; it joins those that ended, Stop the rest.
    struct Session {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Session> sessions;

    // Applies change to the record of connection index (nothing when it was cleared).
    template <class F>
    void Update(int index, F change) {
        std::lock_guard<std::mutex> guard(mutex);
        if (index >= recordBase && index - recordBase < static_cast<int>(connections.size()))
            change(connections[static_cast<size_t>(index - recordBase)]);
        changed.notify_all();
    }
    void RecordLine(int index, const std::string& line) {
        std::lock_guard<std::mutex> guard(mutex);
        if (index >= recordBase && index - recordBase < static_cast<int>(connections.size())) {
            connections[static_cast<size_t>(index - recordBase)].lines.push_back(line);
            lines.push_back(line);
        }
        changed.notify_all();
    }
    // Waits up to ms; true when the server is stopping.
    bool WaitStop(uint32_t ms) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop.load(); });
    }
};

// Serves one accepted connection until it ends or the server stops; closes sock.
void RunSession(CSimServer::Impl& state, int index, ZQX_SOCKET sock, SimFault fault);

}  // namespace zqxsim
