// Inflaters kept between whole reads: making one costs more than inflating
// a small entry. Any thread may take one and give it back.
#ifndef QUORVANE_LIBRARY_INFLATER_POOL_H_
#define QUORVANE_LIBRARY_INFLATER_POOL_H_

#include <memory>
#include <vector>

#include "codec/whole_inflate.h"
#include "platform/mutex.h"

namespace quorvane {

class InflaterPool {
 public:
  // An inflater of the pool's, given back when the holder goes.
  class Held {
   public:
    Held(InflaterPool& pool, std::unique_ptr<codec::WholeInflater> inflater)
        : pool_(pool), inflater_(std::move(inflater)) {}
    ~Held() { pool_.GiveBack(std::move(inflater_)); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    codec::WholeInflater& get() { return *inflater_; }

   private:
    InflaterPool& pool_;
    std::unique_ptr<codec::WholeInflater> inflater_;
  };

  // Throws std::bad_alloc when none can be made.
  Held Take();

 private:
  void GiveBack(std::unique_ptr<codec::WholeInflater> inflater);

  platform::Mutex mutex_;
  std::vector<std::unique_ptr<codec::WholeInflater>> idle_ GUARDED_BY(mutex_);
};

}  // namespace quorvane

#endif  // QUORVANE_LIBRARY_INFLATER_POOL_H_
