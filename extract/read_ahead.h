// Reads an archive in blocks for the small reads of small entries: one
// system call serves many entries lying one after another. Reads of a
// piece or more go to the archive directly, so big entries are not copied
// twice.
#ifndef QUORVANE_EXTRACT_READ_AHEAD_H_
#define QUORVANE_EXTRACT_READ_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pak/byte_source.h"

namespace extract {

class ReadAhead : public pak::ByteSource {
 public:
  // Reads shorter than `direct_from` are served from blocks of `block`.
  explicit ReadAhead(pak::ByteSource& archive, size_t block = 1 << 20,
                     size_t direct_from = 64 << 10);
  uint64_t Size() const override { return archive_.Size(); }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override;

  // Whether a read of `count` bytes is served from the block.
  bool Serves(uint64_t count) const { return count < direct_from_ && count <= block_size_; }
  // For a read the block serves: the bytes ReadAt would give, where they lie
  // in the block (read into it if need be), so that they can be written
  // from there rather than copied first. Points `data` at them and returns
  // how many there are; valid until the next read.
  size_t Peek(uint64_t position, size_t count, const uint8_t*& data);

 private:
  pak::ByteSource& archive_;
  const size_t direct_from_;
  const size_t block_size_;
  // Not zeroed, so that its memory is touched only as reads fill it: a
  // read-ahead that serves few reads, or none (the main thread's, while
  // other threads make the files), costs next to nothing.
  const std::unique_ptr<uint8_t[]> block_;
  uint64_t start_ = 0;  // where the block's bytes come from
  size_t filled_ = 0;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_READ_AHEAD_H_
