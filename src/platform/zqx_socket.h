// Sockets as the rest of the library sees them: a 32-bit handle, -1 for none, IPv4 addresses
// as 32-bit values in network byte order, ports in host order. Sends never raise SIGPIPE: a
// peer's close is an error result, not a signal. Name resolution is thread-safe.
#pragma once

#include <cstdint>

#include "ZqxPlatform.h"

constexpr uint32_t ZQX_INADDR_NONE = 0xFFFFFFFFu;
// The Winsock code of a call that would block on a non-blocking socket.
constexpr int ZQX_WOULD_BLOCK = 10035;
// The Winsock code of a connection the peer reset.
constexpr int ZQX_CONNECTION_RESET = 10054;

// A fresh IPv4 TCP socket, or ZQX_INVALID_SOCKET.
ZQX_SOCKET ZqxTcpSocket();
// Closes the socket; 0 on success.
int ZqxCloseSocket(ZQX_SOCKET s);
// Bytes sent (possibly fewer than len), or -1.
int ZqxSend(ZQX_SOCKET s, const void* data, int len);
// Bytes received, 0 when the peer closed, -1 on error or time-out.
int ZqxRecv(ZQX_SOCKET s, void* buffer, int len);
// Send and receive time-outs in milliseconds (0: none); 0 on success.
int ZqxSetSocketTimeouts(ZQX_SOCKET s, int sendMs, int recvMs);
// 0 on success.
int ZqxSetNonBlocking(ZQX_SOCKET s, int on);
int ZqxSetNoDelay(ZQX_SOCKET s, int on);
// The address of dotted-decimal IPv4 text, or ZQX_INADDR_NONE when the text is not one.
uint32_t ZqxInetAddr(const char* text);
// Resolves a host name to its first IPv4 address; 1 on success.
int ZqxResolveIPv4(const char* host, uint32_t* address);
// Connects to address:port (blocking); 0 on success.
int ZqxConnectIPv4(ZQX_SOCKET s, uint32_t address, uint16_t port);
// The local address of the socket as a 16-byte IPv4 socket address (family 2 in the first two
// bytes, little-endian; then the port and the address in network order; then 8 zero bytes).
// 0 on success.
int ZqxGetSockName(ZQX_SOCKET s, unsigned char address[16]);
// Waits up to ms for the socket to be readable: 1 readable, 0 time-out, -1 error (also for a
// handle that is no open socket).
int ZqxWaitReadable(ZQX_SOCKET s, uint32_t ms);
// Servers on loopback (the test trade server and the tests' fake peers). Listen binds
// 127.0.0.1 at *port (0: any free port, written back) with SO_REUSEADDR; the socket or
// ZQX_INVALID_SOCKET. Accept blocks until a peer connects (ms > 0: at most ms, then
// ZQX_INVALID_SOCKET).
ZQX_SOCKET ZqxListenLoopback(uint16_t* port, int backlog);
ZQX_SOCKET ZqxAccept(ZQX_SOCKET listener, uint32_t ms);
// A connected pair of stream sockets in this process; 0 on success.
int ZqxSocketPair(ZQX_SOCKET pair[2]);
// Ends sending on the socket (the peer reads end of stream); 0 on success.
int ZqxShutdownSend(ZQX_SOCKET s);
// Makes the next close of the socket reset the connection (SO_LINGER on with a zero time-out):
// the peer's receives and sends then fail with a connection reset instead of reading end of
// stream. 0 on success.
int ZqxResetOnClose(ZQX_SOCKET s);

// The last socket error of this thread in Winsock numbering (would-block is ZQX_WOULD_BLOCK);
// 0 when none.
int ZqxSocketLastError();
// The system's text for such an error code (ASCII, for people, not for comparing), cut to size.
void ZqxSocketErrorText(int code, char* out, uint32_t size);
