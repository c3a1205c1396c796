// File identity on Windows: the file's size, write and creation times, file index and volume.
// A replacement (a new file moved over the old name) brings its own index and creation time.
#include <windows.h>

#include <cstring>

#include "platform/zqx_file.h"

namespace {

// FILETIME counts 100 ns steps.
long long Nanoseconds(const FILETIME& t) {
    const unsigned long long steps =
        (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return static_cast<long long>(steps * 100ULL);
}

}  // namespace

int ZqxGetFileIdentity(const char* path, ZqxFileIdentity* identity) {
    std::memset(identity, 0, sizeof(*identity));
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? 1 : -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL got = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!got) return -1;
    identity->exists = 1;
    identity->size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity->modifiedNs = Nanoseconds(info.ftLastWriteTime);
    identity->changedNs = Nanoseconds(info.ftCreationTime);
    identity->fileNumber =
        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity->device = info.dwVolumeSerialNumber;
    return 1;
}

long long ZqxFileTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return Nanoseconds(now);
}
