// Standard output on a terminal: the same bytes as to a pipe, and every
// progress text on screen before its entry is worked on.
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

// The program is stopped the moment it has created the temporary file of
// the second entry. Its progress text must already be on the terminal: the
// test waits for it there while the program cannot move on.
TEST(TerminalTest, ProgressTextShowsBeforeTheEntryIsWorkedOn) {
  TempDir dir;
  pak::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFolder("sub/");
  builder.AddFile("sub/held.txt", AsBytes("held content"));
  WriteBytes(dir / "t.pak", builder.Finish());

  std::string shown_while_held;
  bool final_file_there = true;
  RunOptions options;
  options.stdout_terminal = true;
  options.on_first_temporary_file = [&](HeldChild& held) {
    shown_while_held = held.wait_for_output("[2/2] sub/held.txt...");
    final_file_there = testing_support::Exists(dir / "t/sub/held.txt");
  };
  const RunResult run = RunQuorvane(dir.path(), {"t.pak"}, options);
  const std::string shown_before =
      kBanner + "Archive: t.pak (store)\r\n[1/2] sub/...directory. skip\r\n[2/2] sub/held.txt...";
  EXPECT_EQ(shown_while_held, shown_before);
  EXPECT_FALSE(final_file_there);
  EXPECT_RUN(run, 0, shown_before + "done\r\n");
}

}  // namespace
}  // namespace e2e
