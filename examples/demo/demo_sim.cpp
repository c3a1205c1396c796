#include "demo_sim.h"

#include <chrono>

DemoSim::~DemoSim() {
    Stop();
}

uint16_t DemoSim::Start(const std::string& account, const std::string& password, uint32_t stepMs) {
    zqxsim::SimMarketConfig config = zqxsim::SimDefaultMarketConfig();
    config.accounts.push_back(zqxsim::SimDefaultAccount(account, password));
    market.reset(new zqxsim::CSimMarket(config));
    zqxsim::SimAccount login;
    login.password = password;
    server.SetAccount(account, login);
    // A changed trading password is the next login's password too.
    market->SetPasswordListener([this](const std::string& a, const std::string& p) {
        zqxsim::SimAccount changed;
        changed.password = p;
        server.SetAccount(a, changed);
    });
    server.SetRequestHandler(market->Handler());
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
    if (stepper.joinable()) stepper.join();
    server.SetRequestHandler(nullptr);
    server.Stop();
}
