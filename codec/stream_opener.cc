#include "codec/stream_opener.h"

#include <zlib.h>

#include <limits>
#include <new>

namespace codec {

namespace {

z_stream* Inflater(void* state) { return static_cast<z_stream*>(state); }

bool BitAt(const std::vector<uint8_t>& bytes, size_t bit) {
  return (bytes[bit / 8] >> (bit % 8)) & 1;
}

}  // namespace

StreamOpener::StreamOpener() {
  z_stream* inflater = new (std::nothrow) z_stream{};
  if (inflater != nullptr && inflateInit2(inflater, -MAX_WBITS) != Z_OK) {
    delete inflater;
    inflater = nullptr;
  }
  inflater_ = inflater;
}

StreamOpener::~StreamOpener() {
  if (inflater_ == nullptr) return;
  inflateEnd(Inflater(inflater_));
  delete Inflater(inflater_);
}

bool StreamOpener::LeaveOpen(std::vector<uint8_t>& stream, size_t& size) {
  z_stream* inflater = Inflater(inflater_);
  if (inflater == nullptr || size == 0 || size > std::numeric_limits<uInt>::max()) return false;
  if (scratch_.empty()) scratch_.resize(64 * 1024);
  if (inflateReset(inflater) != Z_OK) return false;
  inflater->next_in = stream.data();
  inflater->avail_in = static_cast<uInt>(size);
  // Z_BLOCK stops at the end of every block, where data_type holds 128 and
  // the bits left unread in the last byte taken; the next block's header,
  // whose first bit says whether it is the final one, starts there. The
  // first block's starts the stream.
  size_t header = 0;
  bool final_block = BitAt(stream, 0);
  for (;;) {
    inflater->next_out = scratch_.data();
    inflater->avail_out = static_cast<uInt>(scratch_.size());
    if (inflate(inflater, Z_BLOCK) != Z_OK) return false;
    if ((inflater->data_type & 128) == 0) continue;  // the output was full
    if (final_block) break;
    header = (size - inflater->avail_in) * 8 - (inflater->data_type & 7);
    if (header >= size * 8) return false;
    final_block = BitAt(stream, header);
  }
  const size_t used = size - inflater->avail_in;
  const int unread = inflater->data_type & 7;
  stream.resize(used);
  stream[header / 8] &= static_cast<uint8_t>(~(1u << (header % 8)));
  // The bits after the last end-of-block code: zero, a stored block's
  // header (not final, type 00) where there are three, padding after it.
  stream[used - 1] &= static_cast<uint8_t>(0xFF >> unread);
  if (unread < 3) stream.push_back(0);
  for (const uint8_t byte : {0x00, 0x00, 0xFF, 0xFF}) stream.push_back(byte);
  size = stream.size();
  return true;
}

}  // namespace codec
