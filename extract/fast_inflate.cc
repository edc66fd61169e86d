#include "extract/fast_inflate.h"

#include <zlib.h>

#include <algorithm>

namespace extract {

namespace {

// Passes on only the bytes after the first `skipped`, once the Adler-32 of
// those matches what was handed before.
class SkippingSink : public EntrySink {
 public:
  SkippingSink(EntrySink& sink, uint64_t skipped, uint32_t skipped_adler)
      : sink_(sink), to_skip_(skipped), expected_adler_(skipped_adler) {}

  bool Write(const uint8_t* data, size_t count) override {
    if (to_skip_ != 0) {
      const size_t skip = static_cast<size_t>(std::min<uint64_t>(to_skip_, count));
      adler_ = static_cast<uint32_t>(adler32_z(adler_, data, skip));
      to_skip_ -= skip;
      data += skip;
      count -= skip;
      if (to_skip_ == 0 && adler_ != expected_adler_) {
        differ_ = true;
        return false;
      }
    }
    if (count == 0) return true;
    if (!sink_.Write(data, count)) {
      sink_failed_ = true;
      return false;
    }
    return true;
  }

  // zlib gave other bytes first, or fewer than were handed.
  bool differ() const { return differ_ || to_skip_ != 0; }
  bool sink_failed() const { return sink_failed_; }

 private:
  EntrySink& sink_;
  uint64_t to_skip_;
  uint32_t expected_adler_;
  uint32_t adler_ = 1;
  bool differ_ = false;
  bool sink_failed_ = false;
};

}  // namespace

ResumedInflate ResumeWithZlib(const FastInflateOutcome& fast, EntryData& input, uint64_t room,
                              EntrySink& sink, std::vector<uint8_t>& input_buffer,
                              std::vector<uint8_t>& output_buffer) {
  SkippingSink skipping(sink, fast.inflated.produced, fast.handed_adler);
  ResumedInflate resumed;
  resumed.inflated = InflateEntry(input, room, skipping, input_buffer, output_buffer);
  if (skipping.differ() && !resumed.inflated.out_of_memory) {
    resumed.start_over = true;
    resumed.inflated.sink_failed = false;
    resumed.inflated.stream_end = false;
  } else {
    // Only a failure of the real sink counts as one.
    resumed.inflated.sink_failed = skipping.sink_failed();
  }
  return resumed;
}

}  // namespace extract
