// The trading simulator behind the test trade server, for programs that run both in-process.
#pragma once

#include <string>
#include <utility>

#include "sim_market.h"
#include "sim_server.h"

namespace zqxsim {

// The account logs in with the password; a changed trading password is the one the next login
// must give, as with the real server; requests go to handler, or to the market's own Handle
// when handler is empty. The market must outlive the server's use of it.
inline void SimServeMarket(CSimServer& server, CSimMarket& market, const std::string& account,
                           const std::string& password, SimRequestHandler handler = nullptr) {
    SimAccount login;
    login.password = password;
    server.SetAccount(account, login);
    market.SetPasswordListener([&server](const std::string& a, const std::string& p) {
        SimAccount changed;
        changed.password = p;
        server.SetAccount(a, changed);
    });
    server.SetRequestHandler(handler ? std::move(handler) : market.Handler());
}

}  // namespace zqxsim
