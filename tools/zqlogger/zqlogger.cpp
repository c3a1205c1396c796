// The reference logger library: one line per message, appended to a file (see zqlogger.h).
#include "zqlogger.h"

#include <fcntl.h>
#include <time.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>

namespace {

// The little the logger needs from the system: the local time with milliseconds, the calling
// thread's id and how a log file opens.
#if defined(_WIN32)
const int kOpenFlags = O_WRONLY | O_CREAT | O_APPEND | O_BINARY | O_NOINHERIT;

void LocalNow(tm* local, long* ms) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    *local = tm();
    // A tm counts years from 1900 and months from 0, while SYSTEMTIME holds the calendar values;
    // AppendHead adds both offsets back, so 2024 is stored as 124 and printed as 2024.
    local->tm_year = now.wYear - 1900;
    local->tm_mon = now.wMonth - 1;
    local->tm_mday = now.wDay;
    local->tm_hour = now.wHour;
    local->tm_min = now.wMinute;
    local->tm_sec = now.wSecond;
    *ms = now.wMilliseconds;
}

long ThreadId() {
    return static_cast<long>(GetCurrentThreadId());
}
#else
const int kOpenFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;

void LocalNow(tm* local, long* ms) {
    // One clock reading supplies both the seconds and the milliseconds, so the two cannot disagree
    // around a second boundary.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    localtime_r(&now.tv_sec, local);
    *ms = now.tv_nsec / 1000000L;
}

long ThreadId() {
    return static_cast<long>(gettid());
}
#endif

// What the void* handle points to. Open creates it and Close destroys it; the mutex keeps lines
// written through one handle whole.
struct LogFile {
    int fd;
    std::mutex mutex;
};

// Keeps a record on one line: a line feed becomes the two characters \n, a carriage return \r. A
// null text adds nothing.
void AppendEscaped(std::string& line, const char* text) {
    if (!text) return;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            line += "\\n";
        } else if (*p == '\r') {
            line += "\\r";
        } else {
            line += *p;
        }
    }
}

// "YYYY-MM-DD HH:MM:SS.mmm <thread> <code> "
void AppendHead(std::string& line, unsigned code) {
    tm local;
    long ms = 0;
    LocalNow(&local, &ms);
    char head[96];
    int n = std::snprintf(head, sizeof(head), "%04d-%02d-%02d %02d:%02d:%02d.%03ld %ld %u ",
                          local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, ms, ThreadId(), code);
    // snprintf returns the length it wanted, which can exceed the buffer; the append is then held
    // to the 95 characters really stored.
    if (n > 0) line.append(head, static_cast<size_t>(n) < sizeof(head) ? n : sizeof(head) - 1);
}

// Two lowercase hex digits per byte, high half first: the bytes 0x0A 0xFF give " <data:0aff>".
// Null or empty data leaves no marker at all.
void AppendData(std::string& line, const unsigned char* data, unsigned length) {
    if (!data || length == 0) return;
    static const char kHex[] = "0123456789abcdef";
    line += " <data:";
    for (unsigned i = 0; i < length; ++i) {
        line += kHex[data[i] >> 4];
        line += kHex[data[i] & 0x0f];
    }
    line += '>';
}

// write may take only part of the line, so the loop continues from where it stopped. The lock
// spans the whole loop; otherwise another thread's line could land between two parts.
int WriteLine(LogFile* file, const std::string& line) {
    std::lock_guard<std::mutex> guard(file->mutex);
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        // Capped at 1 GiB so that the count and the returned length fit the 32-bit types that
        // write uses on Windows.
        const unsigned chunk = left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
        const long n = static_cast<long>(write(file->fd, p, chunk));
        if (n < 0) {
            // Interrupted before anything was written: p and left are unchanged, so the same piece
            // is tried again.
            if (errno == EINTR) continue;
            return ZQLOG_E_WRITE;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return ZQLOG_OK;
}

}  // namespace

ZQLOG_EXPORT int GetDllVersion(void) {
    return 1;
}

ZQLOG_EXPORT int Open(const char* name, int option, void** handle) {
    if (!handle) return ZQLOG_E_ARGUMENT;
    *handle = nullptr;
    if (!name || !*name || (option != ZQLOG_APPEND && option != ZQLOG_TRUNCATE))
        return ZQLOG_E_ARGUMENT;
    LogFile* file = new (std::nothrow) LogFile;
    if (!file) return ZQLOG_E_MEMORY;
    int flags = kOpenFlags;
    // Truncation happens once, at opening; O_APPEND stays set, so writes go to the end of the file
    // in both modes.
    if (option == ZQLOG_TRUNCATE) flags |= O_TRUNC;
    file->fd = open(name, flags, 0666);
    if (file->fd < 0) {
        delete file;
        return ZQLOG_E_OPEN;
    }
    *handle = file;
    return ZQLOG_OK;
}

// The handle is gone afterwards even when ZQLOG_E_CLOSE is returned, so it must not be closed
// again, and no other thread may still be logging through it.
ZQLOG_EXPORT int Close(void* handle) {
    if (!handle) return ZQLOG_E_HANDLE;
    LogFile* file = static_cast<LogFile*>(handle);
    int result = close(file->fd) == 0 ? ZQLOG_OK : ZQLOG_E_CLOSE;
    delete file;
    return result;
}

ZQLOG_EXPORT const char* GetErrorMsg(int code) {
    switch (code) {
        case ZQLOG_OK:
            return "success";
        case ZQLOG_E_ARGUMENT:
            return "invalid argument";
        case ZQLOG_E_OPEN:
            return "cannot open the log file";
        case ZQLOG_E_HANDLE:
            return "no open log";
        case ZQLOG_E_WRITE:
            return "cannot write the log file";
        case ZQLOG_E_MEMORY:
            return "out of memory";
        case ZQLOG_E_CLOSE:
            return "cannot close the log file";
        default:
            return "unknown logger error";
    }
}

ZQLOG_EXPORT int Log(void* handle, unsigned code, const char* text, unsigned char* data,
                     unsigned length) {
    // The address of the parameter serves as an array of one text.
    return Logs(handle, code, &text, 1, data, length);
}

// Builds the complete line before WriteLine takes the lock, so running out of memory here leaves
// the file untouched. Texts are joined without a separator: code 7 with "a", "b" and the byte 0x0F
// ends in "7 ab <data:0f>". A count of 0 is valid, even with null texts.
ZQLOG_EXPORT int Logs(void* handle, unsigned code, const char** texts, int count,
                      unsigned char* data, unsigned length) {
    if (!handle) return ZQLOG_E_HANDLE;
    if (count < 0 || (count > 0 && !texts)) return ZQLOG_E_ARGUMENT;
    try {
        std::string line;
        AppendHead(line, code);
        for (int i = 0; i < count; ++i)
            AppendEscaped(line, texts[i]);
        AppendData(line, data, length);
        line += '\n';
        return WriteLine(static_cast<LogFile*>(handle), line);
    } catch (const std::bad_alloc&) {
        return ZQLOG_E_MEMORY;
    }
}
