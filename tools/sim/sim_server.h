// The test trade server: a TCP server on 127.0.0.1 that speaks the trade connection from the
// server side (opening block, acknowledgement, frames) and answers the login request 6011.
// Tests run it in-process; zqx-sim runs it as a program. PROTOCOL.md describes the bytes it
// sends and the answer bodies.
//
// For tests it can be told to misbehave (SimFault), to split its frames over several sends and
// to answer slowly; it records what every connection sent. Requests after the login go to a
// handler (SetRequestHandler), and anyone may send to a connection at any time (Outlet and
// the Send... members): answers, notices, control codes, raw bytes. All members are safe to
// call from any thread while the server runs.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim_key.h"
#include "sim_request.h"

namespace zqxsim {

// Fields 5 to 19 of an accepted login answer, carried to the client as they are.
struct SimLoginAnswer {
    SimLoginAnswer();  // the defaults listed in PROTOCOL.md
    std::string& Field(int n) { return fields[static_cast<size_t>(n - 5)]; }
    const std::string& Field(int n) const { return fields[static_cast<size_t>(n - 5)]; }

    std::array<std::string, 15> fields;
};

// One line on what a connection did (accepted, logged in, refused, closed), for an operator.
using SimEventListener = std::function<void(const std::string& event)>;

struct SimAccount {
    std::string password;
    SimLoginAnswer answer;
};

// What a connection does differently from a well-behaved server. Every close is the server
// closing its socket at that point, with nothing more sent; every reset is the same close with
// SO_LINGER 0, so the client's next receive or send fails with a connection reset.
enum class SimFault : int32_t {
    kNone = 0,
    kCloseOnAccept,           // right after accept
    kCloseAfterOpening,       // after the 133-byte opening block
    kCloseAfterAck,           // after the acknowledgement
    kCloseAfterLogin,         // after the login request, unanswered
    kSilentAck,               // no acknowledgement; the connection stays open
    kWrongAck,                // "ZQTX"
    kLongAck,                 // "ZQTS" and one byte more
    kCompressedAck,           // "ZQTS" as a zlib stream (Z = 1): valid
    kUndecodableAck,          // Z = 1 and a body that does not inflate
    kUndecodableLoginAnswer,  // the login answer with Z = 1 and a body that does not inflate
    kSlowLoginAnswer,         // the login answer only after SetSlowAnswerDelay's delay
    kResetOnAccept,           // the resets at the steps of the closes above
    kResetAfterOpening,
    kResetAfterAck,
    kResetAfterLogin,
};

// The opening block as the server read it.
struct SimOpening {
    bool complete = false;   // all 133 bytes arrived
    std::string magic;       // its first 5 bytes (fewer when the block was cut short)
    bool decrypted = false;  // the RSA part gave an 80-byte key block
    std::string passphrase;  // the 15 characters
    std::string broker;      // the broker field up to its first NUL
};

struct SimConnection {
    int index = 0;                                     // accept order, from 0
    std::chrono::steady_clock::time_point acceptedAt;  // orders connections of several servers
    SimFault fault = SimFault::kNone;
    SimOpening opening;
    bool ackSent = false;
    std::vector<std::string> lines;  // every decoded non-empty frame, in order
    int emptyFrames = 0;             // keep-alives
    bool undecodable = false;        // a frame that did not decode ended the connection
    bool closed = false;             // the server's side is closed
};

class CSimServer {
public:
    // key NULL: a fresh pair is generated (check PublicKeyDer() for failure). Servers that
    // share a key can all be the client's login servers at once.
    explicit CSimServer(std::shared_ptr<CSimKey> key = nullptr);
    ~CSimServer();  // Stop()
    CSimServer(const CSimServer&) = delete;
    CSimServer& operator=(const CSimServer&) = delete;

    // Listens on 127.0.0.1:port (0: any free port) and serves; the port, or 0 on failure
    // (no key, port taken, already running).
    uint16_t Start(uint16_t port = 0);
    // Closes the listener and every connection and joins the threads. The record stays.
    void Stop();
    uint16_t Port() const;

    std::shared_ptr<CSimKey> Key() const;
    // The public key, DER PKCS #1 RSAPublicKey (140 bytes); empty when generation failed.
    std::vector<unsigned char> PublicKeyDer() const;
    bool WritePublicKey(const std::string& path) const;

    // Accounts: a login is accepted when the account exists and the password matches.
    void SetAccount(const std::string& account, const SimAccount& data);
    void RemoveAccount(const std::string& account);
    // The refusal of every other login: "A|6011|n|N|<errorNo>|<reason>|" (reason in GBK).
    void SetRefusal(int32_t errorNo, const std::string& reason);

    // Applies fault to the next `connections` accepted connections (-1: to all until changed);
    // later connections behave.
    void SetFault(SimFault fault, int connections = -1);
    void SetSlowAnswerDelay(uint32_t ms);
    // Every frame the server sends goes out in pieces of chunk bytes with pauseMs between them
    // (chunk 0: one send per frame).
    void SetSplitSends(uint32_t chunk, uint32_t pauseMs);

    // Called on the connection's thread (the accept thread for an accept), without the
    // server's lock held; empty: nothing is told.
    void SetEventListener(SimEventListener listener);

    // The record.
    int ConnectionCount() const;
    std::vector<SimConnection> Connections() const;
    // Decoded lines of all connections in arrival order.
    std::vector<std::string> ReceivedLines() const;
    void ClearRecord();
    // Wait up to ms for the record to reach a state; true when it did.
    bool WaitForConnections(int count, uint32_t ms) const;
    bool WaitForLines(size_t count, uint32_t ms) const;
    bool WaitForClosed(int index, uint32_t ms) const;

    // Transport. connection is the accept index (SimConnection::index, SimRequest::connection).
    // Each request line after an accepted login goes to handler on the connection's session
    // thread, after it was recorded; an empty handler: requests are only recorded.
    void SetRequestHandler(SimRequestHandler handler);
    // Sends at any time, from any thread; its Send is SendLines.
    SimOutlet& Outlet();
    // One message (each line NUL-terminated) as one frame; false when the connection is gone,
    // unknown, or has no key yet.
    bool SendLines(int connection, const std::vector<std::string>& lines);
    // Several messages, one frame each, handed to the socket in ONE send call.
    bool SendMessages(int connection, const std::vector<std::vector<std::string>>& messages);
    // Bytes as they are (illegal frames, frames cut short).
    bool SendRaw(int connection, const std::string& bytes);
    // The empty frame 00 00 00.
    bool SendKeepAlive(int connection);
    // The server ends the connection: the client reads end of stream at once, the session
    // closes its socket within a few milliseconds. false when it was not open.
    bool DropConnection(int connection);
    // The server resets the connection: the session closes its socket with SO_LINGER 0 within
    // a few milliseconds, and the client's receive fails with a connection reset. false when
    // it was not open.
    bool ResetConnection(int connection);
    // The newest connection still open, or -1.
    int LatestConnection() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace zqxsim
