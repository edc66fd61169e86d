// The README's pipeline examples, run as a user's shell runs them: a
// listing read by grep or jq finds what it should, which it can because
// listings end lines with LF here.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace e2e {
namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;

// The README's text.
std::string Readme() { return AsText(testing_support::ReadBytes(QUORVANE_README)); }

// Runs `command` with sh in `folder`, whose bin/quorvane (see
// the test makes) is the program under test.
RunResult RunShell(const TempDir& folder, const std::string& command) {
  return RunProgram("/bin/sh", folder.path(), {"-c", "PATH=\"$PWD/bin:$PATH\"; " + command});
}

TEST(ReadmePipelinesTest, ExamplesFindWhatTheyShould) {
  SKIP_UNDER_WINE("the examples are sh pipelines");
  const struct {
    std::string command;  // as the README shows it
    bool needs_jq;
    std::string out;
  } cases[] = {
      {"quorvane -l data.pak | grep '\\.lua$'", false,
       "        13          13     0%  scripts/intro.lua\n"
       "        11          11     0%  scripts/test_intro.lua\n"},
      {"quorvane -l --json data.pak | jq -r '.archives[].entries[].name'", true,
       "readme.txt\ndata/\ndata/items.csv\nscripts/intro.lua\nscripts/test_intro.lua\n"},
      {"quorvane -l0 -i '*.lua' data.pak | xargs -0 -n1 basename", false,
       "intro.lua\ntest_intro.lua\n"},
  };
  const std::string readme = Readme();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_NE(readme.find("\n" + c.command), std::string::npos) << "not in the README";
    TempDir dir;
    MakeFolder(dir / "bin");
    MakeSymlink(ProgramUnderTest(), dir / "bin/quorvane");
    if (c.needs_jq && RunShell(dir, "command -v jq").exit_code != 0) {
      std::cout << "jq is not installed: skipped " << c.command << "\n";
      continue;
    }
    tools::ArchiveBuilder builder(pak::kMethodStore);
    builder.AddFile("readme.txt", AsBytes("a modder's notes"));
    builder.AddFolder("data/");
    builder.AddFile("data/items.csv", AsBytes("sword,3\nshield,5\n"));
    builder.AddFile("scripts/intro.lua", AsBytes("print('hi')\n\n"));
    builder.AddFile("scripts/test_intro.lua", AsBytes("assert(1)\n\n"));
    WriteBytes(dir / "data.pak", builder.Finish());
    const RunResult run = RunShell(dir, c.command);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
}  // namespace e2e
