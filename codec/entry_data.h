// The stored bytes of one entry, read front to back in pieces.
#ifndef QUORVANE_CODEC_ENTRY_DATA_H_
#define QUORVANE_CODEC_ENTRY_DATA_H_

#include <cstdint>

#include "pak/byte_source.h"

namespace codec {

class EntryData {
 public:
  EntryData(pak::ByteSource& archive, uint64_t offset, uint64_t length)
      : archive_(archive), position_(offset), left_(length) {}

  // Copies the next bytes, at most `capacity`, into `out`; 0 once the entry's
  // bytes are used up or the file has ended.
  size_t Next(uint8_t* out, size_t capacity);
  // True when the file ended before all of the entry's bytes were read.
  bool ended_early() const { return ended_early_; }

 private:
  pak::ByteSource& archive_;
  uint64_t position_;
  uint64_t left_;
  bool ended_early_ = false;
};

}  // namespace codec

#endif  // QUORVANE_CODEC_ENTRY_DATA_H_
