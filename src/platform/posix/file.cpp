// Whole-file I/O on POSIX: replacement through a temporary file in the same folder and rename.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/zqx_faults.h"
#include "platform/zqx_file.h"

namespace {

// What ZqxReplaceFile appends to a path for its temporary; mkostemp replaces the Xs.
const char kTemporarySuffix[] = ".XXXXXX";
// sizeof counts the terminator, hence the minus 1.
static_assert(sizeof(kTemporarySuffix) - 1 == ZQX_REPLACE_SUFFIX_LENGTH, "temporary suffix");

// The mode open() would give a new file: 0666 less the umask, read once (umask can only be
// read by setting it).
mode_t NewFileMode() {
    // The mask is 022 for the whole process between the two calls, then restored. A umask of 027
    // gives 0640.
    static const mode_t mode = [] {
        mode_t mask = umask(022);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

bool WriteAll(int fd, const unsigned char* data, size_t length, size_t* written) {
    size_t done = 0;
    while (done < length) {
        const size_t chunk = ZqxFileWriteAllowed(done, length - done);
        // An allowance of 0 ends the loop as a full disk would, leaving a short count and a false
        // result.
        if (chunk == 0) break;
        ssize_t n = write(fd, data + done, chunk);
        // Interrupted before anything was written, so the same chunk is tried again; a short write
        // just goes on from done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    *written = done;
    return done == length;
}

}  // namespace

int ZqxReadWholeFile(const char* path, std::string* content) {
    content->clear();
    FILE* f = std::fopen(path, "rbe");
    // 0 means there is no such file, which callers treat differently from the -1 of a real
    // failure.
    if (!f) return errno == ENOENT ? 0 : -1;
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        content->append(chunk, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // After a read error content may hold the part read so far.
    return failed ? -1 : 1;
}

// Returns 1 when replaced, 0 when a later step failed and -1 when no temporary could be created.
// The old file stays untouched until the rename.
int ZqxReplaceFile(const char* path, const void* data, size_t length, size_t* written) {
    size_t done = 0;
    if (written) *written = 0;
    std::string temp = std::string(path) + kTemporarySuffix;
    int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat old;
    // mkostemp creates the file as 0600, so the old file's permissions have to be carried over.
    mode_t mode = stat(path, &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    // The data is synced before the rename, so the path does not come to name contents still
    // unwritten.
    bool ok = fchmod(fd, mode) == 0 && !ZqxFaultInjected(ZqxFault::kFileReplace) &&
              WriteAll(fd, static_cast<const unsigned char*>(data), length, &done) &&
              fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even after a failure.
    ok = (close(fd) == 0) && ok;
    if (ok) ok = rename(temp.c_str(), path) == 0;
    if (!ok) unlink(temp.c_str());
    if (written) *written = done;
    return ok ? 1 : 0;
}

int ZqxDeleteFile(const char* path) {
    // A file already gone counts as deleted.
    return (unlink(path) == 0 || errno == ENOENT) ? 1 : 0;
}

int ZqxFolderExists(const char* path) {
    struct stat st;
    if (stat(path, &st) == 0) return S_ISDIR(st.st_mode) ? 1 : -1;
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

std::vector<std::string> ZqxListFiles(const char* folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder);
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        std::string full = std::string(folder) + "/" + name;
        // stat follows symbolic links, so a link to a regular file is listed too.
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    closedir(dir);
    return names;
}
