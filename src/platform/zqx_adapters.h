// The machine's network adapters, as the terminal identification needs them: each adapter's
// hardware address and its first IPv4 address, in the system's interface order.
#pragma once

#include <cstdint>

struct ZqxAdapter {
    unsigned char Address[8];  // hardware address, zero-padded after AddressLength bytes
    uint32_t AddressLength;
    char IpAddress[32];  // first IPv4 address as dotted-decimal text; "0.0.0.0" when none
};

typedef void (*ZqxAdapterVisitor)(void* context, const ZqxAdapter* adapter);

// Calls visit once for every adapter, in interface order. The loopback interface is not an
// adapter. Returns the number of adapters visited, or -1 when the list could not be read.
int ZqxListAdapters(ZqxAdapterVisitor visit, void* context);
