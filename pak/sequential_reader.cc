/*
 * Serves small reads from a 64 KiB buffer, refilled from the source once it is used up. position_
 * advances together with the buffer's read index, so at a refill it is the offset to fetch from.
 */
#include "pak/sequential_reader.h"

#include <algorithm>
#include <cstring>

namespace pak {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

SequentialReader::SequentialReader(ByteSource& source, uint64_t position)
    : source_(source), position_(position), buffer_(kBufferSize) {}

uint64_t SequentialReader::Remaining() const {
  const uint64_t size = source_.Size();
  return position_ < size ? size - position_ : 0;
}

bool SequentialReader::Refill() {
  // Called only when the buffer is used up, so position_ is where it ends.
  buffer_begin_ = 0;
  buffer_end_ = source_.ReadAt(position_, buffer_.data(), buffer_.size());
  return buffer_end_ != 0;
}

// A request may span several refills. When the data ends early, the bytes already copied stay
// consumed.
bool SequentialReader::Read(uint8_t* out, size_t count) {
  while (count != 0) {
    if (buffer_begin_ == buffer_end_ && !Refill()) return false;
    const size_t n = std::min(count, buffer_end_ - buffer_begin_);
    std::memcpy(out, buffer_.data() + buffer_begin_, n);
    buffer_begin_ += n;
    position_ += n;
    out += n;
    count -= n;
  }
  return true;
}

bool SequentialReader::Skip(uint64_t count) {
  const size_t buffered = buffer_end_ - buffer_begin_;
  if (count <= buffered) {
    buffer_begin_ += static_cast<size_t>(count);
  } else {
    // Checked before anything changes, so a failed skip leaves the position and the buffer as they
    // were.
    if (count > Remaining()) return false;
    buffer_begin_ = buffer_end_ = 0;
  }
  position_ += count;
  return true;
}

}  // namespace pak
