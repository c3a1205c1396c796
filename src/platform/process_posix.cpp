// Child processes for tests: a program run with its own module search path.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/zqx_testhooks.h"

// Runs a program to its end and returns its exit code, together with what it wrote to standard
// output. The argument and environment texts are built as strings first, then as pointer arrays
// into those strings, so the strings have to live until the spawn is done. The parent reads the
// pipe to its end before it waits for the child, because a child blocked on a full pipe would
// never exit. Standard error is not redirected.
extern char** environ;

namespace {

const char kSearchPathVariable[] = "LD_LIBRARY_PATH";

// The parent's environment with the module search path replaced.
std::vector<std::string> ChildEnvironment(const char* libraryDir) {
    std::vector<std::string> env;
    const size_t nameLength = sizeof(kSearchPathVariable) - 1;
    for (char** e = environ; e && *e; ++e) {
        // The '=' right after the 15 characters of the name is required, so LD_LIBRARY_PATH_64=x
        // is kept: it has '_' at that place.
        if (std::strncmp(*e, kSearchPathVariable, nameLength) == 0 && (*e)[nameLength] == '=')
            continue;
        env.emplace_back(*e);
    }
    env.push_back(std::string(kSearchPathVariable) + "=" + (libraryDir ? libraryDir : ""));
    return env;
}

// The result points into texts, which must not change or go away while it is used; the closing
// null marks the end of the array for the spawn.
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
    // Close-on-exec keeps both ends out of programs started elsewhere; the copy that dup2 makes on
    // standard output does not inherit the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // As long as the parent holds a write end, read never reports the end of the output.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[4096];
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
    // A child ended by a signal has no exit code and gives -1, like a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
