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
#include "ZqxTypes.h"
#include "sim_server.h"

namespace zqxsim {

// The sending side of one connection. Every send, the session's own and those of other threads
// through the outlet, happens under sendLock, so frames never interleave; the session closes
// the socket under it too, so no send reaches a reused handle.
struct SimLink {
    std::mutex sendLock;
    ZQX_SOCKET sock = ZQX_INVALID_SOCKET;
    // The connection key; written once under sendLock before keyReady is set.
    ZqxDesKey ks = {};
    bool keyReady = false;
    std::atomic<bool> open{true};      // the session still holds the socket
    std::atomic<bool> dropped{false};  // DropConnection: the session ends at its next look
    std::atomic<bool> reset{false};    // ResetConnection: and its close resets the connection
};

// Sends through the connections of the server it belongs to.
class CSimOutlet : public SimOutlet {
public:
    explicit CSimOutlet(CSimServer::Impl& s) : state(s) {}
    bool Send(int connection, const std::vector<std::string>& lines) override;

private:
    CSimServer::Impl& state;
};

struct CSimServer::Impl {
    Impl() : outlet(*this) {}

    std::shared_ptr<CSimKey> key;
    CSimOutlet outlet;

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
    SimRequestHandler handler;
    SimEventListener events;

    // Sessions running, by accept index.
    std::map<int, std::shared_ptr<SimLink>> links;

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
    std::shared_ptr<SimLink> FindLink(int index) const {
        std::lock_guard<std::mutex> guard(mutex);
        auto found = links.find(index);
        return found == links.end() ? nullptr : found->second;
    }
    // Tells the event listener, if any, outside the lock.
    void Tell(const std::string& event) {
        SimEventListener tell;
        {
            std::lock_guard<std::mutex> guard(mutex);
            tell = events;
        }
        if (tell) tell(event);
    }
    // Waits up to ms; true when the server is stopping.
    bool WaitStop(uint32_t ms) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop.load(); });
    }
};

// Serves one accepted connection until it ends or the server stops; closes the link's socket
// and takes the link out of state.links.
void RunSession(CSimServer::Impl& state, int index, std::shared_ptr<SimLink> link, SimFault fault);

// Sends n bytes on the link as the server's sends go (in pieces when SetSplitSends asks);
// false when the link is closed, dropped or the send fails. The caller holds link.sendLock.
bool SendLocked(CSimServer::Impl& state, SimLink& link, const unsigned char* data, uint32_t n);
// Each message framed with the link's key, all of them sent with one call; false when the key
// is not known yet, a message does not fit a frame, or the send fails.
bool SendMessagesOn(CSimServer::Impl& state, SimLink& link,
                    const std::vector<std::vector<std::string>>& messages);
// The lines of a message, each NUL-terminated.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace zqxsim
