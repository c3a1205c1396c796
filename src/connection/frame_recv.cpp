// Blocking reads of the login: the acknowledgement and the login answer, one frame each.
#include "connection/frame_codec.h"
#include "platform/zqx_interlocked.h"
#include "platform/zqx_socket.h"

namespace zqx {
namespace {

// Receives into buffer until want bytes are there, asking each time only for what is missing.
// false when a recv gives 0 or less, or when stop is seen set after a recv (*stopped then).
bool RecvUntil(ZQX_SOCKET sock, unsigned char* buffer, uint32_t* have, uint32_t want,
               const volatile int32_t* stop, bool* stopped) {
    while (*have < want) {
        const int n = ZqxRecv(sock, buffer + *have, static_cast<int>(want - *have));
        if (n <= 0) return false;
        *have += static_cast<uint32_t>(n);
        // Set by another thread: read it as the trader's other status words are read.
        if (stop && ZqxInterlockedRead(stop) != 0) {
            *stopped = true;
            return false;
        }
    }
    return true;
}

}  // namespace

int RecvFrame(ZQX_SOCKET sock, const ZqxDesKey* ks, char* text, unsigned char* work) {
    unsigned char* frame = reinterpret_cast<unsigned char*>(text);
    uint32_t have = 0;
    bool stopped = false;
    if (!RecvUntil(sock, frame, &have, kFrameHeaderSize, nullptr, &stopped)) return 0;
    const uint32_t size = FrameSize(frame);
    if (size > kFrameMax) return 0;
    if (!RecvUntil(sock, frame, &have, size, nullptr, &stopped)) return 0;
    return DecodeLoginFrame(ks, text, work);
}

ZqxAckResult RecvAck(ZQX_SOCKET sock, const ZqxDesKey* ks, const volatile int32_t* stop) {
    unsigned char frame[kFrameMax];
    uint32_t have = 0;
    bool stopped = false;
    // The length first; the flag comes with the body.
    if (!RecvUntil(sock, frame, &have, 2, stop, &stopped))
        return stopped ? ZQX_ACK_STOPPED : ZQX_ACK_RECV_FAILED;
    const uint32_t size = FrameSize(frame);
    if (size > kFrameMax) return ZQX_ACK_TOO_LARGE;
    if (!RecvUntil(sock, frame, &have, size, stop, &stopped))
        return stopped ? ZQX_ACK_STOPPED : ZQX_ACK_RECV_FAILED;
    return DecodeAck(ks, frame, have);
}

}  // namespace zqx
