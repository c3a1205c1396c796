// The demo's script: what a terminal does with one account, one progress line per step.
#pragma once

#include <string>
#include <vector>

#include "demo_host.h"
#include "demo_options.h"
#include "sample_adapter.h"

class DemoSession {
public:
    // server: the trade server's HOST:PORT.
    DemoSession(const DemoOptions& options, const std::string& server, SampleAdapter& trader,
                DemoHost& host);
    // Logs in, loads the book, trades, and prints the book; 0, or 1 after the first failure
    // (its reason on stderr).
    int Run();

private:
    void Progress(const std::string& text);
    void Detail(const std::string& text);
    bool Fail(const std::string& why);

    bool PreparePending();
    bool Login();
    bool HandOutPending();
    bool CheckLimit(int lots, bool expectLimited);
    bool ScriptedOrders();
    bool SetStops();
    bool RandomSession();
    bool RefreshAccount();

    // Queues an insert (price 0: a market order) and waits for its answer; the OrderID, or
    // empty when the server refused it (refusal is then set).
    bool Insert(const char* exchange, const char* instrument, char direction, char offset, int lots,
                double price, std::string* orderID, std::string* refusal = nullptr);
    // After an insert whose answer the connection lost: the book that the automatic re-login
    // loads (the loads-th and one more) tells whether the order reached the server. The new
    // order there of that instrument, side and volume, not among before, is this one.
    bool FindAfterRelogin(const char* instrument, char direction, char offset, int lots,
                          const std::vector<CZqxOrder>& before, int loads, std::string* orderID);
    // Waits until the book's order is in a final state (traded or cancelled) or in `states`.
    bool WaitOrder(const std::string& orderID, const char* states, CZqxOrder* out);
    // late (when given) is set instead of failing when the order was final before the cancel.
    bool Cancel(const std::string& orderID, bool* late = nullptr);
    // The current price and tick of a contract.
    bool Price(const char* exchange, const char* instrument, double* price, double* tick);

    const DemoOptions& options;
    const std::string server;
    SampleAdapter& trader;
    DemoHost& host;
    int step = 0;
    int nextId = 100;
};
