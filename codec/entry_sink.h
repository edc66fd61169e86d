#ifndef QUORVANE_CODEC_ENTRY_SINK_H_
#define QUORVANE_CODEC_ENTRY_SINK_H_

#include <cstddef>
#include <cstdint>

namespace codec {

// Where an entry's bytes go, piece by piece.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  // False when the bytes could not be taken; the entry stops there.
  virtual bool Write(const uint8_t* data, size_t count) = 0;
};

}  // namespace codec

#endif  // QUORVANE_CODEC_ENTRY_SINK_H_
