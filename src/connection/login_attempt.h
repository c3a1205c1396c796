// One call of TaskLogin as an object of named steps: the checks before any server, then on each
// server in turn the opening block, the acknowledgement, the login request and its answer.
#pragma once

#include <cstdint>

#include "CRavuZaduve.h"
#include "connection/frame_codec.h"
#include "foundation/trader_side.h"

class CRavuZaduve::CLoginAttempt {
public:
    // task may be NULL: an all-zero login task then stands in for it.
    CLoginAttempt(CRavuZaduve& owner, int automatic, TaskInfo* task);
    CLoginAttempt(const CLoginAttempt&) = delete;
    CLoginAttempt& operator=(const CLoginAttempt&) = delete;

    // TRT_DONE with the connected, non-blocking socket stored through sock; TRT_ERROR otherwise.
    TRT Run(ZQX_SOCKET* sock);

private:
    // How a step on one server ended.
    enum class Outcome {
        kGoOn,        // the next step follows
        kAccepted,    // logged in: the socket is handed over
        kNextServer,  // this server failed; another one may do better
        kReport,      // a failure no other server would change
        kDone,        // ended quietly (stopping)
        kRefused,     // refused: the socket is closed and the refusal already told
    };
    struct Step {
        Outcome outcome;
        int32_t code;
        const char* message;  // GBK
    };
    static Step GoOn() { return {Outcome::kGoOn, 0, nullptr}; }
    static Step NextServer(const char* message) { return {Outcome::kNextServer, 14, message}; }
    static Step Report(int32_t code, const char* message) {
        return {Outcome::kReport, code, message};
    }
    static Step Done() { return {Outcome::kDone, 0, nullptr}; }

    // The steps on the connection s to one server, in their order.
    Step OnServer(ZQX_SOCKET s);
    Step SendOpening(ZQX_SOCKET s);
    Step ReceiveAck(ZQX_SOCKET s);
    Step SendLoginRequest(ZQX_SOCKET s);
    Step ReceiveAnswer(ZQX_SOCKET s);

    // The host's texts go into the login line as they are; NULL when they all may.
    const char* UnsafeTaskText() const;
    // Logs the text on the channel with the prefix (on code 0 followed by the details noted on
    // the way, each a "2|" line of its own) and, unless automatic, tells the callback.
    void Tell(int logCode, const char* prefix, int32_t code, const char* text);
    // A failure logged under code 0 ("2|") and told; always TRT_ERROR.
    TRT Fail(int32_t code, const char* text);
    // Keeps an ASCII detail of a failed step (the address and the system's reason) for Fail.
    void NoteDetail(const char* text);
    bool Stopping() const { return trader.stopRequested != 0; }

    CRavuZaduve& trader;
    const int automatic;
    TaskInfo blank;
    TaskInfo* task;
    // The trader's side record (key, time-out, refusal); NULL refuses the login.
    zqx::TraderSide* const side;
    // The receive waits end at once on a stop request (its store sets the task event).
    const zqx::ZqxLoginWatch watch;
    // One detail per server tried, at most.
    char details[8][336] = {};
    int detailCount = 0;
};
