/*
 * Turns the command line's fault names into enumeration values and builds the request handler that
 * misbehaves on purpose. Two static tables hold the names, so lookup, listing and parsing are
 * plain scans that keep no state between calls. ParseSimRequestFault makes one SimRequestFault
 * from each CODE=ACTION text; WithRequestFaults takes the collected list and stands in front of
 * another handler, which then sees only the requests no fault matches.
 */
#include "sim_faults.h"

#include <cstddef>
#include <utility>

namespace zqxsim {
namespace {

struct Named {
    const char* name;
    SimFault fault;
};

// SimFaultNames lists the names in row order, so a new row belongs where its value stands in the
// enumeration.
const Named kFaults[] = {
    {"none", SimFault::kNone},
    {"close-on-accept", SimFault::kCloseOnAccept},
    {"close-after-opening", SimFault::kCloseAfterOpening},
    {"close-after-ack", SimFault::kCloseAfterAck},
    {"close-after-login", SimFault::kCloseAfterLogin},
    {"silent-ack", SimFault::kSilentAck},
    {"wrong-ack", SimFault::kWrongAck},
    {"long-ack", SimFault::kLongAck},
    {"compressed-ack", SimFault::kCompressedAck},
    {"undecodable-ack", SimFault::kUndecodableAck},
    {"undecodable-login-answer", SimFault::kUndecodableLoginAnswer},
    {"slow-login-answer", SimFault::kSlowLoginAnswer},
    {"reset-on-accept", SimFault::kResetOnAccept},
    {"reset-after-opening", SimFault::kResetAfterOpening},
    {"reset-after-ack", SimFault::kResetAfterAck},
    {"reset-after-login", SimFault::kResetAfterLogin},
};

const struct {
    const char* name;
    SimRequestAction action;
} kActions[] = {
    {"drop", SimRequestAction::kDrop},       {"reset", SimRequestAction::kReset},
    {"silence", SimRequestAction::kSilence}, {"garbage", SimRequestAction::kGarbage},
    {"illegal", SimRequestAction::kIllegal},
};

// A frame of 8 body bytes marked compressed whose decryption inflates to nothing: the client
// takes it for undecodable data.
const char kGarbageFrame[] = "\x08\x00\x01\x5a\xa5\x5a\xa5\x5a\xa5\x5a\xa5";
// A header announcing 65535 bytes: above what any receiver holds.
const char kIllegalHeader[] = "\xff\xff\x00";

}  // namespace

// The match is exact, upper and lower case included; *out keeps its value when no name fits.
bool SimFaultByName(const std::string& name, SimFault* out) {
    for (const Named& n : kFaults) {
        if (name == n.name) {
            *out = n.fault;
            return true;
        }
    }
    return false;
}

std::vector<std::string> SimFaultNames() {
    std::vector<std::string> names;
    for (const Named& n : kFaults)
        names.push_back(n.name);
    return names;
}

// The message goes into *why before any check, so it is filled even on success and means something
// only after false. *out is written only on success.
bool ParseSimRequestFault(const std::string& text, SimRequestFault* out, std::string* why) {
    const size_t eq = text.find('=');
    const std::string code = text.substr(0, eq);
    const std::string action = eq == std::string::npos ? "" : text.substr(eq + 1);
    *why =
        "--on-request takes CODE=ACTION (CODE a request code or \"any\"; ACTION drop, reset, "
        "silence, garbage or illegal), not \"" +
        text + "\"";
    if (eq == std::string::npos || code.empty()) return false;
    SimRequestFault fault;
    if (code != "any") {
        // At most five digits keep std::stoi from overflowing: "00042" becomes 42, while "-1" and
        // "123456" are refused.
        if (code.size() > 5 || code.find_first_not_of("0123456789") != std::string::npos)
            return false;
        fault.code = std::stoi(code);
        // A stored 0 means any request, so "0" must not slip through as a code.
        if (fault.code == 0) return false;
    }
    for (const auto& a : kActions) {
        if (action == a.name) {
            fault.action = a.action;
            *out = fault;
            return true;
        }
    }
    return false;
}

// The returned handler owns the list and inner but only points to server, which must outlive it.
SimRequestHandler WithRequestFaults(CSimServer& server, std::vector<SimRequestFault> faults,
                                    SimRequestHandler inner) {
    CSimServer* s = &server;
    return [s, faults = std::move(faults), inner = std::move(inner)](const SimRequest& request,
                                                                     SimOutlet& out) {
        // Two passes let a code's own fault win wherever it stands: with any=drop before
        // 42=silence, request 42 gets silence and request 7 is dropped. Within a pass the first
        // match wins.
        const SimRequestFault* chosen = nullptr;
        for (const SimRequestFault& f : faults)
            if (f.code == request.code && !chosen) chosen = &f;
        for (const SimRequestFault& f : faults)
            if (f.code == 0 && !chosen) chosen = &f;
        if (!chosen) {
            if (inner) inner(request, out);
            return;
        }
        switch (chosen->action) {
            case SimRequestAction::kDrop:
                s->DropConnection(request.connection);
                break;
            case SimRequestAction::kReset:
                s->ResetConnection(request.connection);
                break;
            // The connection stays open and inner is not called, so the request has no effect
            // behind the server either.
            case SimRequestAction::kSilence:
                break;
            case SimRequestAction::kGarbage:
                // The explicit length keeps the zero byte inside the frame and leaves out the
                // literal's terminating NUL.
                s->SendRaw(request.connection,
                           std::string(kGarbageFrame, sizeof(kGarbageFrame) - 1));
                break;
            case SimRequestAction::kIllegal:
                s->SendRaw(request.connection,
                           std::string(kIllegalHeader, sizeof(kIllegalHeader) - 1));
                break;
        }
    };
}

}  // namespace zqxsim
