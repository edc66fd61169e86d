// Where the daemon says which entry's data is damaged: standard error while
// it has one, the system log once it is a daemon; once per entry, however
// often the entry is read.
#ifndef QUORVANE_MOUNT_DAMAGE_REPORT_H_
#define QUORVANE_MOUNT_DAMAGE_REPORT_H_

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

#include "platform/mutex.h"

namespace mount {

class DamageReport {
 public:
  // `archive` as the command line named it; `quiet` says nothing.
  DamageReport(std::string archive, bool quiet) : archive_(std::move(archive)), quiet_(quiet) {}

  // From now on to the system log.
  void ToSystemLog();
  // "quorvane-mount: ARCHIVE: PATH: WORDS", the first time for `entry`.
  void Say(uint32_t entry, const std::string& path, const std::string& words) EXCLUDES(mutex_);

 private:
  const std::string archive_;
  const bool quiet_;
  bool system_log_ = false;  // set before the threads start
  platform::Mutex mutex_;
  std::unordered_set<uint32_t> said_ GUARDED_BY(mutex_);
};

}  // namespace mount

#endif  // QUORVANE_MOUNT_DAMAGE_REPORT_H_
