// A per-thread deflate stream; see zlib_stream.h.
#include "connection/zlib_stream.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "platform/zqx_thread_slot.h"

namespace zqx {
namespace {

constexpr int kLevel = 6;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

// Set up on a thread's first message and released as the thread ends, by the platform's
// thread slot (a thread_local object's destructor is not safe on every system). When the
// set-up fails (no memory) the one-shot compress2 is used instead.
struct DeflateStream {
    z_stream stream;
};

void ZQX_SLOT_END_CALL EndStream(void* value) {
    DeflateStream* d = static_cast<DeflateStream*>(value);
    deflateEnd(&d->stream);
    delete d;
}

// The calling thread's stream, reset for a new message; NULL when none can be had.
DeflateStream* ThreadStream() {
    static const int slot = ZqxNewThreadSlot(&EndStream);
    if (slot < 0) return nullptr;
    if (void* kept = ZqxThreadSlotValue(slot)) {
        DeflateStream* d = static_cast<DeflateStream*>(kept);
        return deflateReset(&d->stream) == Z_OK ? d : nullptr;
    }
    DeflateStream* d = new (std::nothrow) DeflateStream;
    if (!d) return nullptr;
    std::memset(&d->stream, 0, sizeof(d->stream));
    if (deflateInit2(&d->stream, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        delete d;
        return nullptr;
    }
    if (!ZqxSetThreadSlotValue(slot, d)) {
        EndStream(d);
        return nullptr;
    }
    return d;
}

}  // namespace

int CompressMessage(unsigned char* dst, uint32_t capacity, const unsigned char* src, uint32_t len,
                    uint32_t* size) {
    DeflateStream* d = ThreadStream();
    if (!d) {
        uLongf n = capacity;
        if (compress2(dst, &n, src, len, kLevel) != Z_OK) return 0;
        *size = static_cast<uint32_t>(n);
        return 1;
    }
    z_stream& s = d->stream;
    s.next_in = const_cast<Bytef*>(src);
    s.avail_in = len;
    s.next_out = dst;
    s.avail_out = capacity;
    // A stream left unfinished by a full output is put right by the next reset.
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) return 0;
    *size = capacity - s.avail_out;
    return 1;
}

int UncompressMessage(unsigned char* dst, uint32_t capacity, const unsigned char* src, uint32_t len,
                      uint32_t* size) {
    uLongf n = capacity;
    if (uncompress(dst, &n, src, len) != Z_OK) return 0;
    *size = static_cast<uint32_t>(n);
    return 1;
}

}  // namespace zqx
