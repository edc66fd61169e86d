// The interrupt handler keeps off the registry of temporary files while it
// is held: a signal that comes meanwhile waits, then removes what is
// registered by then and ends the process as the signal would have.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/replacing_file.h"
#include "platform/temporary_files.h"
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
