// Buffers handed between threads and used again, so that extracting many
// entries neither asks the system for memory again for each one nor pays
// for clearing it.
#ifndef QUORVANE_EXTRACT_BUFFER_POOL_H_
#define QUORVANE_EXTRACT_BUFFER_POOL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace extract {

// Bytes of a fixed capacity whose contents start undefined.
class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(size_t capacity) : bytes_(new uint8_t[capacity]), capacity_(capacity) {}
  // A buffer moved from is empty.
  Buffer(Buffer&& other) noexcept
      : bytes_(std::move(other.bytes_)), capacity_(std::exchange(other.capacity_, 0)) {}
  Buffer& operator=(Buffer&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;
};

// Not thread-safe: its owner locks around it.
class BufferPool {
 public:
  // Keeps at most `spare_limit` bytes of buffers not in use.
  explicit BufferPool(size_t spare_limit) : spare_limit_(spare_limit) {}

  // A buffer of at least `capacity` bytes: the smallest spare one that is
  // big enough, or a new one.
  Buffer Take(size_t capacity);
  // Keeps `buffer` for use again if it can; without memory to note it, it
  // is freed. Never throws, so that buffers can be given back on any way
  // out, destructors included.
  void Give(Buffer buffer) noexcept;

 private:
  void RemoveAt(size_t index);

  size_t spare_limit_;
  size_t spare_bytes_ = 0;
  std::vector<Buffer> spare_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_BUFFER_POOL_H_
