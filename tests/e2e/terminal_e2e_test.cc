// Standard output on a terminal: the same bytes as to a pipe, and every
// progress text on screen before its entry is worked on.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "pak/pak_types.h"
#include "pak/pak_writer.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/temp_dir.h"

namespace e2e {
namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;

TEST(TerminalTest, TerminalGetsTheSameBytesAsAPipe) {
  SKIP_UNDER_WINE("a pseudo-terminal is no Windows console");
  TempDir dir;
  pak::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFolder("music/");
  builder.AddFile("music/theme.ogg", NoiseBytes(300000, 3));
  builder.AddFile(std::string("odd\0name\r", 9), AsBytes("x"));
  WriteBytes(dir / "a.pak", builder.Finish());
  WriteBytes(dir / "b.pak", Join({Header(pak::kMethodStore, 5), Le32(0xFFFFFFFFu)}));

  const RunResult piped = RunQuorvane(dir.path(), {"*.pak"});
  RunOptions terminal;
  terminal.stdout_terminal = true;
  const RunResult shown = RunQuorvane(dir.path(), {"*.pak"}, terminal);
  EXPECT_EQ(shown.exit_code, 1);
  EXPECT_EQ(shown.out, piped.out);
  EXPECT_NE(shown.out.find("[3/3] odd"), std::string::npos);
  EXPECT_NE(shown.out.find("Exception ERangeError"), std::string::npos);
}

// The entry's output file is a named pipe, so the program waits in that
// entry until the test reads the pipe; the test does so only once the
// entry's progress text is on the terminal.
TEST(TerminalTest, ProgressTextShowsBeforeTheEntryIsWorkedOn) {
  SKIP_UNDER_WINE("a pseudo-terminal is no Windows console, and a named pipe holds the entry");
  TempDir dir;
  pak::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile("first.txt", AsBytes("1"));
  builder.AddFile("held.txt", AsBytes("held content"));
  WriteBytes(dir / "t.pak", builder.Finish());
  MakeFolder(dir / "t");
  MakeFifo(dir / "t/held.txt");

  std::string drained;
  RunOptions options;
  options.stdout_terminal = true;
  options.on_output = [&](const std::string& out) {
    if (!drained.empty() || out.find("[2/2] held.txt...") == std::string::npos) return;
    const int fifo = ::open((dir / "t/held.txt").c_str(), O_RDONLY);
    ASSERT_GE(fifo, 0);
    char buffer[64];
    ssize_t n;
    while ((n = ::read(fifo, buffer, sizeof buffer)) > 0) drained.append(buffer, n);
    ::close(fifo);
    if (drained.empty()) drained = "(nothing)";
  };
  const RunResult run = RunQuorvane(dir.path(), {"t.pak"}, options);
  EXPECT_EQ(drained, "held content");
  EXPECT_RUN(run, 0,
             kBanner +
                 "Archive: t.pak (store)\r\n"
                 "[1/2] first.txt...done\r\n"
                 "[2/2] held.txt...done\r\n");
}

}  // namespace
}  // namespace e2e
