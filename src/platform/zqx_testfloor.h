// The floor of a hand-off between two threads, for benchmarks: a bare wake-up (an eventfd) and
// a thread's wait on it together with a socket, with nothing of the library around them. Only
// benchmarks call these; where the system has no such wake-up, Create fails.
#pragma once

#include "ZqxPlatform.h"

// A wake-up, or -1.
int ZqxTestBareWakeCreate();
void ZqxTestBareWakeClose(int wake);
// One write: the thread waiting on the wake-up returns.
void ZqxTestBareWakeSignal(int wake);
// Takes the signal (one read).
void ZqxTestBareWakeDrain(int wake);
// Waits without limit on the socket (readable) and the wake-up together: 1 the socket, 2 the
// wake-up, 0 a failure.
int ZqxTestBareWait(ZQX_SOCKET sock, int wake);
