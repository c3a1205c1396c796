// Scripted answers for tests: requests of a code are answered with fixed messages, "{no}" in a
// line standing for the request's number. Install with
//     server.SetRequestHandler(script.Handler());
// The script may be changed while the server runs; handlers copied from it share its state.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim_request.h"

namespace zqxsim {

class SimScript {
public:
    using Message = std::vector<std::string>;

    SimScript() : state(std::make_shared<State>()) {}

    // Each request with this code gets these messages, in order, one frame each. An empty list
    // leaves the requests of the code unanswered (only recorded).
    void On(int code, std::vector<Message> messages) {
        std::lock_guard<std::mutex> guard(state->mutex);
        state->answers[code] = std::move(messages);
    }

    // The requests handed to the handler so far, in order.
    std::vector<SimRequest> Requests() const {
        std::lock_guard<std::mutex> guard(state->mutex);
        return state->requests;
    }
    // Waits up to ms until count requests were handled; true when they were.
    bool WaitForRequests(size_t count, uint32_t ms) const {
        std::unique_lock<std::mutex> lock(state->mutex);
        return state->changed.wait_for(lock, std::chrono::milliseconds(ms),
                                       [&] { return state->requests.size() >= count; });
    }

    SimRequestHandler Handler() const {
        std::shared_ptr<State> s = state;
        return [s](const SimRequest& request, SimOutlet& out) {
            std::vector<Message> messages;
            {
                std::lock_guard<std::mutex> guard(s->mutex);
                s->requests.push_back(request);
                s->changed.notify_all();
                auto found = s->answers.find(request.code);
                if (found != s->answers.end()) messages = found->second;
            }
            for (Message& lines : messages) {
                for (std::string& line : lines)
                    line = Substitute(line, std::to_string(request.requestNo));
                out.Send(request.connection, lines);
            }
        };
    }

    // line with every "{no}" replaced by number.
    static std::string Substitute(const std::string& line, const std::string& number) {
        static const std::string kMark = "{no}";
        std::string out;
        size_t from = 0;
        for (size_t at; (at = line.find(kMark, from)) != std::string::npos;
             from = at + kMark.size())
            out += line.substr(from, at - from) + number;
        return out + line.substr(from);
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::map<int, std::vector<Message>> answers;
        std::vector<SimRequest> requests;
    };
    std::shared_ptr<State> state;
};

}  // namespace zqxsim
