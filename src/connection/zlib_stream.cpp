// A per-thread deflate stream; see zlib_stream.h.
#include "connection/zlib_stream.h"

#include <zlib.h>

#include <cstring>

namespace zqx {
namespace {

constexpr int kLevel = 6;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

// Set up on a thread's first message and ended with the thread. When the set-up fails (no
// memory) the one-shot compress2 is used instead.
struct DeflateStream {
    z_stream stream;
    bool ready = false;

    bool Begin() {
        if (ready) return deflateReset(&stream) == Z_OK;
        std::memset(&stream, 0, sizeof(stream));
        ready = deflateInit2(&stream, kLevel, Z_DEFLATED, kWindowBits, kMemLevel,
                             Z_DEFAULT_STRATEGY) == Z_OK;
        return ready;
    }
    ~DeflateStream() {
        if (ready) deflateEnd(&stream);
    }
};

thread_local DeflateStream t_deflate;

}  // namespace

int CompressMessage(unsigned char* dst, uint32_t capacity, const unsigned char* src, uint32_t len,
                    uint32_t* size) {
    if (!t_deflate.Begin()) {
        uLongf n = capacity;
        if (compress2(dst, &n, src, len, kLevel) != Z_OK) return 0;
        *size = static_cast<uint32_t>(n);
        return 1;
    }
    z_stream& s = t_deflate.stream;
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
