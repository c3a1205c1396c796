// The zlib calls of the frames. compress2 builds and frees about 270 KB of deflate state per
// call and uncompress about 7 KB of inflate state; streams set up once (deflate with compress2's
// parameters: level 6, window 15, memLevel 8, default strategy; inflate as uncompress sets it
// up) and reset per message give the same bytes with no heap call per message.
//
// Who keeps the streams: nobody for long. A shared list holds the spare sets (as many as were
// ever in use at once); a call borrows one for its own length, or a thread holds one with a
// CThreadStreams for as long as that lives: the frame sender holds one across the encoding and
// the send of a frame, so the deflate stream's reset (clearing its 64 KB hash, the larger part
// of an encoding) comes after the frame is on the wire, and an idle trader keeps no set at
// all. A reset stream gives the same bytes wherever its reset happened. Nothing is left to run
// at thread exit (a thread_local object with a destructor is not safe everywhere).
#pragma once

#include <cstdint>

namespace zqx {

struct ZlibStreams;

// Gives the calling thread a set of streams for the lifetime of the object; at its end the set
// is reset and goes back to the spare sets. One made on a thread that already has one does
// nothing.
class CThreadStreams {
public:
    CThreadStreams();
    ~CThreadStreams();
    CThreadStreams(const CThreadStreams&) = delete;
    CThreadStreams& operator=(const CThreadStreams&) = delete;

private:
    ZlibStreams* owned;
};

// Like compress2(dst, &n, src, len, 6) with n = capacity: 1 and *size when the whole stream
// fits capacity bytes, 0 otherwise.
int CompressMessage(unsigned char* dst, uint32_t capacity, const unsigned char* src, uint32_t len,
                    uint32_t* size);

// uncompress(dst, &n, src, len) with n = capacity: 1 and *size when a complete stream
// decompresses within capacity bytes, 0 otherwise.
int UncompressMessage(unsigned char* dst, uint32_t capacity, const unsigned char* src, uint32_t len,
                      uint32_t* size);

}  // namespace zqx
