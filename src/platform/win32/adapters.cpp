// Network adapters from the IP Helper's GetAdaptersInfo, loaded at run time from iphlpapi.dll
// (a host without it simply has no adapters). <iphlpapi.h> needs the types of <windows.h>
// before it (the Microsoft SDK's and Wine's alike).
#include <windows.h>
#include <winsock2.h>

#include <iphlpapi.h>

#include <cstring>

#include "platform/zqx_adapters.h"

namespace {

// Finds the network adapters and hands them one by one to a visitor callback. The entry point is
// looked up at run time, asked once for the buffer size and again for the list; each entry is
// copied into a ZqxAdapter, so the visitor sees no system type.
typedef DWORD(WINAPI* GetAdaptersInfoFunction)(PIP_ADAPTER_INFO, PULONG);

}  // namespace

// Returns the number of adapters other than loopback, or -1 when the library or its function can't
// be had; a failed query gives 0. With a null visit it only counts.
int ZqxListAdapters(ZqxAdapterVisitor visit, void* context) {
    HMODULE iphlpapi = LoadLibraryA("iphlpapi.dll");
    if (!iphlpapi) return -1;
    GetAdaptersInfoFunction getAdaptersInfo = reinterpret_cast<GetAdaptersInfoFunction>(
        reinterpret_cast<void*>(GetProcAddress(iphlpapi, "GetAdaptersInfo")));
    if (!getAdaptersInfo) {
        FreeLibrary(iphlpapi);
        return -1;
    }
    int count = 0;
    ULONG size = 0;
    if (getAdaptersInfo(nullptr, &size) == ERROR_BUFFER_OVERFLOW && size > 0) {
        HANDLE heap = GetProcessHeap();
        IP_ADAPTER_INFO* first = static_cast<IP_ADAPTER_INFO*>(HeapAlloc(heap, 0, size));
        if (first && getAdaptersInfo(first, &size) == NO_ERROR) {
            for (const IP_ADAPTER_INFO* a = first; a; a = a->Next) {
                if (a->Type == MIB_IF_TYPE_LOOPBACK) continue;
                // Lives for one pass of the loop, so visit must copy what it wants to keep.
                ZqxAdapter adapter;
                std::memset(&adapter, 0, sizeof(adapter));
                size_t length = a->AddressLength;
                if (length > sizeof(adapter.Address)) length = sizeof(adapter.Address);
                std::memcpy(adapter.Address, a->Address, length);
                adapter.AddressLength = static_cast<uint32_t>(length);
                const char* ip = a->IpAddressList.IpAddress.String;
                // One byte less than the field, so the zeroed last byte still ends the text.
                size_t n = strnlen(ip, sizeof(adapter.IpAddress) - 1);
                std::memcpy(adapter.IpAddress, ip, n);
                if (n == 0) std::memcpy(adapter.IpAddress, "0.0.0.0", 8);
                if (visit) visit(context, &adapter);
                ++count;
            }
        }
        if (first) HeapFree(heap, 0, first);
    }
    FreeLibrary(iphlpapi);
    return count;
}
