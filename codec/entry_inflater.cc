#include "codec/entry_inflater.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace codec {

struct EntryInflater::Stream {
  z_stream z{};
};

EntryInflater::EntryInflater(EntryData& input, uint64_t room, std::vector<uint8_t>& input_buffer)
    : stream_(new (std::nothrow) Stream), input_(input), room_(room), input_buffer_(input_buffer) {
  // zlib format, 15-bit window: raw deflate and gzip data are refused.
  if (stream_ == nullptr || inflateInit(&stream_->z) != Z_OK) {
    delete stream_;
    stream_ = nullptr;
    finished_ = true;
    outcome_.end = InflateEnd::kOutOfMemory;
    outcome_.fault_address = platform::CallSiteAddress();
  }
}

EntryInflater::~EntryInflater() {
  if (stream_ == nullptr) return;
  inflateEnd(&stream_->z);
  delete stream_;
}

size_t EntryInflater::Next(uint8_t* out, size_t capacity) {
  // zlib counts output in uInt; a piece never needs more than this.
  constexpr size_t kLargestPiece = size_t{1} << 30;
  if (finished_) return 0;
  z_stream& stream = stream_->z;
  for (;;) {
    if (stream.avail_in == 0 && !input_done_) {
      const size_t got = input_.Next(input_buffer_.data(), input_buffer_.size());
      input_done_ = got == 0;
      stream.next_in = input_buffer_.data();
      stream.avail_in = static_cast<uInt>(got);
    }
    // With no room left inflate is still called: the stream may end (block
    // end, checksum) without producing another byte.
    const uint64_t left = room_ - outcome_.bytes;
    const uInt space =
        static_cast<uInt>(std::min<uint64_t>(left, std::min(capacity, kLargestPiece)));
    stream.next_out = out;
    stream.avail_out = space;
    const int result = inflate(&stream, Z_NO_FLUSH);
    const uInt made = space - stream.avail_out;
    outcome_.bytes += made;
    if (result == Z_OK) {
      if (made != 0) return made;
      continue;
    }
    // No progress only for want of input: fetch more.
    if (result == Z_BUF_ERROR && stream.avail_in == 0 && !input_done_) continue;
    finished_ = true;
    if (result == Z_STREAM_END) {
      outcome_.end = InflateEnd::kCleanEnd;
    } else if (result == Z_MEM_ERROR) {
      outcome_.end = InflateEnd::kOutOfMemory;
      outcome_.fault_address = platform::CallSiteAddress();
    }
    // Z_BUF_ERROR otherwise: cut off, or no room for more; Z_DATA_ERROR,
    // Z_NEED_DICT, Z_STREAM_ERROR: the stream is damaged.
    return made;
  }
}

}  // namespace codec
