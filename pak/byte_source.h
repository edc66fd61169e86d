// The archive reader and the extractor see an archive only as bytes at
// positions, so they can be fed from a file or from memory alike.
#ifndef QUORVANE_PAK_BYTE_SOURCE_H_
#define QUORVANE_PAK_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace pak {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Copies up to `count` bytes from `position` into `out` and returns how
  // many it copied: fewer at the end of the data or when reading fails.
  virtual size_t ReadAt(uint64_t position, uint8_t* out, size_t count) = 0;
};

// Bytes someone else holds in memory, for as long as this is used.
class MemoryView : public ByteSource {
 public:
  MemoryView(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    if (position >= size_) return 0;
    const size_t available = static_cast<size_t>(size_ - position);
    const size_t n = count < available ? count : available;
    if (n != 0) std::memcpy(out, bytes_ + position, n);
    return n;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
};

// Bytes it holds itself. Neither copied nor moved: it reads through a view
// of its own buffer, which a copy would share with the original, and a
// moved-from one with the one it moved to.
class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::vector<uint8_t> bytes)
      : bytes_(std::move(bytes)), view_(bytes_.data(), bytes_.size()) {}
  MemoryByteSource(const MemoryByteSource&) = delete;
  MemoryByteSource& operator=(const MemoryByteSource&) = delete;
  uint64_t Size() const override { return view_.Size(); }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    return view_.ReadAt(position, out, count);
  }

 private:
  std::vector<uint8_t> bytes_;
  MemoryView view_;
};

}  // namespace pak

#endif  // QUORVANE_PAK_BYTE_SOURCE_H_
