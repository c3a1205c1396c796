// A trader with the sample adapter and its own task thread, logged in over loopback to the test
// trade server with the trading simulator behind it. The simulator's prices move only when the
// test calls Step, so a session is the same every run for the same seed and requests.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RavuZaduve.h"
#include "sample_adapter.h"
#include "sim_market.h"
#include "sim_server.h"

// Records the task outcomes and wakes waiters on every book change.
class DiffHost : public SampleHost {
public:
    void OnResult(SampleTopic topic, const CZqxError& error, const void* data, int id,
                  int last) override;
    void OnConnection(bool up) override;
    void OnBookLoaded() override;
    void OnBookChanged(SampleBookPart part) override;
    void OnProblem(const CZqxError& error) override;

    struct Result {
        int32_t code = -1;
        std::string orderID;  // accepted inserts
    };
    bool WaitResult(int id, uint32_t ms, Result* out);
    bool WaitBookLoaded(uint32_t ms);
    // Waits until check() holds, looking again after every book change (and every few
    // milliseconds); check runs without the host's lock.
    bool WaitUntil(const std::function<bool()>& check, uint32_t ms);
    int Problems();
    // How often the connection came up (every accepted login) and was lost, and how often the
    // book finished loading.
    int ConnectionsUp();
    int ConnectionsLost();
    int BooksLoaded();

private:
    void Changed();

    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, Result> results;
    int booksLoaded = 0;
    int connectionsUp = 0;
    int connectionsLost = 0;
    int problems = 0;
    uint64_t changes = 0;
};

class DiffSession {
public:
    static constexpr const char* kAccount = "8800777";
    static constexpr const char* kPassword = "pw777";

    // The market to run; the account is added to it here.
    explicit DiffSession(zqxsim::SimMarketConfig config);
    ~DiffSession();  // Stop()
    // Starts the server and the trader, logs in and waits for the book; false on failure.
    bool Start(const std::string& workFolder);
    void Stop();

    SampleAdapter& Trader() { return *trader; }
    DiffHost& Host() { return host; }
    zqxsim::CSimServer& Server() { return server; }
    zqxsim::CSimMarket& Market() { return *market; }
    const zqxsim::SimMarketConfig& Config() const { return config; }
    zqxsim::SimAccountSnapshot Snapshot() const;
    void Step();
    // The order notice lines the simulator sent since the last call, in order. Complete for
    // an action once Snapshot() returned after it (the engine sends under its lock).
    std::vector<std::string> TakeOrderNotices();

    // Queues an insert (price 0: a market order) and waits for its answer: the OrderID, or
    // empty when the server refused it. False when no answer came.
    bool Insert(const std::string& exchange, const std::string& instrument, char direction,
                char offset, char hedge, int32_t lots, double price, std::string* orderID);
    // Queues a cancel of the book's order; false when no answer came. Refusals are fine: the
    // order may have traded out meanwhile.
    bool Cancel(const std::string& orderID);
    // Queries positions, details, orders, trades and the account again, the way a login
    // loads the book, and waits for every answer.
    bool Reload();
    // A task of this type for the account, with a requestID of its own.
    TaskInfo NewTask(ZQX_TASKTYPE type);

private:
    // Passes every message on and keeps the order notice lines.
    class Recorder : public zqxsim::SimOutlet {
    public:
        Recorder(DiffSession& s, zqxsim::SimOutlet& o) : session(s), out(o) {}
        bool Send(int connection, const std::vector<std::string>& lines) override;

    private:
        DiffSession& session;
        zqxsim::SimOutlet& out;
    };

    bool Query(ZQX_TASKTYPE type, int command);

    zqxsim::SimMarketConfig config;
    zqxsim::CSimServer server;
    std::unique_ptr<zqxsim::CSimMarket> market;
    EBufferPool* pool = nullptr;
    CZqxOptions options;
    DiffHost host;
    std::unique_ptr<SampleAdapter> trader;
    std::thread taskThread;
    int nextId = 1000;
    std::mutex noticeMutex;
    std::vector<std::string> notices;
};
