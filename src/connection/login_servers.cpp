/*
 * Turns server texts into a packed table of hosts and ports, and mixes a seed into a well-spread
 * 32-bit number. Rejected entries leave no gap in the table.
 */
#include "connection/login_servers.h"

#include <cstring>

#include "ZqxTextFields.h"
#include "foundation/decimal_text.h"

int ZqxParseTradeServers(const char (*texts)[64], int count, ZqxLoginServer* out) {
    int usable = 0;
    for (int i = 0; i < count && i < 8; ++i) {
        char entry[64];
        CopyText(entry, sizeof(entry), texts[i]);
        if (entry[0] == '\0') continue;
        const char* at = entry;
        if (std::strncmp(at, "tcp://", 6) == 0) at += 6;
        ZqxLoginServer server;
        const char* rest = NextFieldSep(at, ':', server.host, sizeof(server.host));
        if (server.host[0] == '\0') continue;
        while (*rest == ' ')
            ++rest;
        int64_t port = zqx::ParseLeadingInt64(rest);
        // 65537 must be dropped here, because the 16-bit cast in ConnectDirect would turn it into
        // port 1.
        if (port <= 0 || port > 65535) continue;
        server.port = static_cast<int32_t>(port);
        out[usable++] = server;
    }
    return usable;
}

uint32_t ZqxLoginRandom(uint32_t seed) {
    // One round of a 32-bit integer hash: well spread even for neighbouring tick counts.
    uint32_t x = seed + 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}
