// Order sounds through the multimedia library's PlaySoundA, loaded on first use: a host that
// never plays a sound never loads winmm. The system plays asynchronously, so the caller never
// waits; a newer request cuts an older one short, as asynchronous playing does.
#include <windows.h>

#include <mutex>

#include "platform/zqx_sound.h"

namespace {

typedef BOOL(WINAPI* PlaySoundFunction)(LPCSTR, HMODULE, DWORD);

// PlaySound's flags, fixed by the system (mmsystem.h).
const DWORD kAsync = 0x0001;
const DWORD kFileName = 0x00020000;

struct SoundState {
    std::mutex mutex;
    bool looked = false;
    PlaySoundFunction play = nullptr;
};

SoundState& State() {
    static SoundState* state = new SoundState;  // never destroyed: used until the process ends
    return *state;
}

}  // namespace

void ZqxSystemPlaySound(const char* path) {
    SoundState& state = State();
    PlaySoundFunction play;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        if (!state.looked) {
            state.looked = true;
            HMODULE winmm = LoadLibraryA("winmm.dll");
            if (winmm)
                state.play = reinterpret_cast<PlaySoundFunction>(
                    reinterpret_cast<void*>(GetProcAddress(winmm, "PlaySoundA")));
        }
        play = state.play;
    }
    // A missing file is left to the system (which may play its default sound); no error.
    if (play) play(path, nullptr, kAsync | kFileName);
}
