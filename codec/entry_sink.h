#ifndef QUORVANE_EXTRACT_ENTRY_SINK_H_
#define QUORVANE_EXTRACT_ENTRY_SINK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace extract {

// Where an entry's bytes go, piece by piece.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  // False when the bytes could not be taken; the entry stops there.
  virtual bool Write(const uint8_t* data, size_t count) = 0;
};

// What an entry's bytes become on their way to standard output, for a
// caller that shows them in another form (made safe for a terminal).
class StdoutFilter {
 public:
  virtual ~StdoutFilter() = default;
  // The bytes to write for the next piece of an entry.
  virtual std::string Next(std::string_view piece) = 0;
  // The bytes still to write once the entry has ended.
  virtual std::string End() = 0;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_ENTRY_SINK_H_
