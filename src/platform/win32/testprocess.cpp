// Child processes for tests on Windows: run to completion with their own module search path,
// or in the background, stopped by the process id that started them.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/zqx_testprocess.h"

namespace {

// Background children by process id, with the handle that waits for them and ends them.
std::mutex g_childrenMutex;
std::map<int, HANDLE> g_children;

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
    std::lock_guard<std::mutex> guard(g_childrenMutex);
    auto found = g_children.find(pid);
    return found != g_children.end() && WaitForSingleObject(found->second, 0) == WAIT_TIMEOUT;
}

void ZqxTestStopProcess(int pid, uint32_t waitMs) {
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
    if (n == 0 || n >= sizeof(found)) return std::string();
    return found;
}

std::string ZqxTestMakeTempDir(const char* prefix) {
    char base[MAX_PATH];
    DWORD n = GetTempPathA(sizeof(base), base);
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
