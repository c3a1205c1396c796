// Kept deflate and inflate streams, per owning thread or borrowed; see zlib_stream.h.
#include "connection/zlib_stream.h"

#include <zlib.h>

#include <cstring>
#include <mutex>
#include <new>

namespace zqx {

constexpr int kLevel = 6;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

// One deflate and one inflate stream, each set up on its first message. The deflate stream is
// reset after a message (Refresh) or, if nobody did, before the next; the inflate stream, whose
// reset costs next to nothing, before every message. When a set-up fails (no memory) the
// one-shot call is used instead.
struct ZlibStreams {
    z_stream deflater;
    z_stream inflater;
    bool deflateReady = false;
    bool deflateUsed = false;  // a message went through since the last reset
    bool inflateReady = false;
    ZlibStreams* nextSpare = nullptr;

    bool BeginDeflate() {
        if (deflateReady) {
            if (deflateUsed && deflateReset(&deflater) != Z_OK) return false;
            deflateUsed = false;
            return true;
        }
        std::memset(&deflater, 0, sizeof(deflater));
        deflateReady = deflateInit2(&deflater, kLevel, Z_DEFLATED, kWindowBits, kMemLevel,
                                    Z_DEFAULT_STRATEGY) == Z_OK;
        return deflateReady;
    }
    bool BeginInflate() {
        if (inflateReady) return inflateReset(&inflater) == Z_OK;
        std::memset(&inflater, 0, sizeof(inflater));
        inflateReady = inflateInit(&inflater) == Z_OK;
        return inflateReady;
    }
    void Refresh() {
        if (deflateReady && deflateUsed && deflateReset(&deflater) == Z_OK) deflateUsed = false;
    }
    ~ZlibStreams() {
        if (deflateReady) deflateEnd(&deflater);
        if (inflateReady) inflateEnd(&inflater);
    }
};

namespace {

// A plain pointer: nothing of it runs at thread exit.
thread_local ZlibStreams* t_owned = nullptr;

// Sets lent to threads without an owner, one per call; as many as were ever in use at once.
class CSpareStreams {
public:
    ~CSpareStreams() {
        while (head) {
            ZlibStreams* s = head;
            head = s->nextSpare;
            delete s;
        }
    }
    ZlibStreams* Take() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (head) {
                ZlibStreams* s = head;
                head = s->nextSpare;
                return s;
            }
        }
        return new (std::nothrow) ZlibStreams;
    }
    // The set goes back ready for its next message.
    void Give(ZlibStreams* s) {
        s->Refresh();
        std::lock_guard<std::mutex> guard(mutex);
        s->nextSpare = head;
        head = s;
    }

private:
    std::mutex mutex;
    ZlibStreams* head = nullptr;
};

CSpareStreams& Spares() {
    static CSpareStreams spares;
    return spares;
}

// The streams for one call: the thread's own set, or a spare one lent for the call (NULL when
// none could be made).
class CStreamsForCall {
public:
    CStreamsForCall() : streams(t_owned), lent(t_owned == nullptr) {
        if (lent) streams = Spares().Take();
    }
    ~CStreamsForCall() {
        if (lent && streams) Spares().Give(streams);
    }
    CStreamsForCall(const CStreamsForCall&) = delete;
    CStreamsForCall& operator=(const CStreamsForCall&) = delete;

    ZlibStreams* streams;

private:
    bool lent;
};

// Runs a freshly reset stream over the whole message in one call: 1 and *size when it ended
// within capacity bytes.
int Finish(z_stream& s, int (*step)(z_streamp, int), unsigned char* dst, uint32_t capacity,
           const unsigned char* src, uint32_t len, uint32_t* size) {
    s.next_in = const_cast<Bytef*>(src);
    s.avail_in = len;
    s.next_out = dst;
    s.avail_out = capacity;
    if (step(&s, Z_FINISH) != Z_STREAM_END) return 0;
    *size = capacity - s.avail_out;
    return 1;
}

}  // namespace

CThreadStreams::CThreadStreams() : owned(nullptr) {
    if (t_owned) return;
    owned = Spares().Take();
    t_owned = owned;
}

CThreadStreams::~CThreadStreams() {
    if (!owned) return;
    t_owned = nullptr;
    Spares().Give(owned);
}

int CompressMessage(unsigned char* dst, uint32_t capacity, const unsigned char* src, uint32_t len,
                    uint32_t* size) {
    CStreamsForCall call;
    if (!call.streams || !call.streams->BeginDeflate()) {
        uLongf n = capacity;
        if (compress2(dst, &n, src, len, kLevel) != Z_OK) return 0;
        *size = static_cast<uint32_t>(n);
        return 1;
    }
    // A stream left unfinished by a full output is put right by the reset.
    call.streams->deflateUsed = true;
    return Finish(call.streams->deflater, deflate, dst, capacity, src, len, size);
}

int UncompressMessage(unsigned char* dst, uint32_t capacity, const unsigned char* src, uint32_t len,
                      uint32_t* size) {
    CStreamsForCall call;
    if (!call.streams || !call.streams->BeginInflate()) {
        uLongf n = capacity;
        if (uncompress(dst, &n, src, len) != Z_OK) return 0;
        *size = static_cast<uint32_t>(n);
        return 1;
    }
    // As uncompress: only a whole stream that fits counts; bytes after its end are ignored. A
    // stream stopped midway is put right by the next reset.
    return Finish(call.streams->inflater, inflate, dst, capacity, src, len, size);
}

}  // namespace zqx
