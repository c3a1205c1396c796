// The login's table of usable trade servers, read from the configured server texts.
#pragma once

#include <cstdint>

struct ZqxLoginServer {
    char host[64];
    int32_t port;
};

// Reads up to eight texts "[tcp://]host:port" in order into out; an empty text ends nothing
// (it is skipped), an entry without a host or with port 0 (or one that is no TCP port) is not
// usable. Returns the number of usable entries.
int ZqxParseTradeServers(const char (*texts)[64], int count, ZqxLoginServer* out);

// A small generator for the random first server, seeded per call from the tick count: the
// process-wide rand is shared with the host's threads and other traders.
uint32_t ZqxLoginRandom(uint32_t seed);
