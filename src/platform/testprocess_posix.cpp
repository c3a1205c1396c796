// Background child processes for tests, stopped by the process id that started them.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "platform/zqx_testprocess.h"

// Starts a child in the background, tells whether it still runs and stops it, and offers small
// helpers to find a program, make a scratch folder and check for root. The process id returned by
// the start is the only state, and the caller keeps it. Both the running check and the stop use
// waitpid, so whichever first sees the child ended also reaps it.
extern char** environ;

int ZqxTestStartProcess(const char* program, const std::vector<std::string>& args,
                        const char* logFile) {
    if (!program) return -1;
    // Everything the child needs is made before fork: between fork and exec only
    // async-signal-safe calls are allowed.
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& t : texts)
        argv.push_back(&t[0]);
    argv.push_back(nullptr);
    const char* log = logFile ? logFile : "/dev/null";
    pid_t parent = getpid();

    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal will come; the changed
        // parent id shows that, and the child leaves by itself.
        if (getppid() != parent) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int out = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        // execve returns only on failure. The caller already has a valid process id then, and sees
        // merely a child that ended with 127.
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    return pid;
}

bool ZqxTestProcessRunning(int pid) {
    if (pid <= 0) return false;
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // 0 means the child has not ended. The call that finds it ended reaps it, and later calls get
    // -1, which also reads as not running.
    return r == 0;
}

void ZqxTestStopProcess(int pid, uint32_t waitMs) {
    if (pid <= 0) return;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != 0) return;  // already ended (and now reaped)
    kill(pid, SIGTERM);
    // Looks every 5 ms: a waitMs of 12 gives looks at about 0, 5 and 10 ms before SIGKILL, and 0
    // goes to SIGKILL at once.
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
    // For "a:b" (size 3) start goes 0, 2, 4 and the loop ends; empty entries, such as the one an
    // unset PATH leaves in front, are skipped.
    while (start <= dirs.size()) {
        size_t stop = dirs.find(':', start);
        if (stop == std::string::npos) stop = dirs.size();
        std::string dir = dirs.substr(start, stop - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            struct stat st;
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
    // mkdtemp writes the chosen name over the X's in place, so path holds the real folder
    // afterwards.
    if (!mkdtemp(&path[0])) return std::string();
    // mkdtemp gives access to the owner alone; chmod opens the folder to other users regardless of
    // the umask.
    if (chmod(path.c_str(), 0777) != 0) {
        rmdir(path.c_str());
        return std::string();
    }
    return path;
}

bool ZqxTestIsAdministrator() {
    return geteuid() == 0;
}
