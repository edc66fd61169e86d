// Disagreements the model check (tests/model/) found between the program
// and the model of the whole outcome, each written down as a case: the
// command line, the archive, what is there before, and the transcript, exit
// code and tree the README promises.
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
using pak::Bytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

struct FindingCase {
  const char* label;
  const char* seed;  // the model check's case that found it
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> entries;  // name, bytes: in t.pak, stored
  std::string transcript;                                    // after the banner
  int exit_code;
  Tree output;  // the working folder afterwards, t.pak aside
  std::function<void(const TempDir& dir)> setup = nullptr;
  const char* linux_only = nullptr;          // why the case does not hold on Windows
  std::function<Bytes()> archive = nullptr;  // built by hand, instead of from `entries`
};

void CheckFindingCases(const std::vector<FindingCase>& cases) {
  for (const FindingCase& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " (model check seed " + c.seed + ")");
    if (c.linux_only != nullptr && TestingWindowsBuild()) continue;
    TempDir dir;
    if (c.setup) c.setup(dir);
    tools::ArchiveBuilder builder(pak::kMethodStore);
    for (const auto& [name, bytes] : c.entries) builder.AddFile(name, AsBytes(bytes));
    const Bytes archive = c.archive ? c.archive() : builder.Finish();
    WriteBytes(dir / "t.pak", archive);
    EXPECT_RUN(RunQuorvane(dir.path(), c.arguments), c.exit_code, kBanner + c.transcript);
    Tree expected = c.output;
    expected["t.pak"] = AsText(archive);
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

// A 0 byte ends the name the system sees ("a\0b.txt" is written as "a"),
// so a "/" after it makes no folder: the entry is the file before the 0
// byte. The program made a folder of that name from the "/" after the 0
// byte, and then could not write the file: the entry's data was lost, and
// under --keep the line said "exists. skip" with exit code 0 for a folder
// the run had just made itself.
TEST(ModelFindingsTest, ASlashAfterAZeroByteMakesNoFolder) {
  CheckFindingCases({
      {"a / right after the 0 byte",
       "20261309",
       {"t.pak"},
       {{"b\0/"s, "hello"}, {"ok", "fine"}},
       "Archive: t.pak (store)\r\n"
       "[1/2] b\0/...done\r\n"
       "[2/2] ok...done\r\n"s,
       0,
       {{"t", kFolder}, {"t/b", "hello"}, {"t/ok", "fine"}}},
      {"--keep where nothing was: written, not 'exists. skip'",
       "20261733",
       {"-n", "t.pak"},
       {{"data/a\0/"s, "A"}},
       "Archive: t.pak (store)\r\n"
       "[1/1] data/a\0/...done\r\n"s,
       0,
       {{"t", kFolder}, {"t/data", kFolder}, {"t/data/a", "A"}}},
      {"--keep with the user's file there: kept, not 'Not a directory'",
       "120261373",
       {"-n", "t.pak"},
       {{"c\0/"s, "new"}},
       "Archive: t.pak (store)\r\n"
       "[1/1] c\0/...exists. skip\r\n"s,
       0,
       {{"t", kFolder}, {"t/c", "the user's c"}},
       [](const TempDir& dir) {
         MakeFolder(dir / "t");
         WriteText(dir / "t/c", "the user's c");
       }},
  });
}

// A name whose last component is "." names the folder before it, as a
// name ending in "/" does: a file entry so named cannot be written, and
// says so as one ending in "/" does ("write error. Is a directory", exit
// code 2). The program said "write error. Device or resource busy", and
// under --keep "exists. skip" with exit code 0 for the folder it had just
// made itself: a failure reported as success.
TEST(ModelFindingsTest, AFileNamedLikeAFolderWithADotIsAWriteError) {
  const char* kWindows = "Windows refuses a name ending in '.' as unsafe";
  CheckFindingCases({
      {"a name ending in /.",
       "20261278",
       {"t.pak"},
       {{"e/.", "dot"}, {"ok", "fine"}},
       "Archive: t.pak (store)\r\n"
       "[1/2] e/....write error. Is a directory\r\n"
       "[2/2] ok...done\r\n",
       2,
       {{"t", kFolder}, {"t/e", kFolder}, {"t/ok", "fine"}},
       nullptr,
       kWindows},
      {"--keep where nothing was",
       "220261622",
       {"-n", "t.pak"},
       {{"data/.", "dot"}},
       "Archive: t.pak (store)\r\n"
       "[1/1] data/....write error. Is a directory\r\n",
       2,
       {{"t", kFolder}, {"t/data", kFolder}},
       nullptr,
       kWindows},
      {"--keep with the name . alone: the output folder itself",
       "none: the model's cases always name something below it",
       {"-n", "t.pak"},
       {{".", "dot"}, {"ok", "fine"}},
       "Archive: t.pak (store)\r\n"
       "[1/2] ....write error. Is a directory\r\n"
       "[2/2] ok...done\r\n",
       2,
       {{"t", kFolder}, {"t/ok", "fine"}},
       nullptr,
       "Windows wording differs"},
      {"--keep with a name ending in /, for comparison (holds today)",
       "none: it holds today",
       {"-n", "t.pak"},
       {{"f/", "slash"}},
       "Archive: t.pak (store)\r\n"
       "[1/1] f/...write error. Is a directory\r\n",
       2,
       {{"t", kFolder}, {"t/f", kFolder}},
       nullptr,
       "Windows wording differs"},
  });
}

// Its name alone makes such an entry's place a folder, so its data, sound
// or damaged, makes no difference: the program said "damaged data... old
// file kept" for the folder it had just made, where the same entry sound,
// or named with a "/" at the end, says "write error. Is a directory".
TEST(ModelFindingsTest, ADamagedFileNamedLikeAFolderIsAWriteError) {
  // A zlib archive of one entry whose stream's checksum is wrong.
  const auto damaged = [](const std::string& name) {
    return [name] {
      Bytes stream = tools::CompressZlib(AsBytes("dot"), 6);
      stream.back() ^= 1;
      tools::ArchiveBuilder builder(pak::kMethodZlib);
      const uint32_t offset = builder.AppendData(stream);
      builder.AddItem(pak::MakeItem(name, offset, 3, static_cast<uint32_t>(stream.size())));
      return builder.Finish();
    };
  };
  CheckFindingCases({
      {"a name ending in /.",
       "none: met with the finding above",
       {"t.pak"},
       {},
       "Archive: t.pak (zlib)\r\n"
       "[1/1] data/....write error. Is a directory\r\n",
       2,
       {{"t", kFolder}, {"t/data", kFolder}},
       nullptr,
       "Windows refuses a name ending in '.' as unsafe",
       damaged("data/.")},
      {"a name ending in /, for comparison (holds today)",
       "none: it holds today",
       {"t.pak"},
       {},
       "Archive: t.pak (zlib)\r\n"
       "[1/1] data/...write error. Is a directory\r\n",
       2,
       {{"t", kFolder}, {"t/data", kFolder}},
       nullptr,
       "Windows wording differs",
       damaged("data/")},
  });
}

}  // namespace
}  // namespace e2e
