// The test trade server's scripted faults by name, as zqx-sim's command line gives them: the
// faults of the handshake (SimFault) and what a request after the login gets instead of its
// answer (a dropped or reset connection, silence, a frame that does not decode, an illegal
// frame header). Tests use the same names and the same handler.
#pragma once

#include <string>
#include <vector>

#include "sim_request.h"
#include "sim_server.h"

namespace zqxsim {

// "close-on-accept", "reset-after-ack", ...; false for an unknown name.
bool SimFaultByName(const std::string& name, SimFault* out);
// Every name, in the order of the enumeration (kNone's "none" first), for the usage text.
std::vector<std::string> SimFaultNames();

enum class SimRequestAction { kDrop, kReset, kSilence, kGarbage, kIllegal };

// One "CODE=ACTION": requests with the code (0 for any) get the action.
struct SimRequestFault {
    int code = 0;
    SimRequestAction action = SimRequestAction::kSilence;
};

// Reads "CODE=ACTION" (CODE a number from 1 to 99999 or "any"; ACTION drop, reset, silence,
// garbage or illegal); false with why for anything else.
bool ParseSimRequestFault(const std::string& text, SimRequestFault* out, std::string* why);

// A handler that plays the first fault whose code matches a request (a fault for one code
// before one for any) and hands every other request to inner (may be empty).
SimRequestHandler WithRequestFaults(CSimServer& server, std::vector<SimRequestFault> faults,
                                    SimRequestHandler inner);

}  // namespace zqxsim
