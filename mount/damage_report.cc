/*
 * Writes one line for an entry whose data could not be read, keeping the entry numbers already
 * told under a mutex so that several threads can report.
 */
#include "mount/damage_report.h"

#include <syslog.h>

#include <cstdio>

namespace mount {

void DamageReport::ToSystemLog() {
  system_log_ = true;
  ::openlog("quorvane-mount", LOG_PID, LOG_DAEMON);
}

void DamageReport::Say(uint32_t entry, const std::string& path, const std::string& words) {
  if (quiet_) return;
  platform::MutexLock lock(mutex_);
  // insert gives false for a number already in the set.
  if (!said_.insert(entry).second) return;
  const std::string line = archive_ + ": " + path + ": " + words;
  if (system_log_) {
    ::syslog(LOG_WARNING, "%s", line.c_str());
  } else {
    std::fprintf(stderr, "quorvane-mount: %s\n", line.c_str());
    std::fflush(stderr);
  }
}

}  // namespace mount
