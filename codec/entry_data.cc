/*
 * Clips each read to what the entry has left, and takes one short read as the archive's end, not
 * asking again.
 */
#include "codec/entry_data.h"

namespace codec {

size_t EntryData::Next(uint8_t* out, size_t capacity) {
  if (left_ == 0 || ended_early_) return 0;
  const size_t want = left_ < capacity ? static_cast<size_t>(left_) : capacity;
  const size_t got = archive_.ReadAt(position_, out, want);
  if (got < want) ended_early_ = true;
  position_ += got;
  left_ -= got;
  return got;
}

}  // namespace codec
