// On POSIX the interrupt handler runs on the main thread (worker threads
// block the interrupts, see worker_thread.h), while temporary files may be
// made on any thread. The handler cannot wait for a thread that holds
// interrupts off (it may be the one it interrupted): while any thread
// holds them, it only notes the signal, and the last hold to go, on
// whatever thread, removes the temporary files and ends the process.
//
// The count of holds and the signal noted are lock-free atomics, which a
// signal handler may touch. Their order is what makes it sound: the
// handler notes the signal before it reads the count, and a hold is
// counted before its thread reads whether a signal was noted; so a handler
// that sees no hold leaves the removing to no one, and every hold that
// began after it sees the signal when it goes and removes again whatever
// was made meanwhile. A thread that takes its first hold after a signal
// was noted makes nothing: it waits for the end the signal brings.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/replacing_file.h"
#include "platform/temporary_files.h"

namespace platform {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler touches these");
std::atomic<int> g_holds{0};
std::atomic<int> g_noted_signal{0};
// How many holds this thread has: only its first waits for the end.
thread_local int t_holds = 0;

// Removes every registered temporary file, then ends the process as the
// signal would have: sent to the process, not raised on this thread, which
// may be a worker that blocks it, so that the main thread takes it.
void RemoveTemporariesAndEnd(int signal_number) {
  ForEachTemporary([](const char* path) { ::unlink(path); });
  ::signal(signal_number, SIG_DFL);
  ::kill(::getpid(), signal_number);
}

// For a thread that must not go on making files: the signal ends the
// process once the thread that takes it runs.
[[noreturn]] void WaitForTheEnd() {
  for (;;) ::pause();
}

void OnInterrupt(int signal_number) {
  g_noted_signal.store(signal_number);
  if (g_holds.load() != 0) return;  // the last hold to go ends the process
  RemoveTemporariesAndEnd(signal_number);
}

// Lets go of one hold; the last one to go acts on a signal noted meanwhile.
// True when it did.
bool Release() {
  if (g_holds.fetch_sub(1) != 1) return false;
  const int noted = g_noted_signal.load();
  if (noted == 0) return false;
  RemoveTemporariesAndEnd(noted);
  return true;
}

}  // namespace

InterruptsHeld::InterruptsHeld() {
  g_holds.fetch_add(1);
  if (t_holds++ == 0 && g_noted_signal.load() != 0) {
    --t_holds;
    Release();
    WaitForTheEnd();
  }
}

InterruptsHeld::~InterruptsHeld() {
  --t_holds;
  if (Release()) WaitForTheEnd();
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
