// Opening an archive and reading its directory, held to their typed ends:
// the header test's verdict, the directory's missing bytes.
#include "core/archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace core {
namespace {

using pak::Bytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Each refusal is provoked by one small input, and the verdict is compared as well as the end,
// since three rows share kNotArchive and differ only there.
TEST(CoreArchiveTest, OpeningEndsWithWhyTheFileIsNotRead) {
  TempDir dir;
  std::filesystem::create_directories(dir / "folder.pak");
  WriteBytes(dir / "short.pak", Bytes{1, 2, 3});
  // Five bytes are enough for a header, so the length passes and the leading 7 is what gets
  // refused, as a method.
  WriteBytes(dir / "method.pak", Bytes{7, 5, 0, 0, 0});
  // Here the leading 0 passes as a method, and the 90 after it puts the directory beyond the end
  // of a five-byte file.
  WriteBytes(dir / "past.pak", Bytes{0, 90, 0, 0, 0});
  const struct {
    const char* name;
    OpenEnd end;
    pak::HeaderVerdict verdict;
  } cases[] = {
      {"missing.pak", OpenEnd::kCannotOpen, pak::HeaderVerdict::kArchive},
      {"folder.pak", OpenEnd::kNotAFile, pak::HeaderVerdict::kArchive},
      {"short.pak", OpenEnd::kNotArchive, pak::HeaderVerdict::kShorterThanHeader},
      {"method.pak", OpenEnd::kNotArchive, pak::HeaderVerdict::kUnknownMethod},
      {"past.pak", OpenEnd::kNotArchive, pak::HeaderVerdict::kDirectoryPastEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case: a file that never reaches the header test leaves the verdict at its
    // initial kArchive, which the first two rows expect.
    Archive archive;
    const OpenOutcome opened = OpenArchive(dir / c.name, archive);
    EXPECT_EQ(opened.end, c.end);
    EXPECT_EQ(archive.verdict, c.verdict);
    // Holds in both directions: a refusal by the system must bring a reason, and the other ends
    // must bring none.
    EXPECT_EQ(opened.message.empty(), c.end != OpenEnd::kCannotOpen);
  }
}

TEST(CoreArchiveTest, ADirectoryCutShortSaysHowMuchIsMissing) {
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile("a.txt", Text("a"));
  builder.AddFile("b.txt", Text("b"));
  Bytes bytes = builder.Finish();
  // The cut falls in the directory at the end, so the header still passes and exactly 4 bytes are
  // missing.
  bytes.resize(bytes.size() - 4);
  // Reading whole and checking without keeping must report the same end and the same count.
  for (const bool whole : {true, false}) {
    Archive archive;
    ASSERT_EQ(ExamineArchive(std::make_unique<pak::MemoryByteSource>(bytes), archive).end,
              OpenEnd::kOpened);
    const DirectoryOutcome read = whole ? ReadEntries(archive) : CheckEntries(archive);
    EXPECT_EQ(read.end, pak::DirectoryStatus::kDamaged);
    EXPECT_EQ(read.bytes, 4u);
  }
}

TEST(CoreArchiveTest, ListingGivesTheEntriesTheSelectionTakes) {
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFolder("maps/");
  builder.AddFile("maps/one.map", Text("map"));
  builder.AddFile("readme.txt", Text("hello"));
  const Bytes bytes = builder.Finish();
  Archive archive;
  ASSERT_EQ(ExamineArchive(std::make_unique<pak::MemoryByteSource>(bytes), archive).end,
            OpenEnd::kOpened);
  // Checking leaves the source usable: the listing below reads the same directory again from the
  // start.
  ASSERT_EQ(CheckEntries(archive).end, pak::DirectoryStatus::kLoaded);
  // "maps/" takes the folder and the file beneath it, "none" matches nothing, and readme.txt falls
  // under neither.
  EntrySelection selection({{"maps/", "none"}, {}, false});
  std::vector<std::string> listed;
  const DirectoryOutcome visited = ListEntries(
      archive, selection, [&](const pak::TPAKItem& item) { listed.push_back(item.Name); });
  EXPECT_EQ(visited.end, pak::DirectoryStatus::kLoaded);
  EXPECT_EQ(listed, (std::vector<std::string>{"maps/", "maps/one.map"}));
  // Asked after the listing, because an include counts as matched only once the visit has offered
  // the selection an entry it takes.
  EXPECT_EQ(selection.UnmatchedIncludes(), std::vector<std::string>{"none"});
}

}  // namespace
}  // namespace core
