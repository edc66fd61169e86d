#ifndef QUORVANE_EXTRACT_STDOUT_FILTER_H_
#define QUORVANE_EXTRACT_STDOUT_FILTER_H_

#include <string>
#include <string_view>

namespace extract {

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

#endif  // QUORVANE_EXTRACT_STDOUT_FILTER_H_
