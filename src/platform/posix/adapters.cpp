// Network adapters from getifaddrs: the AF_PACKET entries name the interfaces in index order and
// carry the hardware address; the first AF_INET entry of the same interface gives the address.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "platform/zqx_adapters.h"

namespace {

// An alias label ("eth0:1") carries the addresses of its interface ("eth0").
bool SameInterface(const char* link, const char* label) {
    size_t n = std::strlen(link);
    return std::strncmp(link, label, n) == 0 && (label[n] == '\0' || label[n] == ':');
}

void FirstIPv4(const ifaddrs* all, const char* name, char* out, size_t size) {
    for (const ifaddrs* a = all; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name) continue;
        if (!SameInterface(name, a->ifa_name)) continue;
        const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, out, static_cast<socklen_t>(size))) return;
    }
    std::snprintf(out, size, "0.0.0.0");
}

}  // namespace

int ZqxListAdapters(ZqxAdapterVisitor visit, void* context) {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return -1;
    int count = 0;
    for (const ifaddrs* a = all; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_name) continue;
        if (a->ifa_flags & IFF_LOOPBACK) continue;
        const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        ZqxAdapter adapter;
        std::memset(&adapter, 0, sizeof(adapter));
        size_t length = link->sll_halen;
        if (length > sizeof(adapter.Address)) length = sizeof(adapter.Address);
        std::memcpy(adapter.Address, link->sll_addr, length);
        adapter.AddressLength = static_cast<uint32_t>(length);
        FirstIPv4(all, a->ifa_name, adapter.IpAddress, sizeof(adapter.IpAddress));
        if (visit) visit(context, &adapter);
        ++count;
    }
    freeifaddrs(all);
    return count;
}
