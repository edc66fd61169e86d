#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "codec/deflate_block_header.h"
#include "codec/fast_inflate.h"
#include "codec/isal_inflater.h"

namespace codec {

namespace {

constexpr uint32_t kWindow = ISAL_DEF_HIST_SIZE;
// A block header must lie whole in the input when it is checked.
constexpr size_t kLeastInput = 1024;
static_assert(kLeastInput >= 2 + kLongestBlockHeader, "a header must fit in the input");
// No more is read or written per ISA-L call than its counts hold.
constexpr size_t kMostPerCall = size_t{1} << 30;

// The last 32 KiB inflated, which the next block may copy from. Bytes are
// appended behind the last ones and moved to the front only when the
// buffer is full, so each byte is copied about twice at most.
class OutputWindow {
 public:
  void Clear() { size_ = 0; }
  void Append(const uint8_t* data, size_t count) {
    if (count >= kWindow) {
      std::memcpy(bytes_, data + count - kWindow, kWindow);
      size_ = kWindow;
      return;
    }
    if (size_ + count > sizeof(bytes_)) {
      std::memmove(bytes_, bytes_ + size_ - kWindow, kWindow);
      size_ = kWindow;
    }
    std::memcpy(bytes_ + size_, data, count);
    size_ += count;
  }
  void Recent(const uint8_t*& data, uint32_t& size) const {
    size = static_cast<uint32_t>(std::min<size_t>(size_, kWindow));
    data = bytes_ + size_ - size;
  }

 private:
  uint8_t bytes_[2 * kWindow];
  size_t size_ = 0;
};

// Reads the entry into the input buffer and hands what is inflated to the
// sink, piece by piece through the output buffer.
class StreamIo : public InflateIo {
 public:
  StreamIo(EntryData& input, uint8_t* input_buffer, size_t input_size, uint8_t* output_buffer,
           size_t output_size, uint64_t room, EntrySink& sink, OutputWindow& history)
      : input_(input),
        input_buffer_(input_buffer),
        input_size_(std::min(input_size, kMostPerCall)),
        output_buffer_(output_buffer),
        output_size_(std::min(output_size, kMostPerCall)),
        room_(room),
        sink_(sink),
        history_(history) {
    history_.Clear();
  }

  void Refill(uint8_t*& next, uint32_t& avail, size_t want) override {
    if (avail >= want || input_done_) return;
    if (avail != 0) std::memmove(input_buffer_, next, avail);
    next = input_buffer_;
    while (avail < want && !input_done_) {
      const size_t got = input_.Next(input_buffer_ + avail, input_size_ - avail);
      input_done_ = got == 0;
      avail += static_cast<uint32_t>(got);
    }
  }
  void Space(uint8_t*& next, uint32_t& count) override {
    next = output_buffer_;
    count = static_cast<uint32_t>(std::min<uint64_t>(output_size_, room_ - produced_));
  }
  bool Took(uint32_t count) override {
    if (!sink_.Write(output_buffer_, count)) return false;
    produced_ += count;
    adler_ = isal_adler32(adler_, output_buffer_, count);
    history_.Append(output_buffer_, count);
    return true;
  }
  void History(const uint8_t*& data, uint32_t& size) override { history_.Recent(data, size); }
  uint32_t Adler() override { return adler_; }

  uint64_t produced() const { return produced_; }

 private:
  EntryData& input_;
  uint8_t* input_buffer_;
  size_t input_size_;
  bool input_done_ = false;
  uint8_t* output_buffer_;
  size_t output_size_;
  uint64_t room_;
  uint64_t produced_ = 0;
  uint32_t adler_ = 1;
  EntrySink& sink_;
  OutputWindow& history_;
};

}  // namespace

struct StreamInflater::State {
  IsalInflater isal;
  OutputWindow history;
  uint8_t spare_input[kLeastInput];  // for callers whose input buffer is smaller
};

StreamInflater::StreamInflater() : state_(new (std::nothrow) State) {}

StreamInflater::~StreamInflater() { delete state_; }

InflateOutcome StreamInflater::Inflate(EntryData& input, uint64_t room, EntrySink& sink,
                                       std::vector<uint8_t>& input_buffer,
                                       std::vector<uint8_t>& output_buffer) {
  if (state_ == nullptr || !state_->isal.ready()) {
    return {InflateEnd::kGaveUp};  // no memory for ISA-L: zlib decides
  }
  const bool own_input = input_buffer.size() < kLeastInput;
  StreamIo io(input, own_input ? state_->spare_input : input_buffer.data(),
              own_input ? kLeastInput : input_buffer.size(), output_buffer.data(),
              output_buffer.size(), room, sink, state_->history);
  const IsalInflater::Result result = state_->isal.Inflate(io);
  InflateOutcome outcome{InflateEnd::kGaveUp};
  outcome.bytes = io.produced();
  switch (result) {
    case IsalInflater::Result::kClean:
      outcome.end = InflateEnd::kCleanEnd;
      break;
    case IsalInflater::Result::kSinkFailed:
      outcome.end = InflateEnd::kSinkFailed;
      break;
    case IsalInflater::Result::kNotClean:
      break;
  }
  return outcome;
}

}  // namespace codec
