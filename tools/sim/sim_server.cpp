// Listening, accepting and the record. Each accepted connection gets a thread of its own.
#include "sim_server.h"

#include "platform/zqx_socket.h"
#include "sim_state.h"
#include "sim_texts_gbk.h"

namespace zqxsim {
namespace {

// How often the accept loop looks at the stop flag.
constexpr uint32_t kAcceptPollMs = 20;
// Room for a crowd of clients that connect at once (thousands of traders logging in together);
// the system cuts it to its own limit.
constexpr int kListenBacklog = 4096;
// A send to a client that no longer reads gives up after this, so Stop cannot hang on it.
constexpr int kSendTimeoutMs = 5000;

// Runs on the accept thread until stop is set. While the server runs only this thread touches
// sessions, and Stop turns to it after joining this thread, so the list needs no lock. The record
// and the links are read by other threads and change under mutex.
void AcceptLoop(CSimServer::Impl* s) {
    while (!s->stop) {
        const ZQX_SOCKET sock = ZqxAccept(s->listener, kAcceptPollMs);
        if (sock == ZQX_INVALID_SOCKET) continue;
        ZqxSetNoDelay(sock, 1);
        ZqxSetSocketTimeouts(sock, kSendTimeoutMs, 0);
        int index;
        SimFault fault;
        // Registered with the record, so a connection that shows in the record can be sent to.
        auto link = std::make_shared<SimLink>();
        link->sock = sock;
        {
            std::lock_guard<std::mutex> guard(s->mutex);
            // Number, record and link are made under one lock, so records stay in accept order
            // without gaps: connections[i] belongs to index recordBase + i, which WaitForClosed
            // relies on.
            index = s->accepted++;
            // A count of 2 gives the fault to the next two connections: 2 becomes 1, then 0, and
            // the fault is cleared. A negative count is never lowered, so the fault stays until
            // SetFault changes it.
            fault = s->faultConnections != 0 ? s->fault : SimFault::kNone;
            if (s->faultConnections > 0 && --s->faultConnections == 0) s->fault = SimFault::kNone;
            SimConnection record;
            record.index = index;
            record.fault = fault;
            record.acceptedAt = std::chrono::steady_clock::now();
            s->connections.push_back(record);
            s->links[index] = link;
            s->changed.notify_all();
        }
        s->Tell("connection " + std::to_string(index) + " accepted");
        // Joining a live session would block, so the thread sets this flag as its last act and the
        // sweep below joins only those that have it. The sweep runs after an accept; sessions that
        // end later wait for the next one or for Stop.
        auto done = std::make_shared<std::atomic<bool>>(false);
        s->sessions.push_back({std::thread([s, index, link, fault, done] {
                                   RunSession(*s, index, link, fault);
                                   *done = true;
                               }),
                               done});
        // A long-running server sees many connections come and go.
        for (auto it = s->sessions.begin(); it != s->sessions.end();) {
            if (*it->done) {
                it->thread.join();
                it = s->sessions.erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace

CSimServer::CSimServer(std::shared_ptr<CSimKey> key) : impl(new Impl()) {
    // Generate can fail and leave the key null; the constructor does not report it, but Start then
    // returns 0 and PublicKeyDer is empty.
    impl->key = key ? key : CSimKey::Generate();
    impl->refusalReason = kSimTextBadLogin;
}

CSimServer::~CSimServer() {
    Stop();
}

uint16_t CSimServer::Start(uint16_t port) {
    std::lock_guard<std::mutex> run(impl->runMutex);
    if (impl->running || !impl->key) return 0;
    uint16_t bound = port;
    const ZQX_SOCKET listener = ZqxListenLoopback(&bound, kListenBacklog);
    if (listener == ZQX_INVALID_SOCKET) return 0;
    impl->listener = listener;
    impl->port = bound;
    impl->stop = false;
    impl->running = true;
    impl->acceptThread = std::thread(AcceptLoop, impl.get());
    return bound;
}

// Must not be called from a request handler: that runs on a session thread, which would then wait
// for itself. A second call finds running false and returns, so the destructor may follow an
// explicit Stop.
void CSimServer::Stop() {
    std::lock_guard<std::mutex> run(impl->runMutex);
    if (!impl->running) return;
    {
        std::lock_guard<std::mutex> guard(impl->mutex);
        impl->stop = true;
        impl->changed.notify_all();
    }
    // The accept thread goes first, because it adds sessions; once it is joined the list is final.
    // The listener is closed last, as the accept loop polls it up to its end.
    impl->acceptThread.join();
    for (Impl::Session& session : impl->sessions)
        session.thread.join();
    impl->sessions.clear();
    ZqxCloseSocket(impl->listener);
    impl->listener = ZQX_INVALID_SOCKET;
    impl->running = false;
}

uint16_t CSimServer::Port() const {
    std::lock_guard<std::mutex> run(impl->runMutex);
    return impl->running ? impl->port : 0;
}

std::shared_ptr<CSimKey> CSimServer::Key() const {
    return impl->key;
}

std::vector<unsigned char> CSimServer::PublicKeyDer() const {
    return impl->key ? impl->key->PublicDer() : std::vector<unsigned char>();
}

bool CSimServer::WritePublicKey(const std::string& path) const {
    return impl->key && impl->key->WritePublicDer(path.c_str());
}

void CSimServer::SetAccount(const std::string& account, const SimAccount& data) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    impl->accounts[account] = data;
}

void CSimServer::RemoveAccount(const std::string& account) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    impl->accounts.erase(account);
}

void CSimServer::SetRefusal(int32_t errorNo, const std::string& reason) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    impl->refusalNo = errorNo;
    impl->refusalReason = reason;
}

void CSimServer::SetFault(SimFault fault, int connections) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    impl->fault = connections == 0 ? SimFault::kNone : fault;
    impl->faultConnections = connections < 0 ? -1 : connections;
}

void CSimServer::SetSlowAnswerDelay(uint32_t ms) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    impl->slowAnswerMs = ms;
}

void CSimServer::SetSplitSends(uint32_t chunk, uint32_t pauseMs) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    impl->splitChunk = chunk;
    impl->splitPauseMs = pauseMs;
}

void CSimServer::SetEventListener(SimEventListener listener) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    impl->events = std::move(listener);
}

int CSimServer::ConnectionCount() const {
    std::lock_guard<std::mutex> guard(impl->mutex);
    return static_cast<int>(impl->connections.size());
}

std::vector<SimConnection> CSimServer::Connections() const {
    std::lock_guard<std::mutex> guard(impl->mutex);
    return impl->connections;
}

std::vector<std::string> CSimServer::ReceivedLines() const {
    std::lock_guard<std::mutex> guard(impl->mutex);
    return impl->lines;
}

void CSimServer::ClearRecord() {
    std::lock_guard<std::mutex> guard(impl->mutex);
    impl->connections.clear();
    impl->lines.clear();
    // After three connections recordBase becomes 3, so connection 3 is found at position 0 of the
    // emptied record. Numbering goes on and the links stay, so clearing the record does not cut
    // off sends to older connections.
    impl->recordBase = impl->accepted;
}

bool CSimServer::WaitForConnections(int count, uint32_t ms) const {
    std::unique_lock<std::mutex> lock(impl->mutex);
    return impl->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return static_cast<int>(impl->connections.size()) >= count;
    });
}

bool CSimServer::WaitForLines(size_t count, uint32_t ms) const {
    std::unique_lock<std::mutex> lock(impl->mutex);
    return impl->changed.wait_for(lock, std::chrono::milliseconds(ms),
                                  [&] { return impl->lines.size() >= count; });
}

bool CSimServer::WaitForClosed(int index, uint32_t ms) const {
    std::unique_lock<std::mutex> lock(impl->mutex);
    return impl->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        // Worked out anew at each check, since ClearRecord may run during the wait. A connection
        // from before the last clear gives a negative i and one not yet accepted lies past the
        // end; both count as not closed.
        const int i = index - impl->recordBase;
        return i >= 0 && i < static_cast<int>(impl->connections.size()) &&
               impl->connections[static_cast<size_t>(i)].closed;
    });
}

bool CSimOutlet::Send(int connection, const std::vector<std::string>& lines) {
    const std::shared_ptr<SimLink> link = state.FindLink(connection);
    return link && SendMessagesOn(state, *link, {lines});
}

void CSimServer::SetRequestHandler(SimRequestHandler handler) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    impl->handler = std::move(handler);
}

SimOutlet& CSimServer::Outlet() {
    return impl->outlet;
}

bool CSimServer::SendLines(int connection, const std::vector<std::string>& lines) {
    return impl->outlet.Send(connection, lines);
}

bool CSimServer::SendMessages(int connection,
                              const std::vector<std::vector<std::string>>& messages) {
    const std::shared_ptr<SimLink> link = impl->FindLink(connection);
    return link && SendMessagesOn(*impl, *link, messages);
}

bool CSimServer::SendRaw(int connection, const std::string& bytes) {
    const std::shared_ptr<SimLink> link = impl->FindLink(connection);
    if (!link) return false;
    // Held for the whole send, so that these bytes do not land in the middle of another send made
    // under this lock.
    std::lock_guard<std::mutex> guard(link->sendLock);
    return SendLocked(*impl, *link, reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<uint32_t>(bytes.size()));
}

bool CSimServer::SendKeepAlive(int connection) {
    return SendRaw(connection, std::string(3, '\0'));
}

bool CSimServer::DropConnection(int connection) {
    const std::shared_ptr<SimLink> link = impl->FindLink(connection);
    if (!link) return false;
    std::lock_guard<std::mutex> guard(link->sendLock);
    if (!link->open || link->dropped) return false;
    // The end of stream goes out now; the session sees the flag and closes the socket.
    link->dropped = true;
    ZqxShutdownSend(link->sock);
    return true;
}

// Unlike DropConnection it sends no end of stream, which the client would see as an orderly close
// ahead of the reset.
bool CSimServer::ResetConnection(int connection) {
    const std::shared_ptr<SimLink> link = impl->FindLink(connection);
    if (!link) return false;
    std::lock_guard<std::mutex> guard(link->sendLock);
    if (!link->open || link->dropped) return false;
    // The session closes the socket at its next look, and the close sends the reset.
    link->reset = true;
    link->dropped = true;
    return true;
}

int CSimServer::LatestConnection() const {
    std::lock_guard<std::mutex> guard(impl->mutex);
    // The map is ordered by index, so walking it backwards meets the newest first: with 0 and 1
    // open and 2 dropped, the answer is 1.
    for (auto it = impl->links.rbegin(); it != impl->links.rend(); ++it)
        if (it->second->open && !it->second->dropped) return it->first;
    return -1;
}

}  // namespace zqxsim
