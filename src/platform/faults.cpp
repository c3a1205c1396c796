// The failure injection points: empty unless the test support library fills them.
#include <atomic>

#include "platform/zqx_faults.h"

namespace {
std::atomic<ZqxFaultProbe> g_fail{nullptr};
std::atomic<ZqxWriteLimitProbe> g_writeLimit{nullptr};
std::atomic<ZqxPauseProbe> g_pause{nullptr};
}  // namespace

void ZqxSetFaultProbes(ZqxFaultProbe fail, ZqxWriteLimitProbe writeLimit) {
    g_fail.store(fail);
    g_writeLimit.store(writeLimit);
}

bool ZqxFaultInjected(ZqxFault fault) {
    const ZqxFaultProbe probe = g_fail.load(std::memory_order_acquire);
    return probe != nullptr && probe(fault);
}

size_t ZqxFileWriteAllowed(size_t done, size_t chunk) {
    const ZqxWriteLimitProbe probe = g_writeLimit.load(std::memory_order_acquire);
    const long long limit = probe != nullptr ? probe() : -1;
    if (limit < 0) return chunk;
    const size_t bytes = static_cast<size_t>(limit);
    if (done >= bytes) return 0;
    // With a limit of 10 and 8 bytes done, a chunk of 5 is cut to 2.
    return chunk < bytes - done ? chunk : bytes - done;
}

void ZqxSetPauseProbe(ZqxPauseProbe probe) {
    g_pause.store(probe);
}

void ZqxPauseAt(ZqxPause point) {
    const ZqxPauseProbe probe = g_pause.load(std::memory_order_acquire);
    if (probe != nullptr) probe(point);
}
