// What --include and --exclude see of an entry, and how the command line
// tells options from names, run by the real executable: a pattern judges
// the place an entry is written to, in every mode, and a mistyped option
// stops the run before anything is touched.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace e2e {
namespace {

using namespace std::string_literals;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Names whose place is not the name as the archive holds it: one the
// system cuts at its 0 byte, and two whose "/" and "./" lead nowhere.
pak::Bytes HostileNamesArchive() {
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile("evil.exe\0.txt"s, AsBytes("MZ"));
  builder.AddFile("/scripts/a.lua", AsBytes("a()"));
  builder.AddFile("./scripts/b.lua", AsBytes("b()"));
  builder.AddFile("notes.txt", AsBytes("notes"));
  return builder.Finish();
}

const char kListingHead[] = "      Size      Packed  Saved  Name\r\n";
const char kListingRule[] = "----------  ----------  -----  ----\r\n";

// A listing's line of one entry, or its total line when `name` is empty.
std::string ListedLine(uint32_t size, uint32_t packed, const std::string& name) {
  char line[200];
  std::snprintf(line, sizeof line, "%10u  %10u  %4.0f%%  ", size, packed,
                100.0 - 100.0 * packed / size);
  return line + (name.empty() ? "1 entry" : name) + "\r\n";
}

struct FilterCase {
  const char* label;
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  Tree made;  // what the run adds to the working folder
};

std::vector<FilterCase> FilterCases() {
  const std::string archive_line = "Archive: h.pak (store)\r\n";
  const std::vector<std::string> leave_out = {"-x", "*.exe", "-x", "scripts/"};
  const auto with = [&leave_out](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), leave_out.begin(), leave_out.end());
    arguments.push_back("h.pak");
    return arguments;
  };
  const Tree only_notes = {{"h", kFolder}, {"h/notes.txt", "notes"}};
  const std::string notes_done = kBanner + archive_line + "[1/1] notes.txt...done\r\n";
  // On Windows a pattern matches as Windows names do: "\" separates and
  // case does not matter.
  const bool windows = TestingWindowsBuild();
  return {
      {"extract", with({}), notes_done, "", only_notes},
      {"extract only what is written as *.txt",
       {"-i", "*.txt", "h.pak"},
       notes_done,
       "",
       only_notes},
      {"an include sees the place too",
       {"--include=scripts/", "h.pak"},
       kBanner + archive_line + "[1/2] /scripts/a.lua...done\r\n[2/2] ./scripts/b.lua...done\r\n",
       "",
       {{"h", kFolder},
        {"h/scripts", kFolder},
        {"h/scripts/a.lua", "a()"},
        {"h/scripts/b.lua", "b()"}}},
      {"test",
       with({"-t"}),
       SystemLines(kBanner + archive_line + "[1/1] notes.txt...ok\r\n"),
       "",
       {}},
      {"to standard output", with({"-p"}), "notes", SystemLines(notes_done), {}},
      {"list",
       with({"-l"}),
       SystemLines(kBanner + archive_line + kListingHead + kListingRule +
                   ListedLine(5, 5, "notes.txt") + kListingRule + ListedLine(5, 5, "")),
       "",
       {}},
      {"list as JSON",
       {"-l", "--json", "-i", "*.txt", "h.pak"},
       SystemLines(
           "{\"archives\":[\r\n{\"archive\":\"h.pak\",\"path\":\"h.pak\",\"method\":\"store\","
           "\"entries\":[\r\n{\"name\":\"notes.txt\",\"size\":5,\"packed_size\":5,\"offset\":13,"
           "\"folder\":false}]}\r\n],\"not_found\":[],\"unmatched_patterns\":[]}\r\n"),
       "",
       {}},
      {"Windows rules: case and \\",
       {"-x", "*.EXE", "-x", "SCRIPTS\\", "h.pak"},
       windows ? notes_done
               : kBanner + archive_line + "[1/4] evil.exe\0.txt...done\r\n"s +
                     "[2/4] /scripts/a.lua...done\r\n[3/4] ./scripts/b.lua...done\r\n" +
                     "[4/4] notes.txt...done\r\n",
       "",
       windows ? only_notes
               : Tree{{"h", kFolder},
                      {"h/evil.exe", "MZ"},
                      {"h/scripts", kFolder},
                      {"h/scripts/a.lua", "a()"},
                      {"h/scripts/b.lua", "b()"},
                      {"h/notes.txt", "notes"}}},
  };
}

TEST(FiltersAndArgumentsTest, PatternsJudgeThePlaceAnEntryIsWrittenTo) {
  for (const FilterCase& c : FilterCases()) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteBytes(dir / "h.pak", HostileNamesArchive());
    const Tree before = SnapshotTree(dir.path());
    const RunResult run = RunQuorvane(dir.path(), c.arguments);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    Tree expected = before;
    for (const auto& [path, what] : c.made) expected[path] = what;
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

struct ArgumentCase {
  const char* label;
  std::vector<std::string> arguments;
  int exit_code;
  std::string out;  // "<help>" stands for the --help text
  Tree made;        // what the run adds to the working folder or changes in it
};

const char kSaved[] = "saved by the game";

// A user's data.pak already unpacked, with data/save.txt edited since; and
// "-old.pak", a file whose name starts with "-".
std::vector<ArgumentCase> ArgumentCases() {
  const std::string data_line = "Archive: data.pak (zlib)\r\n";
  const uint32_t size = sizeof kSaved - 1;
  const uint32_t packed = static_cast<uint32_t>(tools::CompressZlib(AsBytes(kSaved), 6).size());
  const std::string unknown_z =
      "Error: unknown option '-z'; to name a file that starts with '-', put -- before it: "
      "quorvane -- -z\r\n<help>";
  return {
      {"-tq tests quietly", {"-tq", "data.pak"}, 0, "", {}},
      {"-qt the same", {"-qt", "data.pak"}, 0, "", {}},
      {"-lq lists",
       {"-lq", "data.pak"},
       0,
       SystemLines(kListingHead + std::string(kListingRule) + ListedLine(size, packed, "save.txt") +
                   kListingRule + ListedLine(size, packed, "")),
       {}},
      {"-ti PAT",
       {"-ti", "nothing*", "data.pak"},
       3,
       SystemLines(kBanner + data_line + "Pattern 'nothing*' matched no entry\r\n"),
       {}},
      {"-z is no option and no file", {"-z", "data.pak"}, 1, unknown_z, {}},
      {"-z after -- is a name", {"--", "-z"}, 3, kBanner + "0 files found (-z)\r\n", {}},
      {"an existing -old.pak is extracted",
       {"-old.pak"},
       0,
       kBanner + "Archive: -old.pak (store)\r\n[1/1] old.txt...done\r\n",
       {{"-old", kFolder}, {"-old/old.txt", "old"}}},
      {"-new.pak, not there",
       {"-new.pak"},
       1,
       "Error: unknown option '-new.pak'; to name a file that starts with '-', put -- before "
       "it: quorvane -- -new.pak\r\n<help>",
       {}},
      {"--bogus", {"--bogus", "data.pak"}, 1, "Error: unknown option '--bogus'\r\n<help>", {}},
  };
}

TEST(FiltersAndArgumentsTest, BundlesRunTogetherAndTyposStopTheRun) {
  TempDir scratch;
  const std::string help = RunQuorvane(scratch.path(), {"--help"}).out;
  for (const ArgumentCase& c : ArgumentCases()) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    tools::ArchiveBuilder data(pak::kMethodZlib);
    data.AddFile("save.txt", AsBytes(kSaved));
    WriteBytes(dir / "data.pak", data.Finish());
    WriteBytes(dir / "-old.pak", OneFileArchive("old.txt", "old"));
    MakeFolder(dir / "data");
    WriteText(dir / "data/save.txt", "edited by the user");
    const Tree before = SnapshotTree(dir.path());
    const RunResult run = RunQuorvane(dir.path(), c.arguments);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, c.exit_code);
    std::string out = c.out;
    const size_t at = out.find("<help>");
    if (at != std::string::npos) out.replace(at, 6, help);
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, "");
    Tree expected = before;
    for (const auto& [path, what] : c.made) expected[path] = what;
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Each -i pattern that matched no entry of any archive gets a line after
// the run (in the transcript's own line end), and the run exits 3, unless
// something was not done in full (2 wins). A pattern counts as matched when
// it matches an entry, in any archive, even one an -x leaves out.
TEST(FiltersAndArgumentsTest, APatternThatMatchedNothingIsNamed) {
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    int exit_code;
    std::string out;
  };
  const std::string a_line = "Archive: a.pak (store)\r\n";
  const std::string b_line = "Archive: b.pak (store)\r\n";
  const Case cases[] = {
      {"a typo",
       {"-i", "scripts/intro.lau", "a.pak"},
       3,
       kBanner + a_line + "Pattern 'scripts/intro.lau' matched no entry\r\n"},
      {"one of two",
       {"-i", "scripts/intro.lua", "-i", "*.csv", "a.pak"},
       3,
       kBanner + a_line + "[1/1] scripts/intro.lua...done\r\n" +
           "Pattern '*.csv' matched no entry\r\n"},
      {"matched in the second archive only",
       {"-i", "items.csv", "a.pak", "b.pak"},
       0,
       kBanner + a_line + b_line + "[1/1] items.csv...done\r\n"},
      {"matched, then excluded", {"-i", "scripts/*", "-x", "*.lua", "a.pak"}, 0, kBanner + a_line},
      {"quietly", {"-q", "-i", "none", "a.pak"}, 3, "Pattern 'none' matched no entry\r\n"},
      {"damaged wins",
       {"-i", "none", "-i", "*", "a.pak", "d.pak"},
       2,
       kBanner + a_line + "[1/1] scripts/intro.lua...done\r\n" +
           "Archive: d.pak (store)\r\n[1/1] cut.txt...damaged data. 2 of 10 bytes written\r\n" +
           "Pattern 'none' matched no entry\r\n"},
      {"test",
       {"-t", "-i", "x", "a.pak"},
       3,
       SystemLines(kBanner + a_line + "Pattern 'x' matched no entry\r\n")},
      {"list as JSON",
       {"-l", "--json", "-i", "x", "-i", "scripts/", "a.pak"},
       3,
       SystemLines("{\"archives\":[\r\n{\"archive\":\"a.pak\",\"path\":\"a.pak\","
                   "\"method\":\"store\",\"entries\":[\r\n{\"name\":\"scripts/intro.lua\","
                   "\"size\":3,\"packed_size\":3,\"offset\":5,\"folder\":false}]}\r\n],"
                   "\"not_found\":[],\"unmatched_patterns\":[\"x\"]}\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteBytes(dir / "a.pak", OneFileArchive("scripts/intro.lua", "a()"));
    WriteBytes(dir / "b.pak", OneFileArchive("items.csv", "x,y"));
    tools::ArchiveBuilder damaged(pak::kMethodStore);
    const uint32_t at = damaged.AppendData(AsBytes("0123456789"));
    damaged.AddItem(pak::MakeItem("cut.txt", at, 10, 2));  // stored, but 2 of 10 bytes
    WriteBytes(dir / "d.pak", damaged.Finish());
    EXPECT_RUN(RunQuorvane(dir.path(), c.arguments), c.exit_code, c.out);
  }
}

}  // namespace
}  // namespace e2e
