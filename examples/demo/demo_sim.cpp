/*
 * Serves one account from a simulated market on a local port while a thread steps the prices until
 * Stop().
 */
#include "demo_sim.h"

#include <chrono>

#include "sim_market_server.h"

DemoSim::~DemoSim() {
    Stop();
}

uint16_t DemoSim::Start(const std::string& account, const std::string& password, uint32_t stepMs) {
    zqxsim::SimMarketConfig config = zqxsim::SimDefaultMarketConfig();
    config.accounts.push_back(zqxsim::SimDefaultAccount(account, password));
    market.reset(new zqxsim::CSimMarket(config));
    zqxsim::SimServeMarket(server, *market, account, password);
    uint16_t port = server.Start(0);
    if (port == 0) return 0;
    stepper = std::thread([this, stepMs] {
        while (!stopping.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
            if (!stopping.load()) market->Step(server.Outlet());
        }
    });
    return port;
}

void DemoSim::Stop() {
    stopping.store(true);
    // The thread uses both the market and the server's outlet, so it is joined before the handler
    // is removed and the server stops.
    if (stepper.joinable()) stepper.join();
    server.SetRequestHandler(nullptr);
    server.Stop();
}
