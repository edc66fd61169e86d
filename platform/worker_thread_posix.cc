#include <pthread.h>
#include <signal.h>

#include <algorithm>

#include "platform/worker_thread.h"

namespace platform {

std::thread StartWorkerThread(std::function<void()> body) {
  // A new thread starts with its creator's signal mask: block the
  // interrupts here for as long as it takes to start it.
  sigset_t interrupts;
  sigemptyset(&interrupts);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaddset(&interrupts, signal_number);
  }
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
  struct RestoreMask {
    const sigset_t& mask;
    ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{previous};
  return std::thread(std::move(body));
}

unsigned WorkerThreadCount() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace platform
