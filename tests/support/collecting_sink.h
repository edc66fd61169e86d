// An entry's bytes kept in memory, as a file being written takes them.
#ifndef QUORVANE_TESTS_SUPPORT_COLLECTING_SINK_H_
#define QUORVANE_TESTS_SUPPORT_COLLECTING_SINK_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "codec/worker_inflate.h"

namespace testing_support {

// Begins again when asked while it holds fewer than `restartable_below`
// bytes, as the workers' sink does until a piece has gone to the writer;
// 0 never begins again.
class CollectingSink : public codec::RestartableSink {
 public:
  static constexpr size_t kAlwaysRestartable = std::numeric_limits<size_t>::max();

  explicit CollectingSink(size_t restartable_below = kAlwaysRestartable)
      : restartable_below_(restartable_below) {}
  CollectingSink(bool) = delete;  // a count, not a yes or no

  bool Write(const uint8_t* data, size_t count) override {
    bytes.insert(bytes.end(), data, data + count);
    return true;
  }
  bool Restart() override {
    ++restarts;
    held_at_restart = bytes.size();
    if (bytes.size() >= restartable_below_) return false;
    bytes.clear();
    return true;
  }

  std::vector<uint8_t> bytes;
  int restarts = 0;
  size_t held_at_restart = 0;  // what it held when last asked to begin again

 private:
  const size_t restartable_below_;
};

}  // namespace testing_support

#endif  // QUORVANE_TESTS_SUPPORT_COLLECTING_SINK_H_
