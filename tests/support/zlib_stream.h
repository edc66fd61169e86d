// zlib's own deflate streams, with the flushes a stream of several blocks
// needs.
#ifndef QUORVANE_TESTS_SUPPORT_ZLIB_STREAM_H_
#define QUORVANE_TESTS_SUPPORT_ZLIB_STREAM_H_

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

// `content` deflated by zlib at `level` with `strategy`; `window_bits` as
// deflateInit2 takes them (negative: raw deflate, no zlib header). Every
// `flush_every` bytes (none when 0), a flush of kind `flush` ends a block.
// Aborts where zlib refuses: a wrong argument in the caller.
std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& content, int level,
                                 int strategy = Z_DEFAULT_STRATEGY, int window_bits = 15,
                                 size_t flush_every = 0, int flush = Z_NO_FLUSH);

}  // namespace testing_support

#endif  // QUORVANE_TESTS_SUPPORT_ZLIB_STREAM_H_
