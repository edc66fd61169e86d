#ifndef QUORVANE_EXTRACT_ENTRY_SINK_H_
#define QUORVANE_EXTRACT_ENTRY_SINK_H_

#include <cstddef>
#include <cstdint>

namespace extract {

// Where an entry's bytes go, piece by piece.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  // False when the bytes could not be taken; the entry stops there.
  virtual bool Write(const uint8_t* data, size_t count) = 0;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_ENTRY_SINK_H_
