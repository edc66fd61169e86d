// The README's examples that show a command with its output, run as a
// user's shell runs them: each ```console block is a session of lines
// `$ COMMAND`, each followed by what the command prints (standard output
// and error together). Every block starts afresh in an empty folder that
// holds a copy of samples/ (sample-store.pak, sample-zlib.pak, mod/), with
// quorvane and quorvane-pack on the PATH, and each command's output must
// be the block's byte for byte. A README page cannot show a carriage
// return, so the transcript's CR LF line ends are compared as LF; which
// outputs end lines how is held by the tests of those outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/temp_dir.h"

namespace e2e {
namespace {

using testing_support::TempDir;

struct Command {
  int line = 0;         // the README line of its `$`
  std::string command;  // after "$ "
  std::string output;   // the lines shown after it, each ended with LF
};

// The ```console blocks of `text`, in order.
std::vector<std::vector<Command>> ConsoleBlocks(const std::string& text) {
  std::vector<std::vector<Command>> blocks;
  bool in_block = false;
  int line_number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    ++line_number;
    if (!in_block) {
      if (line == "```console") {
        in_block = true;
        blocks.emplace_back();
      }
    } else if (line == "```") {
      in_block = false;
    } else if (line.rfind("$ ", 0) == 0) {
      blocks.back().push_back({line_number, line.substr(2), ""});
    } else {
      EXPECT_FALSE(blocks.back().empty())
          << "README line " << line_number << ": output before any `$` command";
      if (!blocks.back().empty()) blocks.back().back().output += line + "\n";
    }
  }
  EXPECT_FALSE(in_block) << "a ```console block is not closed";
  return blocks;
}

std::string WithLfLineEnds(std::string text) {
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

TEST(ReadmeExamplesTest, EveryShownCommandPrintsWhatTheReadmeShows) {
  SKIP_UNDER_WINE("the examples are sh sessions");
  const std::vector<std::vector<Command>> blocks =
      ConsoleBlocks(AsText(testing_support::ReadBytes(QUORVANE_README)));
  ASSERT_FALSE(blocks.empty()) << "the README shows no ```console block";
  for (const std::vector<Command>& block : blocks) {
    TempDir dir;
    MakeFolder(dir / "bin");
    MakeSymlink(ProgramUnderTest(), dir / "bin/quorvane");
    MakeSymlink(PackerUnderTest(), dir / "bin/quorvane-pack");
    std::filesystem::copy(QUORVANE_SAMPLES_DIR, dir / "work",
                          std::filesystem::copy_options::recursive);
    for (const Command& c : block) {
      SCOPED_TRACE("README line " + std::to_string(c.line) + ": $ " + c.command);
      const RunResult run =
          RunProgram("/bin/sh", dir / "work",
                     {"-c", "PATH=\"$PWD/../bin:$PATH\"; export PATH; exec 2>&1; " + c.command});
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(WithLfLineEnds(run.out), c.output);
    }
  }
}

}  // namespace
}  // namespace e2e
