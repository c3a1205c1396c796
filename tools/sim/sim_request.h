// What the test trade server hands to a request handler, and how a handler answers: the seam
// between the transport (CSimServer) and whatever plays the broker behind it (scripted answers
// in tests, the trading simulator in the demo).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zqxsim {

// One request line a logged-in connection sent (every decoded line except the login).
struct SimRequest {
    int connection = 0;               // accept index
    std::string line;                 // as received
    std::vector<std::string> fields;  // split at '|': field n (from 1) at fields[n - 1]
    int code = 0;                     // field 4
    int requestNo = 0;                // field 3
};

// Sends messages to connections, from any thread.
class SimOutlet {
public:
    virtual ~SimOutlet() = default;
    // One message (each line NUL-terminated, in order) as one frame; false when the connection
    // is gone or unknown.
    virtual bool Send(int connection, const std::vector<std::string>& lines) = 0;
};

// Called on the connection's session thread for each request; what it sends goes out in order.
using SimRequestHandler = std::function<void(const SimRequest& request, SimOutlet& out)>;

}  // namespace zqxsim
