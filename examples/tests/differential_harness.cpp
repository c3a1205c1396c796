/*
 * Runs a trader against a simulated market in the same process, connected over loopback, so that a
 * test can drive both ends. DiffSession queues a task under a new request ID and blocks until
 * DiffHost, which gathers the trader's callbacks under one mutex, holds the answer to that ID. On
 * the market's side, Recorder copies order notices on their way out, and Snapshot() reads the
 * account as the market holds it. Start() must have succeeded before tasks are sent or the market
 * is stepped.
 */
#include "differential_harness.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ZqxHostPool.h"
#include "market_lines.h"
#include "sim_market_server.h"

namespace {

// Every wait of the harness ends after this long: far beyond a loopback round trip.
constexpr uint32_t kWaitMs = 10000;

}  // namespace

// The caller must hold the mutex. The counter lets WaitUntil() notice a change that came while it
// was not waiting.
void DiffHost::Changed() {
    ++changes;
    changed.notify_all();
}

// Only the last record of an answer is kept, and an order ID only from an insert that succeeded.
// An answer with id 0 is not stored, but it still wakes the waiting threads.
void DiffHost::OnResult(SampleTopic topic, const CZqxError& error, const void* data, int id,
                        int last) {
    if (!last) return;
    Result r;
    r.code = error.ErrorCode;
    if (data != nullptr && error.ErrorCode == 0 && topic == SampleTopic::kInsert)
        r.orderID = static_cast<const SampleOrderAnswer*>(data)->OrderID;
    std::lock_guard<std::mutex> lock(mutex);
    if (id != 0) results[id] = r;
    Changed();
}

void DiffHost::OnConnection(bool up) {
    std::lock_guard<std::mutex> lock(mutex);
    ++(up ? connectionsUp : connectionsLost);
    Changed();
}

void DiffHost::OnBookLoaded() {
    std::lock_guard<std::mutex> lock(mutex);
    ++booksLoaded;
    Changed();
}

// Called with the trader's queryLock held: only note the change.
void DiffHost::OnBookChanged(SampleBookPart) {
    std::lock_guard<std::mutex> lock(mutex);
    Changed();
}

void DiffHost::OnProblem(const CZqxError&) {
    std::lock_guard<std::mutex> lock(mutex);
    ++problems;
    Changed();
}

int DiffHost::Problems() {
    std::lock_guard<std::mutex> lock(mutex);
    return problems;
}

int DiffHost::ConnectionsUp() {
    std::lock_guard<std::mutex> lock(mutex);
    return connectionsUp;
}

int DiffHost::ConnectionsLost() {
    std::lock_guard<std::mutex> lock(mutex);
    return connectionsLost;
}

int DiffHost::BooksLoaded() {
    std::lock_guard<std::mutex> lock(mutex);
    return booksLoaded;
}

// Results stay in the map, so an answer that came before this call is found at once. On a timeout
// *out is left as it was.
bool DiffHost::WaitResult(int id, uint32_t ms, Result* out) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        auto it = results.find(id);
        if (it == results.end()) return false;
        *out = it->second;
        return true;
    });
}

// Satisfied by the first load and from then on, so it cannot be used to wait for a later one;
// compare BooksLoaded() for that.
bool DiffHost::WaitBookLoaded(uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return booksLoaded > 0; });
}

// The check runs without the mutex, so it may call the counters' getters, which take that mutex
// themselves. Reading the change count before the check means that a change during the check ends
// the wait below at once. After the deadline the check gets one last try.
bool DiffHost::WaitUntil(const std::function<bool()>& check, uint32_t ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen = changes;
        }
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return check();
        std::unique_lock<std::mutex> lock(mutex);
        // Short polling as well: a change may land between check() and this wait.
        changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return changes != seen; });
    }
}

DiffSession::DiffSession(zqxsim::SimMarketConfig marketConfig) : config(std::move(marketConfig)) {
    std::memset(&options, 0, sizeof(options));
}

DiffSession::~DiffSession() {
    Stop();
}

bool DiffSession::Start(const std::string& workFolder) {
    market.reset(new zqxsim::CSimMarket(config));
    // Handling requests through a Recorder captures the order notices they cause; Step() does the
    // same for those caused by price moves.
    zqxsim::SimServeMarket(server, *market, kAccount, kPassword,
                           [this](const zqxsim::SimRequest& request, zqxsim::SimOutlet& out) {
                               Recorder recorder(*this, out);
                               market->Handle(request, recorder);
                           });
    const uint16_t port = server.Start(0);
    if (port == 0) return false;

    pool = ZqxCreatePool();
    if (pool == nullptr) return false;
    trader.reset(
        new SampleAdapter(ZQX_PLATFORM_HSF, kAccount, ZQX_CAP_LOCAL_CALC, pool, nullptr, &host));
    trader->SetOptions(&options);
    trader->SetBroker("diff-broker");
    trader->SetWorkingPath(workFolder.c_str());
    trader->AddTradeServer(("tcp://127.0.0.1:" + std::to_string(port)).c_str());
    const std::vector<unsigned char> key = server.PublicKeyDer();
    if (key.empty() || !trader->SetLoginServerKey(key.data(), static_cast<int>(key.size())))
        return false;
    taskThread = std::thread(&CRavuZaduve::TaskThread, trader.get());

    TaskInfo task = NewTask(ZQX_TASK_LOGIN);
    CopyText(task.params[0], sizeof(task.params[0]), kPassword);
    trader->AddTask(&task);
    DiffHost::Result r;
    // The login answer comes first and the book is loaded after it, so both are waited for; the
    // session is ready only with the book in place.
    if (!host.WaitResult(task.requestID, kWaitMs, &r) || r.code != 0) return false;
    return host.WaitBookLoaded(kWaitMs);
}

// The task thread runs on the trader and must be joined before the trader is destroyed, and the
// pool must outlive the trader that was given it. The destructor calls this again after an
// explicit Stop(), and then finds trader and pool already null.
void DiffSession::Stop() {
    if (trader) {
        trader->RequestStop();
        if (taskThread.joinable()) taskThread.join();
        trader->Close();
        trader.reset();
    }
    server.SetRequestHandler(nullptr);
    server.Stop();
    if (pool != nullptr) ZqxDestroyPool(pool);
    pool = nullptr;
}

zqxsim::SimAccountSnapshot DiffSession::Snapshot() const {
    zqxsim::SimAccountSnapshot s;
    market->Snapshot(kAccount, &s);
    return s;
}

bool DiffSession::Recorder::Send(int connection, const std::vector<std::string>& lines) {
    {
        // A notice is recorded before it is sent, so once the trader has reacted to it,
        // TakeOrderNotices() already has it. The lock ends before the send.
        std::lock_guard<std::mutex> lock(session.noticeMutex);
        for (const std::string& line : lines)
            if (line.compare(0, 4, "N|O|") == 0) session.notices.push_back(line);
    }
    return out.Send(connection, lines);
}

void DiffSession::Step() {
    Recorder recorder(*this, server.Outlet());
    market->Step(recorder);
}

std::vector<std::string> DiffSession::TakeOrderNotices() {
    std::lock_guard<std::mutex> lock(noticeMutex);
    std::vector<std::string> taken;
    // The swap empties the list, so each notice is handed out once.
    taken.swap(notices);
    return taken;
}

TaskInfo DiffSession::NewTask(ZQX_TASKTYPE type) {
    // A new ID for every task keeps a wait from picking up the stored answer to an earlier one.
    return trader->NewTask(type, ++nextId);
}

// Returns true for a refused order too: false means that no answer came in time, and an empty
// *orderID that the order was refused.
bool DiffSession::Insert(const std::string& exchange, const std::string& instrument, char direction,
                         char offset, char hedge, int32_t lots, double price,
                         std::string* orderID) {
    TaskInfo task = NewTask(ZQX_TASK_INSERT_ORDER);
    CopyText(task.params[0], sizeof(task.params[0]), exchange.c_str());
    CopyText(task.params[1], sizeof(task.params[1]), instrument.c_str());
    CopyText(task.params[2], sizeof(task.params[2]), zqxsim::SimNumber(price).c_str());
    task.values[0] = direction;
    task.values[1] = offset;
    task.values[2] = hedge;
    task.values[4] = lots;
    task.price = price;
    trader->AddTask(&task);
    DiffHost::Result r;
    if (!host.WaitResult(task.requestID, kWaitMs, &r)) return false;
    *orderID = r.code == 0 ? r.orderID : std::string();
    return true;
}

// True says only that an answer came, whatever its code. An order that is not in the trader's book
// fails without a task being sent.
bool DiffSession::Cancel(const std::string& orderID) {
    TaskInfo task = NewTask(ZQX_TASK_CANCEL_ORDER);
    if (!trader->GetOrderByOrderID(orderID.c_str(), &task.order)) return false;
    trader->AddTask(&task);
    DiffHost::Result r;
    return host.WaitResult(task.requestID, kWaitMs, &r);
}

// Unlike Insert() and Cancel(), this also requires the answer to carry code 0.
bool DiffSession::Query(ZQX_TASKTYPE type, int command) {
    TaskInfo task = NewTask(type);
    task.command = command;
    trader->AddTask(&task);
    DiffHost::Result r;
    return host.WaitResult(task.requestID, kWaitMs, &r) && r.code == 0;
}

bool DiffSession::Reload() {
    // Each query waits for its answer before the next is queued, and the first failure skips the
    // rest, which leaves the book only partly reloaded.
    return Query(ZQX_TASK_QUERY_POSITION, 0) && Query(ZQX_TASK_COMMON_REQUEST, 6106) &&
           Query(ZQX_TASK_QUERY_ORDER, 0) && Query(ZQX_TASK_QUERY_TRADE, 0) &&
           Query(ZQX_TASK_QUERY_ACCOUNT, 0);
}
