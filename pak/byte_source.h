// The archive reader and the extractor see an archive only as bytes at
// positions, so they can be fed from a file or from memory alike.
#ifndef QUORVANE_PAK_BYTE_SOURCE_H_
#define QUORVANE_PAK_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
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

class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    if (position >= bytes_.size()) return 0;
    size_t available = static_cast<size_t>(bytes_.size() - position);
    size_t n = count < available ? count : available;
    if (n != 0) std::memcpy(out, bytes_.data() + position, n);
    return n;
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace pak

#endif  // QUORVANE_PAK_BYTE_SOURCE_H_
