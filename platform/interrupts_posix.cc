// On POSIX the interrupt handler runs on the main thread, which alone makes
// temporary files (worker threads block the interrupts, see
// worker_thread.h). It cannot wait for that thread, which it has
// interrupted: while interrupts are held, it only notes the signal, and the
// last InterruptsHeld to go handles it.
#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "platform/replacing_file.h"
#include "platform/temporary_files.h"

namespace platform {

namespace {

volatile std::sig_atomic_t g_held = 0;
volatile std::sig_atomic_t g_deferred_signal = 0;

void RemoveTemporariesAndReraise(int signal_number) {
  ForEachTemporary([](const char* path) { ::unlink(path); });
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void OnInterrupt(int signal_number) {
  if (g_held != 0) {
    g_deferred_signal = signal_number;
    return;
  }
  RemoveTemporariesAndReraise(signal_number);
}

}  // namespace

InterruptsHeld::InterruptsHeld() { g_held = g_held + 1; }

InterruptsHeld::~InterruptsHeld() {
  g_held = g_held - 1;
  if (g_held == 0 && g_deferred_signal != 0) RemoveTemporariesAndReraise(g_deferred_signal);
}

void RemoveTemporariesOnInterrupt() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // A signal the caller chose to ignore (nohup, a background job) stays
    // ignored.
    struct sigaction previous {};
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace platform
