// Whole-file I/O on Windows: replacement through a temporary file in the same folder, flushed
// and moved over the old file in one step.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/zqx_faults.h"
#include "platform/zqx_file.h"

namespace {

// Reads, replaces, deletes and lists files by path. A replacement writes its data to a freshly
// named neighbour, flushes and closes it, then moves it over the target, so a failure before the
// move leaves the old file untouched. The counter is shared by all threads and varies the
// temporary names.
std::atomic<unsigned> g_temporaryCounter{0};

// Stops at the first failed or empty write, or when ZqxFileWriteAllowed grants 0 bytes; *written
// holds the bytes done either way. Length 0 succeeds without a write.
bool WriteAll(HANDLE file, const unsigned char* data, size_t length, size_t* written) {
    size_t done = 0;
    while (done < length) {
        size_t chunk = length - done;
        if (chunk > 1u << 20) chunk = 1u << 20;
        chunk = ZqxFileWriteAllowed(done, chunk);
        if (chunk == 0) break;
        DWORD n = 0;
        if (!WriteFile(file, data + done, static_cast<DWORD>(chunk), &n, nullptr) || n == 0) break;
        done += n;
    }
    *written = done;
    return done == length;
}

// A new temporary file beside path, opened for writing; INVALID_HANDLE_VALUE when none could
// be made there.
HANDLE CreateTemporary(const char* path, std::string* temp) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The counter moves on with each attempt, so a retry within the same tick on the same
        // thread still gets another seed.
        unsigned seed = GetTickCount() ^ (GetCurrentThreadId() << 8) ^
                        (g_temporaryCounter.fetch_add(1) * 2654435761u);
        char suffix[ZQX_REPLACE_SUFFIX_LENGTH + 1];
        suffix[0] = '.';
        for (size_t i = 1; i < ZQX_REPLACE_SUFFIX_LENGTH; ++i) {
            suffix[i] = kLetters[seed % 36];
            seed = seed / 36 + 0x9E3779B9u * static_cast<unsigned>(i);
        }
        suffix[ZQX_REPLACE_SUFFIX_LENGTH] = '\0';
        *temp = std::string(path) + suffix;
        // CREATE_NEW fails on an existing name instead of opening it, so a file already there is
        // not overwritten; only that failure leads to another name.
        HANDLE file = CreateFileA(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

// Returns 1 when read, 0 when the file or its folder doesn't exist, -1 on other errors; after a
// read error the partial content is dropped.
int ZqxReadWholeFile(const char* path, std::string* content) {
    content->clear();
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? 0 : -1;
    }
    char chunk[8192];
    bool failed = false;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, chunk, sizeof(chunk), &n, nullptr)) {
            failed = true;
            break;
        }
        if (n == 0) break;
        content->append(chunk, n);
    }
    CloseHandle(file);
    if (failed) content->clear();
    return failed ? -1 : 1;
}

// Returns -1 when no temporary file could be made, 0 when a later step failed, 1 when replaced.
int ZqxReplaceFile(const char* path, const void* data, size_t length, size_t* written) {
    size_t done = 0;
    if (written) *written = 0;
    std::string temp;
    HANDLE file = CreateTemporary(path, &temp);
    if (file == INVALID_HANDLE_VALUE) return -1;
    bool ok = !ZqxFaultInjected(ZqxFault::kFileReplace) &&
              WriteAll(file, static_cast<const unsigned char*>(data), length, &done) &&
              FlushFileBuffers(file);
    // Closed even after a failure, and before the move or delete: the handle was opened without
    // sharing, which would block both.
    ok = CloseHandle(file) && ok;
    if (ok)
        ok = MoveFileExA(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
             0;
    if (!ok) DeleteFileA(temp.c_str());
    // Counts bytes put in the temporary file, so it can equal length though the result is 0.
    if (written) *written = done;
    return ok ? 1 : 0;
}

// A file that is already gone counts as deleted.
int ZqxDeleteFile(const char* path) {
    if (DeleteFileA(path)) return 1;
    DWORD error = GetLastError();
    return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? 1 : 0;
}

// Returns 1 for a folder, 0 when nothing is there, -1 for a plain file or another error.
int ZqxFolderExists(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : -1;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
}

std::vector<std::string> ZqxListFiles(const char* folder) {
    std::vector<std::string> names;
    std::string pattern = std::string(folder) + "/*";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        // The continue still runs FindNextFileA in the loop's condition; "." and ".." drop out
        // here too.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        names.emplace_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}
