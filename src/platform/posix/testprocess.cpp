// Child processes for tests: run to completion with their own module search path, or in the
// background and stopped by the process id that started them.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/zqx_testfloor.h"
#include "platform/zqx_testprocess.h"

// Runs helper programs for tests in two ways. ZqxTestRunProgram blocks, gathers standard output
// through a pipe and returns the exit code. ZqxTestStartProcess returns a process id at once, and
// the caller then polls or stops that id, which also reaps the child. Only the blocking form
// replaces the module search path; a background child gets the parent's environment as it is.
extern char** environ;

namespace {

const char kSearchPathVariable[] = "LD_LIBRARY_PATH";

// The parent's environment with the module search path replaced.
std::vector<std::string> ChildEnvironment(const char* libraryDir) {
    std::vector<std::string> env;
    const size_t nameLength = sizeof(kSearchPathVariable) - 1;
    for (char** e = environ; e && *e; ++e) {
        // The '=' test keeps variables that merely begin with the same name, such as
        // LD_LIBRARY_PATH_64.
        if (std::strncmp(*e, kSearchPathVariable, nameLength) == 0 && (*e)[nameLength] == '=')
            continue;
        env.emplace_back(*e);
    }
    env.push_back(std::string(kSearchPathVariable) + "=" + (libraryDir ? libraryDir : ""));
    return env;
}

// The pointers lead into the strings' own buffers, so texts must outlive the result and stay
// unchanged while it is used. The closing null is what exec needs to find the end.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(&t[0]);
    out.push_back(nullptr);
    return out;
}

}  // namespace

int ZqxTestRunProgram(const char* program, const std::vector<std::string>& args,
                      const char* libraryDir, std::string* output) {
    if (output) output->clear();
    if (!program) return -1;
    std::vector<std::string> argTexts{program};
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    std::vector<std::string> envTexts = ChildEnvironment(libraryDir);
    std::vector<char*> argv = Pointers(argTexts);
    std::vector<char*> envp = Pointers(envTexts);

    int fds[2];
    // Close-on-exec keeps the write end out of children that other threads start meanwhile; one
    // that held it would delay the end of the output. The copy made by dup2 does not carry the
    // flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never report the end.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[4096];
    // The pipe is emptied before waitpid: a child with more output than the pipe holds would block
    // on writing and never exit.
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n > 0) {
            if (output) output->append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child ended by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ZqxTestStartProcess(const char* program, const std::vector<std::string>& args,
                        const char* logFile) {
    if (!program) return -1;
    // Everything the child needs is made before fork: between fork and exec only
    // async-signal-safe calls are allowed.
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv = Pointers(texts);
    const char* log = logFile ? logFile : "/dev/null";
    pid_t parent = getpid();

    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal will come; the changed parent id
        // reveals that case.
        if (getppid() != parent) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int out = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execve(argv[0], argv.data(), environ);
        // A program that cannot be executed shows up as a child that exits with 127, since the
        // caller already has a valid process id.
        _exit(127);
    }
    return pid;
}

bool ZqxTestProcessRunning(int pid) {
    if (pid <= 0) return false;
    int status = 0;
    // This reaps a child that has ended, so after false the id may be reused and must not be
    // signalled.
    pid_t r = waitpid(pid, &status, WNOHANG);
    return r == 0;
}

void ZqxTestStopProcess(int pid, uint32_t waitMs) {
    if (pid <= 0) return;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != 0) return;  // already ended (and now reaped)
    kill(pid, SIGTERM);
    // A waitMs of 20 allows four checks about 5 ms apart; 0 goes straight from SIGTERM to SIGKILL.
    for (uint32_t waited = 0; waited < waitMs; waited += 5) {
        if (waitpid(pid, &status, WNOHANG) != 0) return;
        timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string ZqxTestFindProgram(const char* name) {
    if (!name || !*name) return std::string();
    std::string dirs;
    if (const char* path = getenv("PATH")) dirs = path;
    dirs += ":/usr/local/sbin:/usr/sbin:/sbin";
    size_t start = 0;
    // Each round moves start past the separator: "a:b" has size 3, so start goes 0, 2, 4 and the
    // loop ends. Empty entries are skipped, not read as the current directory.
    while (start <= dirs.size()) {
        size_t stop = dirs.find(':', start);
        if (stop == std::string::npos) stop = dirs.size();
        std::string dir = dirs.substr(start, stop - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            struct stat st;
            // Directories can pass the X_OK test too, so the file type is checked as well.
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = stop + 1;
    }
    return std::string();
}

std::string ZqxTestMakeTempDir(const char* prefix) {
    const char* base = getenv("TMPDIR");
    std::string path =
        std::string(base && *base ? base : "/tmp") + "/" + (prefix ? prefix : "zqx") + ".XXXXXX";
    // mkdtemp writes the chosen name over the X's in path itself.
    if (!mkdtemp(&path[0])) return std::string();
    // mkdtemp gives access to the owner alone; chmod opens the directory to processes of other
    // users, whatever the umask.
    if (chmod(path.c_str(), 0777) != 0) {
        rmdir(path.c_str());
        return std::string();
    }
    return path;
}

bool ZqxTestIsAdministrator() {
    return geteuid() == 0;
}

uint32_t ZqxTestRaiseOpenFileLimit(uint32_t want) {
    rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < want) {
        limit.rlim_cur = limit.rlim_max < want ? limit.rlim_max : want;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(limit.rlim_cur);
}

int ZqxTestBareWakeCreate() {
    return ::eventfd(0, EFD_CLOEXEC);
}

void ZqxTestBareWakeClose(int wake) {
    if (wake >= 0) ::close(wake);
}

void ZqxTestBareWakeSignal(int wake) {
    const uint64_t one = 1;
    const ssize_t done = ::write(wake, &one, sizeof(one));
    (void)done;
}

void ZqxTestBareWakeDrain(int wake) {
    uint64_t value = 0;
    const ssize_t done = ::read(wake, &value, sizeof(value));
    (void)done;
}

int ZqxTestBareWait(ZQX_SOCKET sock, int wake) {
    pollfd fds[2] = {{sock, POLLIN, 0}, {wake, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(fds, 2, -1);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return 0;
    if (fds[0].revents != 0) return 1;
    return fds[1].revents != 0 ? 2 : 0;
}
