// Local address, adapter MAC and disk serial for the login's terminal identification.
#include "connection/terminal_id.h"

#include <cstdio>
#include <cstring>

#include "ZqxSync.h"
#include "ZqxTextFields.h"
#include "platform/zqx_adapters.h"
#include "platform/zqx_disk.h"
#include "platform/zqx_socket.h"

namespace {

// The module-level adapter list and the lock that serialises its rebuilds and reads. Both
// exist from load to unload of the library.
struct AdapterModule {
    AdapterModule() : list(10, sizeof(ZqxAdapterItem), 10) { ZqxInitLock(&lock, 4000); }
    ~AdapterModule() { ZqxDeleteLock(&lock); }
    CRITICAL_SECTION lock;
    TListBuffer list;
};

AdapterModule g_adapters;

void AppendAdapter(void* context, const ZqxAdapter* adapter) {
    ZqxAdapterItem item;
    MakeAdapterItem(adapter->Address, adapter->IpAddress, &item);
    static_cast<TListBuffer*>(context)->AddItem(&item, 1);
}

// Keeps only the characters that are neither spaces nor NUL bytes.
unsigned StoreSerial(const char* text, size_t length, char* buf, unsigned size) {
    if (!buf || size == 0) return 0;
    std::memset(buf, 0, size);
    unsigned n = 0;
    for (size_t i = 0; i < length && n + 1 < size; ++i)
        if (text[i] != ' ' && text[i] != '\0') buf[n++] = text[i];
    return n;
}

}  // namespace

CLocalAddr::CLocalAddr() : Socket(ZQX_INVALID_SOCKET) {
    std::memset(&Addr, 0, sizeof(Addr));
}

void CLocalAddr::Attach(ZQX_SOCKET s) {
    Socket = s;
    std::memset(&Addr, 0, sizeof(Addr));
    if (s == ZQX_INVALID_SOCKET) return;
    unsigned char address[16];
    if (ZqxGetSockName(s, address) == 0) {
        // The family is a 16-bit little-endian value; port and address stay in network order.
        Addr.sin_family = static_cast<uint16_t>(address[0] | (address[1] << 8));
        std::memcpy(&Addr.sin_port, address + 2, 2);
        std::memcpy(&Addr.sin_addr, address + 4, 4);
    }
}

char* CLocalAddr::GetIP(char* buf, int size) {
    if (!buf) return nullptr;
    if (size <= 0) return buf;
    std::memset(buf, 0, static_cast<size_t>(size));
    if (Addr.sin_family != 2) return buf;
    unsigned char b[4];
    std::memcpy(b, &Addr.sin_addr, 4);
    char text[16];
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    CopyText(buf, static_cast<uint32_t>(size), text);
    return buf;
}

void CLocalAddr::Reset() {
    Socket = ZQX_INVALID_SOCKET;
    std::memset(&Addr, 0, sizeof(Addr));
}

void MakeAdapterItem(const unsigned char address[6], const char* ip, ZqxAdapterItem* item) {
    std::memset(item, 0, sizeof(*item));
    std::snprintf(item->Mac, sizeof(item->Mac), "%02X%02X%02X%02X%02X%02X", address[0], address[1],
                  address[2], address[3], address[4], address[5]);
    CopyText(item->IpAddress, sizeof(item->IpAddress), ip);
}

int GetAdapterList() {
    CAutoLock hold(&g_adapters.lock);
    g_adapters.list.Clear();
    ZqxListAdapters(AppendAdapter, &g_adapters.list);
    return g_adapters.list.GetNum();
}

char* FindMacForAddress(const TListBuffer& adapters, const char* ip, char* out, int size) {
    if (!out || size <= 0) return out;
    out[0] = '\0';
    ZqxAdapterItem item;
    for (int32_t i = 0; i < adapters.GetNum(); ++i) {
        adapters.GetItem(i, &item, 1);
        bool match = ip && std::strcmp(item.IpAddress, ip) == 0;
        // The first adapter stands when no adapter carries the address.
        if (i == 0 || match) CopyText(out, static_cast<uint32_t>(size), item.Mac);
        if (match) break;
    }
    return out;
}

char* GetMacForAddress(const char* ip, char* out, int size) {
    if (!out || size <= 0) return out;
    out[0] = '\0';
    CAutoLock hold(&g_adapters.lock);
    GetAdapterList();
    return FindMacForAddress(g_adapters.list, ip, out, size);
}

int ParseIdentifySerial(const unsigned char block[512], char* buf, unsigned size) {
    // Words 10 to 19 hold 20 characters, the first of each pair in the word's high byte.
    char serial[20];
    for (int w = 0; w < 10; ++w) {
        const unsigned char* word = block + 2 * (10 + w);
        serial[2 * w] = static_cast<char>(word[1]);
        serial[2 * w + 1] = static_cast<char>(word[0]);
    }
    StoreSerial(serial, sizeof(serial), buf, size);
    return 0;
}

uint8_t IdentifyCommandFor(uint8_t ideDeviceMap) {
    return (ideDeviceMap & 0x10) ? 0xA1 : 0xEC;
}

uint8_t DriveHeadFor(int drive) {
    return (drive & 1) ? 0xB0 : 0xA0;
}

int GetDiskSerial(char* buf, unsigned size, int drive) {
    unsigned char block[ZQX_IDENTIFY_BLOCK_BYTES];
    int result = ZqxReadDiskIdentify(drive, block);
    if (result == 0) return ParseIdentifySerial(block, buf, size);
    // Disks that do not speak ATA still have a serial number the system knows.
    char serial[128];
    if (ZqxReadDiskSerial(drive, serial, sizeof(serial)) == 0) {
        StoreSerial(serial, std::strlen(serial), buf, size);
        return 0;
    }
    return result;
}
