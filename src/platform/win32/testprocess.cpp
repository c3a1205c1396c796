// Child processes for tests on Windows: run to completion with their own module search path,
// or in the background, stopped by the process id that started them.
//
// Under Wine the tests also start Linux programs (the real proxy servers). Wine runs a program
// given by its Unix path as a plain Unix process and hands back no process handle, so such a
// child is known by its Unix process id, which a shell writes to a file before it becomes the
// program; it is watched through /proc and stopped with kill, both reached through Wine's Z:
// drive (the Unix root). Folders for such children are made below /tmp, a path both sides read
// alike while the current drive is Z:.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/zqx_testfloor.h"
#include "platform/zqx_testprocess.h"

namespace {

// Background children by process id, with the handle that waits for them and ends them.
std::mutex g_childrenMutex;
std::map<int, HANDLE> g_children;
std::set<int> g_unixChildren;  // Unix process ids of the Linux programs started under Wine
std::atomic<unsigned> g_pidFileCounter{0};

// One argument as the C runtime of the child splits its command line again.
void AppendQuoted(std::string* line, const std::string& arg) {
    if (!line->empty()) line->push_back(' ');
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        *line += arg;
        return;
    }
    line->push_back('"');
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            line->append(backslashes * 2 + 1, '\\');
        else
            line->append(backslashes, '\\');
        backslashes = 0;
        line->push_back(c);
    }
    line->append(backslashes * 2, '\\');
    line->push_back('"');
}

std::string CommandLine(const char* program, const std::vector<std::string>& args) {
    std::string line;
    AppendQuoted(&line, program);
    for (const std::string& arg : args)
        AppendQuoted(&line, arg);
    return line;
}

// The parent's environment block with PATH replaced (the module search path of a child).
std::vector<char> EnvironmentWithPath(const char* path) {
    std::vector<char> block;
    char* env = GetEnvironmentStringsA();
    for (const char* e = env; e && *e; e += std::strlen(e) + 1) {
        if (_strnicmp(e, "PATH=", 5) == 0) continue;
        block.insert(block.end(), e, e + std::strlen(e) + 1);
    }
    if (env) FreeEnvironmentStringsA(env);
    std::string entry = std::string("PATH=") + (path ? path : "");
    block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    block.push_back('\0');
    return block;
}

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The Windows name of a Unix path under Wine.
std::string OnUnixSide(const std::string& unixPath) {
    return "Z:" + unixPath;
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether paths that begin with '/' name the same thing on both sides: under Wine while the
// current drive is Z:.
bool UnixPathsWork() {
    if (!UnderWine()) return false;
    char here[MAX_PATH];
    const DWORD n = GetCurrentDirectoryA(sizeof(here), here);
    return n >= 2 && n < sizeof(here) && (here[0] == 'Z' || here[0] == 'z') && here[1] == ':';
}

std::string ReadSmallFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    char buffer[512];
    DWORD n = 0;
    std::string text;
    if (ReadFile(file, buffer, sizeof(buffer), &n, nullptr)) text.assign(buffer, n);
    CloseHandle(file);
    return text;
}

// Starts a Unix program under Wine and forgets it (Wine gives no handle to wait on).
bool RunUnix(const std::string& program, const std::vector<std::string>& args) {
    STARTUPINFOA start;
    std::memset(&start, 0, sizeof(start));
    start.cb = sizeof(start);
    std::string line = CommandLine(program.c_str(), args);
    PROCESS_INFORMATION child;
    std::memset(&child, 0, sizeof(child));
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &start, &child))
        return false;
    if (child.hProcess) CloseHandle(child.hProcess);
    if (child.hThread) CloseHandle(child.hThread);
    return true;
}

// A Unix process is running while /proc has it in any state but a zombie's.
bool UnixRunning(int pid) {
    const std::string stat = ReadSmallFile(OnUnixSide("/proc/" + std::to_string(pid) + "/stat"));
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

int StartUnix(const char* program, const std::vector<std::string>& args, const char* logFile) {
    const std::string pidFile = "/tmp/zqx-child." + std::to_string(GetCurrentProcessId()) + "." +
                                std::to_string(g_pidFileCounter.fetch_add(1)) + ".pid";
    std::vector<std::string> shell{
        "-c",
        "echo $$ >\"$1\"; log=$2; shift 2; exec \"$@\" </dev/null >>\"$log\" 2>&1",
        "sh",
        pidFile,
        logFile ? logFile : "/dev/null",
        program};
    shell.insert(shell.end(), args.begin(), args.end());
    if (!RunUnix("/bin/sh", shell)) return -1;
    int pid = -1;
    for (int waited = 0; waited < 5000 && pid < 0; waited += 5) {
        const std::string text = ReadSmallFile(OnUnixSide(pidFile));
        if (!text.empty() && text.back() == '\n') pid = std::atoi(text.c_str());
        if (pid <= 0) {
            pid = -1;
            Sleep(5);
        }
    }
    DeleteFileA(OnUnixSide(pidFile).c_str());
    if (pid < 0) return -1;
    std::lock_guard<std::mutex> guard(g_childrenMutex);
    g_unixChildren.insert(pid);
    return pid;
}

bool IsUnixChild(int pid) {
    std::lock_guard<std::mutex> guard(g_childrenMutex);
    return g_unixChildren.count(pid) != 0;
}

void StopUnix(int pid, uint32_t waitMs) {
    {
        std::lock_guard<std::mutex> guard(g_childrenMutex);
        g_unixChildren.erase(pid);
    }
    if (!UnixRunning(pid)) return;
    RunUnix("/bin/kill", {"-TERM", std::to_string(pid)});
    for (uint32_t waited = 0; waited < waitMs && UnixRunning(pid); waited += 5)
        Sleep(5);
    if (UnixRunning(pid)) RunUnix("/bin/kill", {"-KILL", std::to_string(pid)});
}

HANDLE InheritableNull(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                       0, nullptr);
}

}  // namespace

int ZqxTestRunProgram(const char* program, const std::vector<std::string>& args,
                      const char* libraryDir, std::string* output) {
    if (output) output->clear();
    if (!program) return -1;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE in = InheritableNull(GENERIC_READ);
    STARTUPINFOA start;
    std::memset(&start, 0, sizeof(start));
    start.cb = sizeof(start);
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in;
    start.hStdOutput = writeEnd;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string line = CommandLine(program, args);
    std::vector<char> env = EnvironmentWithPath(libraryDir);
    PROCESS_INFORMATION child;
    // The child starts in libraryDir too, so the current folder adds no module of its own.
    const BOOL started = CreateProcessA(program, &line[0], nullptr, nullptr, TRUE, 0, env.data(),
                                        libraryDir, &start, &child);
    CloseHandle(writeEnd);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (!started) {
        CloseHandle(readEnd);
        return -1;
    }
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &n, nullptr) && n > 0) {
        if (output) output->append(buffer, n);
    }
    CloseHandle(readEnd);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    const BOOL got = GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return got ? static_cast<int>(status) : -1;
}

int ZqxTestStartProcess(const char* program, const std::vector<std::string>& args,
                        const char* logFile) {
    if (!program) return -1;
    if (program[0] == '/' && UnixPathsWork()) return StartUnix(program, args, logFile);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = logFile
                     ? CreateFileA(logFile, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                     : InheritableNull(GENERIC_WRITE);
    HANDLE in = InheritableNull(GENERIC_READ);
    if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE) {
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        return -1;
    }
    STARTUPINFOA start;
    std::memset(&start, 0, sizeof(start));
    start.cb = sizeof(start);
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in;
    start.hStdOutput = out;
    start.hStdError = out;
    std::string line = CommandLine(program, args);
    PROCESS_INFORMATION child;
    const BOOL started = CreateProcessA(program, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &start, &child);
    CloseHandle(out);
    CloseHandle(in);
    if (!started) return -1;
    CloseHandle(child.hThread);
    const int pid = static_cast<int>(child.dwProcessId);
    std::lock_guard<std::mutex> guard(g_childrenMutex);
    g_children[pid] = child.hProcess;
    return pid;
}

bool ZqxTestProcessRunning(int pid) {
    if (IsUnixChild(pid)) return UnixRunning(pid);
    std::lock_guard<std::mutex> guard(g_childrenMutex);
    auto found = g_children.find(pid);
    return found != g_children.end() && WaitForSingleObject(found->second, 0) == WAIT_TIMEOUT;
}

void ZqxTestStopProcess(int pid, uint32_t waitMs) {
    if (IsUnixChild(pid)) {
        StopUnix(pid, waitMs);
        return;
    }
    HANDLE process;
    {
        std::lock_guard<std::mutex> guard(g_childrenMutex);
        auto found = g_children.find(pid);
        if (found == g_children.end()) return;
        process = found->second;
        g_children.erase(found);
    }
    // Windows has no polite stop for a console program that is not ours to signal.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, waitMs);
    }
    CloseHandle(process);
}

std::string ZqxTestFindProgram(const char* name) {
    if (!name || !*name) return std::string();
    char found[MAX_PATH];
    std::string file = std::string(name) + ".exe";
    DWORD n = SearchPathA(nullptr, file.c_str(), nullptr, sizeof(found), found, nullptr);
    if (n > 0 && n < sizeof(found)) return found;
    // Under Wine, a Linux program of the same name serves as well.
    if (!UnixPathsWork()) return std::string();
    for (const char* dir :
         {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        const std::string candidate = std::string(dir) + "/" + name;
        if (IsFile(OnUnixSide(candidate))) return candidate;
    }
    return std::string();
}

std::string ZqxTestMakeTempDir(const char* prefix) {
    char base[MAX_PATH];
    DWORD n = 0;
    if (UnixPathsWork()) {
        n = static_cast<DWORD>(std::snprintf(base, sizeof(base), "/tmp/"));
    } else {
        n = GetTempPathA(sizeof(base), base);
    }
    if (n == 0 || n >= sizeof(base)) return std::string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char path[MAX_PATH + 64];
        std::snprintf(path, sizeof(path), "%s%s.%08lx%02x", base, prefix ? prefix : "zqx",
                      static_cast<unsigned long>(GetTickCount() ^ GetCurrentProcessId() << 16),
                      attempt);
        if (CreateDirectoryA(path, nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return std::string();
}

bool ZqxTestIsAdministrator() {
    BOOL member = FALSE;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                 0, 0, 0, 0, &admins)) {
        if (!CheckTokenMembership(nullptr, admins, &member)) member = FALSE;
        FreeSid(admins);
    }
    return member != FALSE;
}

uint32_t ZqxTestRaiseOpenFileLimit(uint32_t want) {
    return want;  // sockets and handles have no such per-process limit here
}

// The benchmarks that use the bare wake-up run on Linux only.
int ZqxTestBareWakeCreate() {
    return -1;
}

void ZqxTestBareWakeClose(int) {}

void ZqxTestBareWakeSignal(int) {}

void ZqxTestBareWakeDrain(int) {}

int ZqxTestBareWait(ZQX_SOCKET, int) {
    return 0;
}
