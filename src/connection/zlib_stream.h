// The zlib calls of the frames. compress2 builds and frees about 270 KB of deflate state per
// call; a stream set up once per thread with compress2's parameters (level 6, window 15,
// memLevel 8, default strategy) and reset per message gives the same bytes at a fraction of the
// cost. Inflate state is small, and a kept inflate stream measured no faster than uncompress.
#pragma once

#include <cstdint>

namespace zqx {

// Like compress2(dst, &n, src, len, 6) with n = capacity: 1 and *size when the whole stream
// fits capacity bytes, 0 otherwise.
int CompressMessage(unsigned char* dst, uint32_t capacity, const unsigned char* src, uint32_t len,
                    uint32_t* size);

// uncompress(dst, &n, src, len) with n = capacity: 1 and *size when a complete stream
// decompresses within capacity bytes, 0 otherwise.
int UncompressMessage(unsigned char* dst, uint32_t capacity, const unsigned char* src, uint32_t len,
                      uint32_t* size);

}  // namespace zqx
