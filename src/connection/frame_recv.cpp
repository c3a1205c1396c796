// Blocking reads of the login: the acknowledgement and the login answer, one frame each. Each
// receive first waits for the socket together with the trader's task event, so a stop request
// ends the wait at once instead of after the receive time-out.
#include "connection/frame_codec.h"
#include "platform/zqx_interlocked.h"
#include "platform/zqx_socket.h"
#include "platform/zqx_wait.h"

namespace zqx {
namespace {

enum class Got { kBytes, kFailed, kStopped };

bool Stopping(const ZqxLoginWatch* watch) {
    // Set by another thread: read it as the trader's other status words are read.
    return watch && watch->stop && ZqxInterlockedRead(watch->stop) != 0;
}

// Waits until the socket can be read: kFailed when the time-out passes first or the wait fails.
Got WaitWatched(ZQX_SOCKET sock, const ZqxLoginWatch& watch) {
    const uint32_t start = ZqxGetTickCount();
    for (;;) {
        if (Stopping(&watch)) return Got::kStopped;
        // A stop sets the wake event: with one, the wait lasts as long as the time-out.
        uint32_t slice = watch.wake ? ZQX_WAIT_FOREVER : kStopLookWithoutWakeMs;
        if (watch.timeoutMs != 0) {
            const uint32_t passed = ZqxGetTickCount() - start;
            if (passed >= watch.timeoutMs) return Got::kFailed;
            if (watch.timeoutMs - passed < slice) slice = watch.timeoutMs - passed;
        }
        // Only a stop sets the event while the thread is in here; the task thread takes the
        // tasks queued meanwhile after the login.
        switch (ZqxWaitSocketOrEvent(sock, watch.wake, slice)) {
            case ZQX_WAIT_READABLE:
                return Got::kBytes;
            case ZQX_WAIT_FAILED:
                return Got::kFailed;
            default:
                break;
        }
    }
}

// Receives into buffer until want bytes are there, asking each time only for what is missing.
Got RecvUntil(ZQX_SOCKET sock, unsigned char* buffer, uint32_t* have, uint32_t want,
              const ZqxLoginWatch* watch) {
    while (*have < want) {
        if (watch) {
            const Got ready = WaitWatched(sock, *watch);
            if (ready != Got::kBytes) return ready;
        }
        const int n = ZqxRecv(sock, buffer + *have, static_cast<int>(want - *have));
        if (n <= 0) return Got::kFailed;
        *have += static_cast<uint32_t>(n);
        if (Stopping(watch)) return Got::kStopped;
    }
    return Got::kBytes;
}

}  // namespace

int WaitForBytes(ZQX_SOCKET sock, const ZqxLoginWatch* watch) {
    if (!watch) return 1;
    switch (WaitWatched(sock, *watch)) {
        case Got::kBytes:
            return 1;
        case Got::kStopped:
            return -1;
        default:
            return 0;
    }
}

int RecvFrame(ZQX_SOCKET sock, const ZqxDesKey* ks, char* text, unsigned char* work,
              const ZqxLoginWatch* watch) {
    unsigned char* frame = reinterpret_cast<unsigned char*>(text);
    uint32_t have = 0;
    Got got = RecvUntil(sock, frame, &have, kFrameHeaderSize, watch);
    if (got == Got::kBytes) {
        if (FrameSize(frame) > kFrameMax) return 0;
        got = RecvUntil(sock, frame, &have, FrameSize(frame), watch);
    }
    if (got == Got::kStopped) return -1;
    if (got == Got::kFailed) return 0;
    return DecodeLoginFrame(ks, text, work);
}

ZqxAckResult RecvAck(ZQX_SOCKET sock, const ZqxDesKey* ks, const ZqxLoginWatch* watch) {
    unsigned char frame[kFrameMax];
    uint32_t have = 0;
    // The length first; the flag comes with the body.
    Got got = RecvUntil(sock, frame, &have, 2, watch);
    if (got == Got::kBytes) {
        if (FrameSize(frame) > kFrameMax) return ZQX_ACK_TOO_LARGE;
        got = RecvUntil(sock, frame, &have, FrameSize(frame), watch);
    }
    if (got == Got::kStopped) return ZQX_ACK_STOPPED;
    if (got == Got::kFailed) return ZQX_ACK_RECV_FAILED;
    return DecodeAck(ks, frame, have);
}

}  // namespace zqx
