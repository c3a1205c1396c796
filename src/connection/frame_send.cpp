// The trader's frame senders. One send per frame: a short or failed send is a failure (a
// second send would also cost a Nagle delay on the answer).
#include "CRavuZaduve.h"
#include "connection/frame_codec.h"
#include "connection/zlib_stream.h"
#include "foundation/trader_side.h"
#include "platform/zqx_socket.h"

namespace {

// 1 when the whole frame of data went out in one send; 0 when it could not be framed or sent,
// with *error the socket's error when the send itself failed, else 0.
int EncodeAndSend(ZQX_SOCKET sock, ZqxDesKey* ks, unsigned char* work, unsigned char* frame,
                  const unsigned char* data, unsigned len, int32_t* error) {
    *error = 0;
    // The streams of this frame are held until it is sent: their reset comes after the send.
    zqx::CThreadStreams streams;
    const uint32_t size = zqx::EncodeFrame(ks, work, frame, data, len);
    if (size == 0) return 0;
    const int sent = ZqxSend(sock, frame, static_cast<int>(size));
    if (sent >= static_cast<int>(size)) return 1;
    if (sent < 0) *error = ZqxSocketLastError();
    return 0;
}

// A failed send closes the socket itself; the flag tells the task thread not to close that
// handle again, and error is what it logs with the loss.
void CloseAfterFailedSend(zqx::TraderSide* side, ZQX_SOCKET sock, int32_t error) {
    ZqxCloseSocket(sock);
    if (side) {
        side->sendClosedSocket = 1;
        side->sendError = error;
    }
}

}  // namespace

int CRavuZaduve::SendDes(ZQX_SOCKET sock, ZqxDesKey* ks, unsigned char* work, unsigned char* frame,
                         const unsigned char* data, unsigned len) {
    // len 0 is the keep-alive: EncodeFrame gives the empty frame 00 00 00 for it.
    zqx::TraderSide* side = Side();
    int32_t error = 0;
    const int sent = EncodeAndSend(sock, ks, work, frame, data, len, &error);
    if (sent) {
        if (side) side->sendError = 0;
        return 1;
    }
    // The caller marks the socket as gone and does not close it again.
    CloseAfterFailedSend(side, sock, error);
    return 0;
}

int CRavuZaduve::SendFrame(ZQX_SOCKET sock, ZqxDesKey* ks, unsigned char* work,
                           unsigned char* frame, const unsigned char* data, unsigned len) {
    int32_t error = 0;
    return EncodeAndSend(sock, ks, work, frame, data, len, &error);
}

TRT CRavuZaduve::SendRequest(ZQX_SOCKET sock, char* text, int len) {
    // Frame in the first half, compression output in the second.
    unsigned char scratch[2 * zqx::kFrameMax];
    // A text longer than the frame buffer is refused like a failed send, so the caller's
    // handling (socket already closed) stays the same.
    if (len < 0 || static_cast<uint32_t>(len) > zqx::kFrameMax) {
        CloseAfterFailedSend(Side(), sock, 0);
        return TRT_ERROR;
    }
    return SendDes(sock, &desKey, scratch + zqx::kFrameMax, scratch,
                   reinterpret_cast<const unsigned char*>(text), static_cast<unsigned>(len))
               ? TRT_WAIT
               : TRT_ERROR;
}
