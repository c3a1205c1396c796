// The login's table of usable trade servers, read from the configured server texts, and the
// test of one such text that the setters apply as well.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZqxLoginServer {
    char host[64];
    int32_t port;
};

// What one server text "[tcp://]host:port" gives.
enum ZqxServerVerdict {
    ZQX_SERVER_USABLE = 0,
    ZQX_SERVER_EMPTY,     // no text, or no host: nothing to try
    ZQX_SERVER_BAD_TEXT,  // a control character, a blank inside the host, or no end in its field
    ZQX_SERVER_BAD_PORT,  // the port is not a decimal number from 1 to 65535 (or is missing)
};

// Reads the text of a field of width bytes; out (may be NULL) receives the server when usable.
ZqxServerVerdict ZqxReadServerText(const char* text, size_t width, ZqxLoginServer* out);

// Why none of the texts was usable, for the login's report: the first bad one.
struct ZqxServerProblem {
    ZqxServerVerdict verdict = ZQX_SERVER_USABLE;  // USABLE: none was bad
    char text[64] = {};                            // its text (cut, NUL-terminated)
};

// Reads up to eight texts in order into out; empty texts are skipped, and so are bad ones,
// the first of which goes to problem (may be NULL). Returns the number of usable entries.
int ZqxParseTradeServers(const char (*texts)[64], int count, ZqxLoginServer* out,
                         ZqxServerProblem* problem = nullptr);

// The bad-port message for one server text (cut to its field), for the setters' log and the
// login's report alike.
constexpr size_t kZqxBadPortMessageSize = sizeof(ZqxServerProblem::text) + 128;
void ZqxBadPortMessage(const char* server, char (&message)[kZqxBadPortMessageSize]);

// A small generator for the random first server, seeded per call from the tick count: the
// process-wide rand is shared with the host's threads and other traders.
uint32_t ZqxLoginRandom(uint32_t seed);
