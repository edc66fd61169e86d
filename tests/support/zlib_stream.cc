/*
 * Runs one deflate stream over the content in slices, writing into a single buffer that is sized
 * up front and never grown. Each slice but the last ends with the caller's flush, and the last one
 * finishes the stream.
 */
#include "tests/support/zlib_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace testing_support {

namespace {

void Check(bool held, const char* what) {
  if (held) return;
  std::fprintf(stderr, "ZlibDeflate: %s\n", what);
  std::abort();
}

}  // namespace

std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& content, int level, int strategy,
                                 int window_bits, size_t flush_every, int flush) {
  z_stream stream{};
  Check(deflateInit2(&stream, level, Z_DEFLATED, window_bits, 8, strategy) == Z_OK,
        "deflateInit2 refused the arguments");
  // Every flush adds a few bytes on top of the bound for one block.
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(content.size())) +
                           content.size() / 4 + 1024);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  size_t at = 0;
  int result = Z_OK;
  // With 10 bytes and flush_every 4, the slices are 4, 4 and 2 bytes. Without flushes, the step
  // exceeds the content, so the first call is also the finishing one.
  const size_t step = flush_every != 0 ? flush_every : content.size() + 1;
  // The test comes last because empty content still needs one call with Z_FINISH to give a
  // complete stream.
  do {
    const size_t count = std::min(step, content.size() - at);
    stream.next_in = const_cast<Bytef*>(content.data() + at);
    stream.avail_in = static_cast<uInt>(count);
    at += count;
    result = deflate(&stream, at == content.size() ? Z_FINISH : flush);
    Check(result == Z_OK || result == Z_STREAM_END, "deflate failed");
  } while (at < content.size());
  // Z_OK from the finishing call means that output was still pending when the buffer filled up.
  Check(result == Z_STREAM_END, "the stream outgrew its room");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace testing_support
