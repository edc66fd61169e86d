// ISA-L inflates whole buffers about as fast as libdeflate and three times
// as fast as zlib; IsalInflater makes it claim only the clean ends zlib
// would give.
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>
#include <new>

#include "codec/isal_inflater.h"
#include "codec/whole_inflate.h"

namespace codec {

namespace {

// The input and output are both in memory, whole.
class WholeIo : public InflateIo {
 public:
  WholeIo(const uint8_t* input, uint32_t input_size, uint8_t* output, uint32_t room)
      : input_(input), input_size_(input_size), output_(output), room_(room) {}

  void Refill(uint8_t*& next, uint32_t& avail, size_t) override {
    if (next == nullptr) {
      // ISA-L takes its input through a pointer to non-const; it never
      // writes through it.
      next = const_cast<uint8_t*>(input_);
      avail = input_size_;
    }
  }
  void Space(uint8_t*& next, uint32_t& count) override {
    next = output_ + produced_;
    count = room_ - produced_;
  }
  bool Took(uint32_t count) override {
    produced_ += count;
    return true;
  }
  void History(const uint8_t*& data, uint32_t& size) override {
    size = std::min<uint32_t>(produced_, ISAL_DEF_HIST_SIZE);
    data = output_ + produced_ - size;
  }
  uint32_t Adler() override { return isal_adler32(1, output_, produced_); }

  uint32_t produced() const { return produced_; }

 private:
  const uint8_t* input_;
  uint32_t input_size_;
  uint8_t* output_;
  uint32_t room_;
  uint32_t produced_ = 0;
};

}  // namespace

WholeInflater::WholeInflater() : state_(new (std::nothrow) IsalInflater) {}

WholeInflater::~WholeInflater() { delete static_cast<IsalInflater*>(state_); }

bool WholeInflater::Inflate(const uint8_t* input, size_t input_size, uint8_t* output, size_t room,
                            size_t& produced) {
  IsalInflater* inflater = static_cast<IsalInflater*>(state_);
  constexpr size_t kMostInOneCall = std::numeric_limits<uint32_t>::max();
  // Without memory for its state, or for sizes its counts do not hold, zlib
  // decides.
  if (inflater == nullptr || !inflater->ready() || input_size > kMostInOneCall ||
      room > kMostInOneCall) {
    return false;
  }
  WholeIo io(input, static_cast<uint32_t>(input_size), output, static_cast<uint32_t>(room));
  const bool clean = inflater->Inflate(io) == IsalInflater::Result::kClean;
  produced = io.produced();
  return clean;
}

}  // namespace codec
