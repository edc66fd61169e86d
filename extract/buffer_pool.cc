#include "extract/buffer_pool.h"

#include <new>
#include <utility>

namespace extract {

void BufferPool::RemoveAt(size_t index) {
  if (index + 1 != spare_.size()) spare_[index] = std::move(spare_.back());
  spare_.pop_back();
}

Buffer BufferPool::Take(size_t capacity) {
  size_t best = spare_.size();
  for (size_t i = 0; i < spare_.size(); ++i) {
    if (spare_[i].capacity() >= capacity &&
        (best == spare_.size() || spare_[i].capacity() < spare_[best].capacity())) {
      best = i;
    }
  }
  if (best == spare_.size()) return Buffer(capacity);
  Buffer taken = std::move(spare_[best]);
  RemoveAt(best);
  spare_bytes_ -= taken.capacity();
  return taken;
}

void BufferPool::Give(Buffer buffer) noexcept {
  const size_t capacity = buffer.capacity();
  if (capacity == 0) return;
  try {
    spare_.push_back(std::move(buffer));
  } catch (const std::bad_alloc&) {
    return;  // `buffer` was not moved from: it goes with this call
  }
  spare_bytes_ += capacity;
  // Over the limit, the biggest spare buffers go first: a few big entries
  // must not keep their memory for the rest of the archive.
  while (spare_bytes_ > spare_limit_) {
    size_t biggest = 0;
    for (size_t i = 1; i < spare_.size(); ++i) {
      if (spare_[i].capacity() > spare_[biggest].capacity()) biggest = i;
    }
    spare_bytes_ -= spare_[biggest].capacity();
    RemoveAt(biggest);
  }
}

}  // namespace extract
