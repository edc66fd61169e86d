#include "extract/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace extract {

ReadAhead::ReadAhead(pak::ByteSource& archive, size_t block, size_t direct_from)
    : archive_(archive),
      direct_from_(direct_from),
      block_size_(block),
      block_(new uint8_t[block]) {}

size_t ReadAhead::ReadAt(uint64_t position, uint8_t* out, size_t count) {
  if (!Serves(count)) return archive_.ReadAt(position, out, count);
  const uint8_t* data = nullptr;
  const size_t n = Peek(position, count, data);
  if (n != 0) std::memcpy(out, data, n);
  return n;
}

size_t ReadAhead::Peek(uint64_t position, size_t count, const uint8_t*& data) {
  // A block that came back short, at the end of the archive or where it
  // could not be read, serves what it holds; a read past that reads again
  // from there, as it would without the block.
  if (position < start_ || position + count > start_ + filled_) {
    // Emptied first: a read that throws (out of memory) may have changed
    // the block's bytes.
    filled_ = 0;
    start_ = position;
    filled_ = archive_.ReadAt(position, block_.get(), block_size_);
  }
  const size_t from = static_cast<size_t>(position - start_);
  data = block_.get() + std::min(from, filled_);
  return from < filled_ ? std::min(count, filled_ - from) : 0;
}

}  // namespace extract
