// Inflates one entry's zlib stream a piece at a time, as its reader asks
// for bytes: InflateEntry's rules, pulled instead of pushed, so that the
// bytes given are InflateEntry's whatever the pieces' sizes.
#ifndef QUORVANE_CODEC_ENTRY_INFLATER_H_
#define QUORVANE_CODEC_ENTRY_INFLATER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/entry_data.h"
#include "codec/inflate_entry.h"

namespace codec {

class EntryInflater {
 public:
  // Reads `input` through `input_buffer` (any non-zero size); neither may
  // go before this does. At most `room` bytes are given.
  EntryInflater(EntryData& input, uint64_t room, std::vector<uint8_t>& input_buffer);
  ~EntryInflater();
  EntryInflater(const EntryInflater&) = delete;
  EntryInflater& operator=(const EntryInflater&) = delete;

  // Puts the next bytes, at most `capacity` (non-zero), at `out` and says
  // how many; 0 only once finished().
  size_t Next(uint8_t* out, size_t capacity);
  // No more bytes will come; outcome() says how the stream ended.
  bool finished() const { return finished_; }
  // `bytes` counts every byte given; the end as InflateEntry says.
  const InflateOutcome& outcome() const { return outcome_; }

 private:
  struct Stream;  // zlib's state
  Stream* stream_;
  EntryData& input_;
  const uint64_t room_;
  std::vector<uint8_t>& input_buffer_;
  bool input_done_ = false;
  bool finished_ = false;
  InflateOutcome outcome_{InflateEnd::kNoCleanEnd};
};

}  // namespace codec

#endif  // QUORVANE_CODEC_ENTRY_INFLATER_H_
