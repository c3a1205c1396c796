// File identity on POSIX: stat's size, times and inode.
#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include <cstring>

#include "platform/zqx_file.h"

// Turns one stat call into a flat record, following symbolic links. A missing file is a successful
// answer: 1 with every field zero, so callers must look at exists. Other failures give -1, also
// zeroed. Times become nanoseconds: 5 s and 20 ns give 5000000020.
int ZqxGetFileIdentity(const char* path, ZqxFileIdentity* identity) {
    std::memset(identity, 0, sizeof(*identity));
    struct stat st;
    if (stat(path, &st) != 0) return (errno == ENOENT || errno == ENOTDIR) ? 1 : -1;
    identity->exists = 1;
    identity->size = static_cast<unsigned long long>(st.st_size);
    identity->modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                           static_cast<long long>(st.st_mtim.tv_nsec);
    identity->changedNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL +
                          static_cast<long long>(st.st_ctim.tv_nsec);
    identity->fileNumber = static_cast<unsigned long long>(st.st_ino);
    identity->device = static_cast<unsigned long long>(st.st_dev);
    return 1;
}

long long ZqxFileTimeNow() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec);
}
