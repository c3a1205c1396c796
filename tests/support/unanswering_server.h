// A loopback server that never accepts, its backlog full: a connect to it gets no answer at
// all (the system drops the connection request), as from a server host that went away.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/zqx_socket.h"
#include "platform/zqx_wait.h"

class UnansweringServer {
public:
    UnansweringServer() {
        listener = ZqxListenLoopback(&port, 0);
        if (listener == ZQX_INVALID_SOCKET) return;
        // Connections fill the backlog until one gets no answer.
        for (int i = 0; i < 8 && !hangs; ++i) {
            const ZQX_SOCKET s = ZqxTcpSocket();
            fillers.push_back(s);
            hangs = ZqxConnectOrEvent(s, ZqxInetAddr("127.0.0.1"), port, nullptr, 100) ==
                    ZQX_WAIT_TIMEOUT;
        }
    }
    ~UnansweringServer() {
        for (ZQX_SOCKET s : fillers)
            ZqxCloseSocket(s);
        ZqxCloseSocket(listener);
    }
    UnansweringServer(const UnansweringServer&) = delete;
    UnansweringServer& operator=(const UnansweringServer&) = delete;

    // false where the system refuses connects to a full backlog instead of leaving them
    // unanswered.
    bool Hangs() const { return hangs; }

    uint16_t port = 0;

private:
    ZQX_SOCKET listener = ZQX_INVALID_SOCKET;
    std::vector<ZQX_SOCKET> fillers;
    bool hangs = false;
};
