// A transcript kept in memory, write by write, as a terminal or as a file
// or pipe would take it.
#ifndef QUORVANE_TESTS_SUPPORT_RECORDING_SINK_H_
#define QUORVANE_TESTS_SUPPORT_RECORDING_SINK_H_

#include <cstddef>
#include <string>
#include <vector>

#include "console/console.h"

namespace testing_support {

class RecordingSink : public console::ConsoleSink {
 public:
  explicit RecordingSink(bool terminal = false) : terminal_(terminal) {}
  bool IsTerminal() const override { return terminal_; }
  void Write(const char* data, size_t count) override { writes.emplace_back(data, count); }

  // All that was written, in one.
  std::string Text() const {
    std::string text;
    for (const std::string& write : writes) text += write;
    return text;
  }

  std::vector<std::string> writes;  // one a call, as the console handed them

 private:
  bool terminal_;
};

}  // namespace testing_support

#endif  // QUORVANE_TESTS_SUPPORT_RECORDING_SINK_H_
