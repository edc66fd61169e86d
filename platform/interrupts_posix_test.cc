// The interrupt handler keeps off the registry of temporary files while it
// is held: a signal that comes meanwhile waits, then removes what is
// registered by then and ends the process as the signal would have.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/replacing_file.h"
#include "platform/temporary_files.h"
#include "platform/worker_thread.h"
#include "tests/temp_dir.h"

namespace platform {
namespace {

using testing_support::Exists;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int InChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(InterruptsTest, AnInterruptWhileHeldWaitsAndThenRemovesWhatIsRegistered) {
  TempDir dir;
  WriteBytes(dir / "registered.tmp", {1});
  const int status = InChild([&] {
    RemoveTemporariesOnInterrupt();
    const InterruptsHeld held;
    ::raise(SIGINT);
    WriteBytes(dir / "still-running", {1});  // the signal waits
    RegisterTemporary(dir / "registered.tmp");
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_TRUE(Exists(dir / "still-running"));
  EXPECT_FALSE(Exists(dir / "registered.tmp"));
}

// The handler runs on the main thread while a worker thread holds
// interrupts off: the worker, letting go, removes what is registered by
// then (its own file too) and ends the process, which the main thread
// does not wait for.
TEST(InterruptsTest, AWorkerThreadThatHoldsEndsTheProcessWhenItLetsGo) {
  TempDir dir;
  const int status = InChild([&] {
    RemoveTemporariesOnInterrupt();
    std::atomic<int> step{0};
    std::thread worker = StartWorkerThread([&] {
      const InterruptsHeld held;
      step = 1;
      while (step != 2) std::this_thread::yield();
      WriteBytes(dir / "made-by-the-worker.tmp", {1});
      RegisterTemporary(dir / "made-by-the-worker.tmp");
    });
    while (step != 1) std::this_thread::yield();
    ::kill(::getpid(), SIGTERM);  // taken by this thread, the worker blocks it
    WriteBytes(dir / "main-went-on", {1});
    step = 2;
    worker.join();
    WriteBytes(dir / "not-ended", {1});
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(Exists(dir / "main-went-on"));
  EXPECT_FALSE(Exists(dir / "made-by-the-worker.tmp"));
  EXPECT_FALSE(Exists(dir / "not-ended"));
}

TEST(InterruptsTest, AReplacingFileLeftUncommittedIsRemovedByAnInterrupt) {
  TempDir dir;
  WriteBytes(dir / "f", {'o', 'l', 'd'});
  const int status = InChild([&] {
    RemoveTemporariesOnInterrupt();
    ReplacingFile file;
    if (!file.Create(dir / "f").ok() || !file.Write("new", 3).ok()) ::_exit(3);
    ::raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(testing_support::ReadBytes(dir / "f"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);  // no temporary file left
}

}  // namespace
}  // namespace platform
