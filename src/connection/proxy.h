// The connection of a trader's socket to its trade server: directly, or tunnelled through a
// SOCKS4, SOCKS5 or HTTP CONNECT proxy.
#pragma once

#include "ZqxPlatform.h"
#include "ZqxRecords.h"

// The smallest message buffer ConnectServer may be given.
constexpr int ZQX_CONNECT_MESSAGE_BYTES = 64;

// Connects sock (a fresh TCP socket with its time-outs set) to host:port, through proxy unless
// proxy is NULL or of type ZQX_PROXY_NONE. Returns 1 when the socket carries a plain byte
// stream to the server; 0 on failure, with the GBK reason in message (at least
// ZQX_CONNECT_MESSAGE_BYTES bytes; NULL: no reason). On failure the socket may be connected to
// the proxy; the caller closes it. Each proxy reply is taken from a single receive: bytes the
// proxy sends beyond it stay in the socket for the login handshake. A host or a proxy record
// holding a control character (a line break would end a proxy's request line and begin
// another) fails before anything is sent.
int ConnectServer(ZQX_SOCKET sock, const char* host, int port, CZqxProxy* proxy, char* message);
// After a ConnectServer of this thread that failed: where it was (the server, or the proxy and
// the target) and what the system or the proxy said, in ASCII for the log, e.g.
// "trade server 10.0.0.5:7001: connect: Connection refused". Empty after a success.
const char* ConnectFailureDetail();

// true when no text of the record (host, user name, password) holds a control character.
bool ZqxProxyTextsArePlain(const CZqxProxy& proxy);

// Writes the Base64 form of text (standard alphabet, '=' padding, no line breaks),
// NUL-terminated, into out, which must hold 4 * ((strlen(text) + 2) / 3) + 1 bytes. A NULL
// text gives the empty text.
void Base64Encode(const char* text, char* out);
