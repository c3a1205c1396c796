// Terminal identification for the login (the connection's local address, the MAC address of
// the adapter that carries it, the first disk's serial number). The naming tables the book and
// the order files share are in foundation/exchange_names.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "TListBuffer.h"
#include "ZqxPlatform.h"
#include "ZqxTypes.h"
#include "foundation/exchange_names.h"

// An IPv4 socket address with the system's sockaddr_in layout: family (2 for IPv4, host order),
// port and address in network order, 8 zero bytes.
struct ZqxSockAddrIn {
    uint16_t sin_family;
    uint16_t sin_port;
    uint32_t sin_addr;
    unsigned char sin_zero[8];
};
static_assert(sizeof(ZqxSockAddrIn) == 16, "sockaddr_in layout");

// A socket and its local address.
class CLocalAddr {
public:
    CLocalAddr();
    // Stores s and reads its local address (left zero for -1 or when it cannot be read).
    void Attach(ZQX_SOCKET s);
    // The local IPv4 address as "%d.%d.%d.%d" in buf (zero-filled over size bytes, cut to
    // size - 1 characters; empty without an IPv4 address). NULL for a NULL buf; buf untouched
    // for a size of 0 or less.
    char* GetIP(char* buf, int size);
    // Forgets the socket (without closing it) and the address.
    void Reset();

    ZQX_SOCKET Socket;
    ZqxSockAddrIn Addr;
};

// One item of the adapter list.
struct ZqxAdapterItem {
    char Mac[32];        // 12 upper-case hexadecimal digits
    char IpAddress[32];  // dotted decimal
};
static_assert(sizeof(ZqxAdapterItem) == 64, "adapter item layout");

// Rebuilds the module's adapter list from the machine's adapters; the number of items.
int GetAdapterList();
// The MAC text of the adapter whose address text is ip, else of the first adapter, else empty,
// cut to size - 1 characters. out is returned untouched when it is NULL or size is 0 or less.
// Safe from several threads: the list is rebuilt and read under one module-wide lock.
char* GetMacForAddress(const char* ip, char* out, int size);
// The lookup of GetMacForAddress in a given adapter list (items of ZqxAdapterItem).
char* FindMacForAddress(const TListBuffer& adapters, const char* ip, char* out, int size);
// The item of an adapter: the first 6 bytes of its hardware address as MAC text and its
// address text cut to 31 characters.
void MakeAdapterItem(const unsigned char address[6], const char* ip, ZqxAdapterItem* item);

// The serial number of physical drive `drive` in buf (zero-filled over size bytes, at most
// size - 1 characters, spaces and NUL bytes left out). 0 on success; -2 when the drive cannot
// be asked, -3 when it does not answer; buf is then untouched. Reentrant.
int GetDiskSerial(char* buf, unsigned size, int drive);
// The serial number field (words 10 to 19) of a 512-byte identify block, as GetDiskSerial
// stores it. Always 0.
int ParseIdentifySerial(const unsigned char block[512], char* buf, unsigned size);
// The identify command for a drive: identify packet device (0xA1) when the device map marks an
// ATAPI device (bit 4), else identify device (0xEC).
uint8_t IdentifyCommandFor(uint8_t ideDeviceMap);
// The drive/head register of the identify request: 0xA0 for an even drive, 0xB0 for an odd one.
uint8_t DriveHeadFor(int drive);

// Reads the key named number ("%i") of section in the profile file into out (size bytes), def
// when it is missing.
void ReadIniByNumber(const char* section, int number, const char* def, char* out, int size,
                     const char* file);
