// For builds without libdeflate: zlib in one call over the whole buffer.
#include <zlib.h>

#include <limits>
#include <new>

#include "codec/whole_deflate.h"

namespace codec {

namespace {

// zlib counts the bytes of one call in uInt, so Deflate refuses a larger size before its casts
// could cut it short.
constexpr size_t kMostInOneCall = std::numeric_limits<uInt>::max();

z_stream* Stream(void* state) { return static_cast<z_stream*>(state); }

}  // namespace

WholeDeflater::WholeDeflater(int level) {
  // The braces zero the struct: null allocator fields make zlib use its own, as deflateInit needs
  // them set beforehand.
  z_stream* stream = new (std::nothrow) z_stream{};
  if (stream != nullptr && deflateInit(stream, level) != Z_OK) {
    delete stream;
    stream = nullptr;
  }
  state_ = stream;
}

WholeDeflater::~WholeDeflater() {
  if (state_ == nullptr) return;
  deflateEnd(Stream(state_));
  delete Stream(state_);
}

size_t WholeDeflater::Bound(size_t input_size) const {
  return deflateBound(Stream(state_), static_cast<uLong>(input_size));
}

size_t WholeDeflater::Deflate(const uint8_t* input, size_t input_size, uint8_t* output,
                              size_t room) {
  z_stream* stream = Stream(state_);
  if (input_size > kMostInOneCall || room > kMostInOneCall) return 0;
  // Makes one state serve buffer after buffer at the same level. A null stream gets an error from
  // zlib, so it ends here too.
  if (deflateReset(stream) != Z_OK) return 0;
  stream->next_in = const_cast<Bytef*>(input);
  stream->avail_in = static_cast<uInt>(input_size);
  stream->next_out = output;
  stream->avail_out = static_cast<uInt>(room);
  // Z_FINISH asks for the whole stream at once; running out of room gives another result and
  // counts as failure. With a room of 100 and 40 left over, the size is 60.
  if (deflate(stream, Z_FINISH) != Z_STREAM_END) return 0;
  return room - stream->avail_out;
}

}  // namespace codec
