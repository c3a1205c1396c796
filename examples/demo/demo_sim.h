// The embedded trading simulator: the test trade server on 127.0.0.1 with the simulator's
// engine behind it, and a thread that moves the prices every stepMs milliseconds.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim_market.h"
#include "sim_server.h"

class DemoSim {
public:
    ~DemoSim();  // Stop()
    // The port, or 0 when the server could not start.
    uint16_t Start(const std::string& account, const std::string& password, uint32_t stepMs);
    void Stop();
    std::vector<unsigned char> PublicKey() const { return server.PublicKeyDer(); }

private:
    zqxsim::CSimServer server;
    std::unique_ptr<zqxsim::CSimMarket> market;
    std::thread stepper;
    std::atomic<bool> stopping{false};
};
