// For builds without libdeflate: zlib in one call over the whole buffer.
#include <zlib.h>

#include <limits>
#include <new>

#include "codec/whole_inflate.h"

namespace codec {

WholeInflater::WholeInflater() {
  z_stream* stream = new (std::nothrow) z_stream{};
  if (stream != nullptr && inflateInit(stream) != Z_OK) {
    delete stream;
    stream = nullptr;
  }
  state_ = stream;
}

WholeInflater::~WholeInflater() {
  z_stream* stream = static_cast<z_stream*>(state_);
  if (stream == nullptr) return;
  inflateEnd(stream);
  delete stream;
}

bool WholeInflater::Inflate(const uint8_t* input, size_t input_size, uint8_t* output, size_t room,
                            size_t& produced) {
  z_stream* stream = static_cast<z_stream*>(state_);
  constexpr size_t kMostInOneCall = std::numeric_limits<uInt>::max();
  if (stream == nullptr || input_size > kMostInOneCall || room > kMostInOneCall) return false;
  // Clears what an earlier stream left, even one that broke off midway, so each call starts at a
  // zlib header.
  if (inflateReset(stream) != Z_OK) return false;
  stream->next_in = const_cast<Bytef*>(input);
  stream->avail_in = static_cast<uInt>(input_size);
  stream->next_out = output;
  stream->avail_out = static_cast<uInt>(room);
  // zlib gives Z_STREAM_END only after the Adler-32 at the end has matched. Input that is cut
  // short or output that does not fit gives another result, hence false.
  const int result = inflate(stream, Z_FINISH);
  // Set for a failed stream too, but left alone by the early returns above. With a room of 100 and
  // 30 unused it is 70.
  produced = room - stream->avail_out;
  return result == Z_STREAM_END;
}

}  // namespace codec
