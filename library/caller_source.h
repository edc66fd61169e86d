// A caller's RandomAccessSource, seen by the format's code as bytes.
#ifndef QUORVANE_LIBRARY_CALLER_SOURCE_H_
#define QUORVANE_LIBRARY_CALLER_SOURCE_H_

#include <memory>
#include <utility>

#include "pak/byte_source.h"
#include "quorvane/archive.h"

namespace quorvane {

class CallerSource : public pak::ByteSource {
 public:
  explicit CallerSource(std::shared_ptr<RandomAccessSource> source)
      : source_(std::move(source)), size_(source_->size()) {}
  // The size the archive was opened with: the directory was checked
  // against it.
  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    if (position >= size_) return 0;
    const uint64_t left = size_ - position;
    if (count > left) count = static_cast<size_t>(left);
    const size_t got = source_->read_at(position, out, count);
    // A source that claims more than it was asked for is taken at its
    // word only as far as the request.
    return got < count ? got : count;
  }

 private:
  std::shared_ptr<RandomAccessSource> source_;
  uint64_t size_;
};

}  // namespace quorvane

#endif  // QUORVANE_LIBRARY_CALLER_SOURCE_H_
