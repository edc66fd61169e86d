#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_copy.h"
#include "tests/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

std::vector<uint8_t> Numbered(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
          bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

// Resets the switch whatever a test does.
class CopyWithinSystemTest : public ::testing::Test {
 protected:
  ~CopyWithinSystemTest() override { AllowCopyWithinSystem(true); }
};

// The bytes go after what the output file holds, from the source at the
// position asked; a source that ends first gives what it has; switched
// off, nothing is copied and the file is as it was.
TEST_F(CopyWithinSystemTest, AppendsTheBytesAtThePositionAsFarAsTheSourceGoes) {
  const std::vector<uint8_t> source = Numbered(300000);
  const std::vector<uint8_t> head = {'h', 'e', 'a', 'd'};
  const struct {
    const char* what;
    bool allowed;
    uint64_t position;
    uint64_t count;
    uint64_t copied;
  } cases[] = {
      {"all of it there", true, 1000, 200000, 200000},
      {"from the start", true, 0, 300000, 300000},
      {"the source ends first", true, 250000, 100000, 50000},
      {"from past the source's end", true, 400000, 10, 0},
      {"nothing asked", true, 10, 0, 0},
      {"switched off", false, 1000, 200000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir / "source", source);
    const int from = ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    ASSERT_EQ(::write(to, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    AllowCopyWithinSystem(c.allowed);
    EXPECT_EQ(CopyWithinSystem(from, c.position, to, c.count), c.copied);
    ::close(from);
    ::close(to);
    std::vector<uint8_t> expected = head;
    const std::vector<uint8_t> copied =
        Slice(source, static_cast<size_t>(std::min<uint64_t>(c.position, source.size())),
              static_cast<size_t>(std::min<uint64_t>(c.position + c.copied, source.size())));
    expected.insert(expected.end(), copied.begin(), copied.end());
    EXPECT_EQ(ReadBytes(dir / "out"), expected);
  }
}

// Where the system will not copy (here: into what is no regular file),
// nothing is copied, and the caller's plain copy does it all.
TEST_F(CopyWithinSystemTest, CopiesNothingWhereTheSystemRefuses) {
  TempDir dir;
  WriteBytes(dir / "source", Numbered(100000));
  const int from = ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
  const int to = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  EXPECT_EQ(CopyWithinSystem(from, 0, to, 100000), 0u);
  ::close(from);
  ::close(to);
}

// Past the file size limit the copy stops at the limit, and the write that
// follows for the rest fails with EFBIG, as writing alone would: the
// program sees the error it always saw. In a child, whose limit it is.
TEST_F(CopyWithinSystemTest, StopsAtTheFileSizeLimitAndTheWriteAfterFailsWithEfbig) {
  TempDir dir;
  const std::vector<uint8_t> source = Numbered(200000);
  WriteBytes(dir / "source", source);
  constexpr rlim_t kLimit = 50000;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {kLimit, kLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    const int from = ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (from < 0 || to < 0) ::_exit(11);
    if (CopyWithinSystem(from, 0, to, source.size()) != kLimit) ::_exit(12);
    if (::write(to, source.data() + kLimit, 1000) != -1 || errno != EFBIG) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: setrlimit, 11: open, 12: copied, 13: the write";
  EXPECT_EQ(ReadBytes(dir / "out"), Slice(source, 0, kLimit));
}

}  // namespace
}  // namespace platform
