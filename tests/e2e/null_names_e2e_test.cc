// -l0: the names of the entries taken, each ending with a 0 byte and
// nothing else on standard output, whatever the names hold; every line of
// trouble on standard error.
#include <gtest/gtest.h>

#include <string>

#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace e2e {
namespace {

using namespace std::string_literals;

using testing_support::TempDir;
using testing_support::WriteBytes;

// An archive whose names hold what breaks a list of lines: a line feed,
// spaces and quotes, a backslash, bytes that are not UTF-8, a 0 byte; and
// one entry the tests leave out.
void WriteOddNames(const TempDir& dir) {
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFile("line\nfeed.txt", AsBytes("a"));
  builder.AddFolder("with space/");
  builder.AddFile("with space/'single' \"double\".lua", AsBytes("b"));
  builder.AddFile("back\\slash.txt", AsBytes("c"));
  builder.AddFile("caf\xE9 \xFF.txt", AsBytes("d"));
  builder.AddFile("odd\0tail"s, AsBytes("e"));
  builder.AddFile("skip.me", AsBytes("f"));
  WriteBytes(dir / "x.pak", builder.Finish());
}

const std::string kOddNames =
    "line\nfeed.txt\0with space/\0with space/'single' \"double\".lua\0back\\slash.txt\0"
    "caf\xE9 \xFF.txt\0odd\0"s;

// Standard output holds the names and nothing else; archives that are not
// read, names that found none and patterns that matched nothing are lines
// on standard error, and the exit code is as for -l.
TEST(NullNamesTest, OnlyNamesOnStandardOutput) {
  TempDir dir;
  WriteOddNames(dir);
  WriteText(dir / "bad.pak", "no archive");
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    std::string out, err;
  } cases[] = {
      {{"-l0", "-x", "skip.me", "x.pak"}, 0, kOddNames, ""},
      {{"-q", "--null", "--list", "-x", "skip.me", "x.pak"}, 0, kOddNames, ""},
      {{"-l0", "-i", "*.txt", "-i", "none/", "x.pak", "x.pak"},
       3,
       "line\nfeed.txt\0back\\slash.txt\0caf\xE9 \xFF.txt\0"
       "line\nfeed.txt\0back\\slash.txt\0caf\xE9 \xFF.txt\0"s,
       "Pattern 'none/' matched no entry\r\n"},
      {{"-l0", "-i", "*.me", "bad.pak", "x.pak", "no*.pak"},
       3,
       "skip.me\0"s,
       "Archive: bad.pak not Dolmrath PAK archive (a method byte of 110)\r\n"
       "0 files found (no*.pak)\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const RunResult run = RunQuorvane(dir.path(), c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, SystemLines(c.err));
  }
}

// A directory cut short: the names before the damage, then its line.
TEST(NullNamesTest, DamagedDirectorySaysSoOnStandardError) {
  TempDir dir;
  WriteBytes(dir / "c.pak", Join({Header(pak::kMethodZlib, 5), Le32(3)}));
  const RunResult run = RunQuorvane(dir.path(), {"-l0", "c.pak"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, SystemLines("Archive: c.pak (zlib)\r\ndamaged directory. skip (cut short: "
                                 "the directory ends at least 48 bytes past the end of the "
                                 "file)\r\n"));
}

// What xargs -0 makes of the list: every name one argument, as it is.
TEST(NullNamesTest, XargsGetsEveryNameWhole) {
  SKIP_UNDER_WINE("an sh pipeline");
  TempDir dir;
  WriteOddNames(dir);
  const RunResult run = RunProgram(
      "/bin/sh", dir.path(),
      {"-c", "\"$0\" -l0 -x skip.me x.pak | xargs -0 printf '[%s]\\n'", ProgramUnderTest()});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "[line\nfeed.txt]\n[with space/]\n[with space/'single' \"double\".lua]\n"
            "[back\\slash.txt]\n[caf\xE9 \xFF.txt]\n[odd]\n");
  EXPECT_EQ(run.err, "");
}

// To a terminal the names are escaped as every name shown there is.
TEST(NullNamesTest, TerminalGetsNamesEscaped) {
  SKIP_UNDER_WINE("a pseudo-terminal is no Windows console");
  TempDir dir;
  WriteOddNames(dir);
  RunOptions terminal;
  terminal.stdout_terminal = true;
  const RunResult run = RunQuorvane(dir.path(), {"-l0", "-i", "*.txt", "x.pak"}, terminal);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "line\\x0Afeed.txt\0back\\slash.txt\0caf\\xE9 \\xFF.txt\0"s);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace e2e
