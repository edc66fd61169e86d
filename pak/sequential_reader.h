// Buffered front-to-back reading over a ByteSource, so that a directory of
// many small fields costs few reads of the file.
#ifndef QUORVANE_PAK_SEQUENTIAL_READER_H_
#define QUORVANE_PAK_SEQUENTIAL_READER_H_

#include <cstdint>
#include <vector>

#include "pak/byte_source.h"

namespace pak {

class SequentialReader {
 public:
  SequentialReader(ByteSource& source, uint64_t position);

  // Fills `out` with the next `count` bytes; false when the data ends first.
  bool Read(uint8_t* out, size_t count);
  // Moves past the next `count` bytes; false when the data ends first.
  bool Skip(uint64_t count);
  // Bytes between the current position and the end of the data.
  uint64_t Remaining() const;

 private:
  bool Refill();

  ByteSource& source_;
  uint64_t position_;  // of the first byte not yet handed out
  std::vector<uint8_t> buffer_;
  size_t buffer_begin_ = 0;
  size_t buffer_end_ = 0;
};

}  // namespace pak

#endif  // QUORVANE_PAK_SEQUENTIAL_READER_H_
