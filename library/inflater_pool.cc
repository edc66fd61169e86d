#include "library/inflater_pool.h"

namespace quorvane {

InflaterPool::Held InflaterPool::Take() {
  {
    platform::MutexLock lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<codec::WholeInflater> inflater = std::move(idle_.back());
      idle_.pop_back();
      return Held(*this, std::move(inflater));
    }
  }
  return Held(*this, std::make_unique<codec::WholeInflater>());
}

void InflaterPool::GiveBack(std::unique_ptr<codec::WholeInflater> inflater) {
  if (inflater == nullptr) return;
  // As many as threads ever read at once; a few more are no harm.
  constexpr size_t kMostKept = 16;
  platform::MutexLock lock(mutex_);
  if (idle_.size() < kMostKept) idle_.push_back(std::move(inflater));
}

}  // namespace quorvane
