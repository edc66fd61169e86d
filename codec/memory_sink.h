// Inflated bytes put in memory of known room, one piece after another.
#ifndef QUORVANE_CODEC_MEMORY_SINK_H_
#define QUORVANE_CODEC_MEMORY_SINK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/worker_inflate.h"

namespace codec {

// The room must hold every byte it is given; beginning again puts the
// next ones at the start.
class MemorySink : public RestartableSink {
 public:
  explicit MemorySink(uint8_t* out) : out_(out) {}
  bool Write(const uint8_t* data, size_t count) override {
    std::memcpy(out_ + used_, data, count);
    used_ += count;
    return true;
  }
  bool Restart() override {
    used_ = 0;
    return true;
  }

 private:
  uint8_t* out_;
  size_t used_ = 0;
};

}  // namespace codec

#endif  // QUORVANE_CODEC_MEMORY_SINK_H_
