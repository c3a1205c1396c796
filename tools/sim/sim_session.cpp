// One connection from the server side: the opening block, the acknowledgement, then frames in
// and answers out. The frames are the client's own codec run the other way round (frames are
// the same in both directions); only the RSA private-key side is the server's.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "connection/frame_codec.h"
#include "connection/zlib_stream.h"
#include "platform/zqx_socket.h"
#include "sim_login.h"
#include "sim_state.h"

namespace zqxsim {
namespace {

using Bytes = std::vector<unsigned char>;

// How often a blocked read looks at the stop flag.
constexpr uint32_t kPollMs = 20;
constexpr char kOpeningMagic[] = "ZQTR1";
constexpr uint32_t kMagicSize = sizeof(kOpeningMagic) - 1;
constexpr uint32_t kCipherSize = zqx::kOpeningBlockSize - kMagicSize;

Bytes Text(const char* s) {
    return Bytes(s, s + std::strlen(s));
}

class CSession {
public:
    CSession(CSimServer::Impl& s, int i, std::shared_ptr<SimLink> l, SimFault f)
        : state(s), index(i), link(std::move(l)), sock(link->sock), fault(f) {
        std::memset(&ks, 0, sizeof(ks));
    }

    void Run();

private:
    // Bytes read (up to n), 0 when the peer closed, -1 on error or stop.
    int ReadSome(unsigned char* buffer, uint32_t n);
    // Reads until n bytes are in buffer; *have counts them. false on close, error or stop.
    bool ReadExact(unsigned char* buffer, uint32_t n, uint32_t* have);
    bool SendBytes(const unsigned char* data, uint32_t n);
    bool SendLines(const Bytes& message);
    // Frames the body with Z = 1 into frame; its size, or 0 when it did not frame or the codec
    // compressed it.
    uint32_t FrameWithZlibFlag(const Bytes& body);
    // A frame whose Z flag says zlib whatever the body is: the body is framed as it is.
    bool SendWithZlibFlag(const Bytes& body);
    bool SendAck();
    bool ReadOpening();
    // false: the connection ends.
    bool Handle(const std::string& line);
    bool AnswerLogin(const std::vector<std::string>& fields);
    // Hands a request of the logged-in connection to the handler, if there is one.
    void Dispatch(const std::string& line, const std::vector<std::string>& fields);
    void Close();
    // The close with SO_LINGER 0: the client sees a connection reset.
    void Reset();
    // "connection N: ", the head of every event this session tells.
    std::string Name() const { return "connection " + std::to_string(index) + ": "; }

    CSimServer::Impl& state;
    const int index;
    const std::shared_ptr<SimLink> link;
    ZQX_SOCKET sock;
    const SimFault fault;
    bool loggedIn = false;
    ZqxDesKey ks;
    zqx::CFrameReader reader;
    unsigned char frame[zqx::kFrameMax];
    unsigned char work[zqx::kFrameMax];
    char text[zqx::kTaskTextSize];
};

int CSession::ReadSome(unsigned char* buffer, uint32_t n) {
    for (;;) {
        if (state.stop || link->dropped) return -1;
        const int ready = ZqxWaitReadable(sock, kPollMs);
        if (ready < 0) return -1;
        if (ready == 0) continue;
        return ZqxRecv(sock, buffer, static_cast<int>(n));
    }
}

bool CSession::ReadExact(unsigned char* buffer, uint32_t n, uint32_t* have) {
    while (*have < n) {
        const int got = ReadSome(buffer + *have, n - *have);
        if (got <= 0) return false;
        *have += static_cast<uint32_t>(got);
    }
    return true;
}

bool CSession::SendBytes(const unsigned char* data, uint32_t n) {
    std::lock_guard<std::mutex> guard(link->sendLock);
    return SendLocked(state, *link, data, n);
}

bool CSession::SendLines(const Bytes& message) {
    const uint32_t size =
        zqx::EncodeFrame(&ks, work, frame, message.data(), static_cast<uint32_t>(message.size()));
    return size > 0 && SendBytes(frame, size);
}

uint32_t CSession::FrameWithZlibFlag(const Bytes& body) {
    const uint32_t size =
        zqx::EncodeFrame(&ks, work, frame, body.data(), static_cast<uint32_t>(body.size()));
    if (size == 0 || frame[2] != 0) return 0;
    frame[2] = 1;
    return size;
}

bool CSession::SendWithZlibFlag(const Bytes& body) {
    // The bodies used here are too short to shrink, so the codec left them as they are.
    const uint32_t size = FrameWithZlibFlag(body);
    return size > 0 && SendBytes(frame, size);
}

bool CSession::SendAck() {
    switch (fault) {
        case SimFault::kWrongAck:
            return SendLines(Text("ZQTX"));
        case SimFault::kLongAck:
            return SendLines(Text("ZQTS!"));
        case SimFault::kCompressedAck: {
            unsigned char stream[64];
            uint32_t n = 0;
            const Bytes ack = Text("ZQTS");
            if (!zqx::CompressMessage(stream, sizeof(stream), ack.data(), 4, &n)) return false;
            return SendWithZlibFlag(Bytes(stream, stream + n));
        }
        case SimFault::kUndecodableAck:
            return SendWithZlibFlag(Text("ZQTS"));
        default:
            return SendLines(Text("ZQTS"));
    }
}

bool CSession::ReadOpening() {
    unsigned char block[zqx::kOpeningBlockSize];
    uint32_t have = 0;
    SimOpening opening;
    opening.complete = ReadExact(block, zqx::kOpeningBlockSize, &have);
    opening.magic.assign(reinterpret_cast<const char*>(block),
                         have < kMagicSize ? have : kMagicSize);
    if (opening.complete && opening.magic == kOpeningMagic) {
        unsigned char plain[zqx::kKeyBlockSize + 128];
        const int n = state.key->Decrypt(block + kMagicSize, kCipherSize, plain, sizeof(plain));
        if (n == static_cast<int>(zqx::kKeyBlockSize)) {
            opening.decrypted = true;
            const char* chars = reinterpret_cast<const char*>(plain);
            opening.passphrase.assign(chars, zqx::kPassphraseLength);
            const char* broker = chars + zqx::kPassphraseLength + 1;
            opening.broker.assign(broker, strnlen(broker, zqx::kBrokerFieldSize));
        }
    }
    state.Update(index, [&](SimConnection& c) { c.opening = opening; });
    if (!opening.complete)
        state.Tell(Name() + "the opening block was cut short");
    else if (!opening.decrypted)
        state.Tell(Name() + "the opening block does not decrypt with this server's key");
    // The key exactly as the client derives it from the same 15 characters.
    if (!opening.decrypted || !zqx::SetConnectionKey(opening.passphrase.c_str(), &ks)) return false;
    std::lock_guard<std::mutex> guard(link->sendLock);
    link->ks = ks;
    link->keyReady = true;
    return true;
}

bool CSession::AnswerLogin(const std::vector<std::string>& fields) {
    if (fault == SimFault::kCloseAfterLogin || fault == SimFault::kResetAfterLogin) return false;
    if (fault == SimFault::kSlowLoginAnswer) {
        uint32_t delay;
        {
            std::lock_guard<std::mutex> guard(state.mutex);
            delay = state.slowAnswerMs;
        }
        if (state.WaitStop(delay)) return false;
    }
    const std::string& requestNo = fields[2];
    const std::string account = fields.size() > 6 ? fields[6] : "";
    const std::string password = fields.size() > 7 ? fields[7] : "";
    std::string answer;
    bool found;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        auto known = state.accounts.find(account);
        found = known != state.accounts.end();
        loggedIn = found && known->second.password == password;
        if (loggedIn)
            answer = AcceptedLoginAnswer(requestNo, known->second.answer);
        else
            answer = RefusedLoginAnswer(requestNo, state.refusalNo, state.refusalReason);
    }
    state.Tell(Name() + "login of account " + account +
               (loggedIn ? " accepted"
                : found  ? " refused: wrong password"
                         : " refused: unknown account"));
    const Bytes message(answer.begin(), answer.end());
    if (fault != SimFault::kUndecodableLoginAnswer) return SendLines(message);
    // The answer's zlib stream with its checksum broken: Z = 1 and a body that does not
    // inflate.
    unsigned char stream[zqx::kFrameMax];
    uint32_t n = 0;
    if (!zqx::CompressMessage(stream, sizeof(stream), message.data(),
                              static_cast<uint32_t>(message.size()), &n))
        return false;
    stream[n - 1] ^= 0xFF;
    if (const uint32_t size = FrameWithZlibFlag(Bytes(stream, stream + n)))
        return SendBytes(frame, size);
    // A stream that shrank once more; a body that is no zlib stream at all does as well.
    return SendWithZlibFlag(Text("no zlib stream"));
}

bool CSession::Handle(const std::string& line) {
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() >= 4 && fields[0] == "R" && fields[3] == "6011") return AnswerLogin(fields);
    if (loggedIn) Dispatch(line, fields);
    return true;
}

void CSession::Dispatch(const std::string& line, const std::vector<std::string>& fields) {
    SimRequestHandler handler;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        handler = state.handler;
    }
    if (!handler) return;
    SimRequest request;
    request.connection = index;
    request.line = line;
    request.fields = fields;
    request.requestNo = fields.size() >= 3 ? std::atoi(fields[2].c_str()) : 0;
    request.code = fields.size() >= 4 ? std::atoi(fields[3].c_str()) : 0;
    handler(request, state.outlet);
}

void CSession::Reset() {
    link->reset = true;
    Close();
}

void CSession::Close() {
    {
        std::lock_guard<std::mutex> guard(link->sendLock);
        if (link->reset) ZqxResetOnClose(sock);
        link->open = false;
        ZqxCloseSocket(sock);
        link->sock = ZQX_INVALID_SOCKET;
        sock = ZQX_INVALID_SOCKET;
    }
    state.Update(index, [](SimConnection& c) { c.closed = true; });
    state.Tell(Name() + "closed");
}

void CSession::Run() {
    if (fault == SimFault::kResetOnAccept) return Reset();
    if (fault == SimFault::kCloseOnAccept || !ReadOpening() ||
        fault == SimFault::kCloseAfterOpening)
        return Close();
    if (fault == SimFault::kResetAfterOpening) return Reset();
    if (fault == SimFault::kSilentAck) {
        // Holds the connection until the client gives up.
        unsigned char sink[256];
        while (ReadSome(sink, sizeof(sink)) > 0) {
        }
        return Close();
    }
    if (!SendAck()) return Close();
    state.Update(index, [](SimConnection& c) { c.ackSent = true; });
    if (fault == SimFault::kCloseAfterAck) return Close();
    if (fault == SimFault::kResetAfterAck) return Reset();

    for (;;) {
        const zqx::ZqxFrameStep step = reader.Next(&ks, text);
        if (step == zqx::ZQX_FRAME_MESSAGE) {
            if (text[0] == '\0') {
                state.Update(index, [](SimConnection& c) { ++c.emptyFrames; });
                continue;
            }
            const std::string line(text);
            state.RecordLine(index, line);
            if (!Handle(line)) {
                if (fault == SimFault::kResetAfterLogin) link->reset = true;
                break;
            }
            continue;
        }
        if (step != zqx::ZQX_FRAME_WAIT || reader.Room() == 0) {
            state.Update(index, [](SimConnection& c) { c.undecodable = true; });
            break;
        }
        const int got = ReadSome(reader.Space(), reader.Room());
        if (got <= 0) break;
        reader.Received(static_cast<uint32_t>(got));
    }
    Close();
}

}  // namespace

void RunSession(CSimServer::Impl& state, int index, std::shared_ptr<SimLink> link, SimFault fault) {
    // The session's buffers are large; keep them off the thread's stack.
    std::unique_ptr<CSession> session(new CSession(state, index, link, fault));
    session->Run();
    std::lock_guard<std::mutex> guard(state.mutex);
    state.links.erase(index);
}

bool SendLocked(CSimServer::Impl& state, SimLink& link, const unsigned char* data, uint32_t n) {
    if (!link.open || link.dropped) return false;
    uint32_t chunk;
    uint32_t pauseMs;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        chunk = state.splitChunk;
        pauseMs = state.splitPauseMs;
    }
    uint32_t sent = 0;
    while (sent < n) {
        uint32_t piece = n - sent;
        if (chunk > 0 && piece > chunk) piece = chunk;
        const int r = ZqxSend(link.sock, data + sent, static_cast<int>(piece));
        if (r <= 0) return false;
        sent += static_cast<uint32_t>(r);
        if (chunk > 0 && sent < n && pauseMs > 0 && state.WaitStop(pauseMs)) return false;
    }
    return true;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string message;
    for (const std::string& line : lines) {
        message += line;
        message += '\0';
    }
    return message;
}

bool SendMessagesOn(CSimServer::Impl& state, SimLink& link,
                    const std::vector<std::vector<std::string>>& messages) {
    std::lock_guard<std::mutex> guard(link.sendLock);
    if (!link.keyReady) return false;
    Bytes out;
    unsigned char work[zqx::kFrameMax];
    unsigned char frame[zqx::kFrameMax];
    for (const std::vector<std::string>& lines : messages) {
        const std::string message = JoinLines(lines);
        const uint32_t size = zqx::EncodeFrame(
            &link.ks, work, frame, reinterpret_cast<const unsigned char*>(message.data()),
            static_cast<uint32_t>(message.size()));
        // An empty message is the empty frame; a message that fits no frame is refused.
        if (size == 0) return false;
        out.insert(out.end(), frame, frame + size);
    }
    return SendLocked(state, link, out.data(), static_cast<uint32_t>(out.size()));
}

}  // namespace zqxsim
