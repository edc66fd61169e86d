// The standard mutex, with the marks that let clang check what it guards
// (see thread_annotations.h), and the lock that holds it for a scope.
#ifndef QUORVANE_PLATFORM_MUTEX_H_
#define QUORVANE_PLATFORM_MUTEX_H_

#include <condition_variable>
#include <mutex>

#include "platform/thread_annotations.h"

namespace platform {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds `mutex` from its making to its end, except while it waits, or
// between Unlock and Lock.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // For work done without the mutex, which Lock takes again.
  void Unlock() RELEASE() { lock_.unlock(); }
  void Lock() ACQUIRE() { lock_.lock(); }

  // Lets go of the mutex until `condition` is notified (or the system
  // wakes the thread anyway), and holds it again before returning: callers
  // wait in a loop on what they need.
  void Wait(std::condition_variable& condition) { condition.wait(lock_); }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace platform

#endif  // QUORVANE_PLATFORM_MUTEX_H_
