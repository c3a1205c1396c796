// Order sounds on a desktop without the multimedia library: one background worker hands the
// file to a command-line player (no shell is involved, so a path is only ever a path). The
// worker starts with the first request, so a host without sounds gets no thread.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/zqx_sound.h"

extern char** environ;

namespace {

// Players tried in this order; the first one that starts is kept. "--" ends the options, so a
// file name that begins with '-' is not taken for one.
struct Player {
    const char* program;
    const char* option;  // NULL for none
};
const Player kPlayers[] = {{"aplay", "-q"}, {"paplay", nullptr}, {"pw-play", nullptr}};
constexpr int kPlayerCount = static_cast<int>(sizeof(kPlayers) / sizeof(kPlayers[0]));

// Never destroyed: the detached worker may still wait on it while the process exits.
struct SoundState {
    std::mutex mutex;
    std::condition_variable wake;
    bool capture = false;
    std::vector<std::string> captured;
    bool workerStarted = false;
    bool hasPending = false;
    std::string pending;
    // The worker's own: index of the player that worked, -1 unknown, -2 none installed.
    int player = -1;
};

SoundState& State() {
    static SoundState* state = new SoundState;
    return *state;
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Starts one player on the file and waits for it; false when the program could not start.
bool RunPlayer(const Player& player, const std::string& path) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // The player's chatter must not land in the host's terminal or pipes.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = player.program;
    std::string option = player.option ? player.option : "";
    std::string endOfOptions = "--";
    std::string file = path;
    std::vector<char*> argv{&program[0]};
    if (player.option) argv.push_back(&option[0]);
    argv.push_back(&endOfOptions[0]);
    argv.push_back(&file[0]);
    argv.push_back(nullptr);
    // The player gets none of the host's descriptors and starts with default signal handling.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A player that could not be executed exits with 127 (older C libraries report it so).
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

void Play(SoundState& state, const std::string& path) {
    if (state.player == -2 || !IsRegularFile(path)) return;
    // The player that worked last time, unless it has gone since; then look again.
    if (state.player >= 0 && RunPlayer(kPlayers[state.player], path)) return;
    for (int i = 0; i < kPlayerCount; ++i) {
        if (RunPlayer(kPlayers[i], path)) {
            state.player = i;
            return;
        }
    }
    state.player = -2;
}

void* Worker(void*) {
    SoundState& state = State();
    for (;;) {
        std::string path;
        {
            std::unique_lock<std::mutex> lock(state.mutex);
            state.wake.wait(lock, [&state] { return state.hasPending; });
            path.swap(state.pending);
            state.hasPending = false;
        }
        Play(state, path);
    }
    return nullptr;
}

// Called with the state's mutex held.
bool StartWorker(SoundState& state) {
    if (state.workerStarted) return true;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The worker runs code of the object it lives in (this library, or an adapter it is linked
    // into): that object must stay mapped even if the host unloads it, so it is pinned first.
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&Worker), &self) != 0 && self.dli_fname != nullptr)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    // The worker blocks every signal (it inherits the mask), so the host's handlers never run
    // on it.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_t thread;
    state.workerStarted = pthread_create(&thread, &attr, Worker, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
    return state.workerStarted;
}

}  // namespace

void ZqxPlaySoundAsync(const char* path) {
    if (path == nullptr || path[0] == '\0') return;
    SoundState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    if (state.capture) {
        state.captured.emplace_back(path);
        return;
    }
    // Without a worker the sound is dropped: a notice never waits for a sound.
    if (!StartWorker(state)) return;
    state.pending = path;
    state.hasPending = true;
    state.wake.notify_one();
}

void ZqxTestCaptureSounds(bool capture) {
    SoundState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    state.capture = capture;
    state.captured.clear();
}

std::vector<std::string> ZqxTestCapturedSounds() {
    SoundState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    return state.captured;
}
