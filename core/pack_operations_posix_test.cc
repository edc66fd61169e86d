// Packing a folder and comparing it with an archive, held to their
// records: how each entry ends, why a run stops, what it counts. The words
// the fronts give these are tested with the fronts. Links and pipes are
// POSIX's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/folder_diff.h"
#include "core/folder_packer.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"

namespace core {
namespace {

using testing_support::Exists;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// The bytes of the text alone, without a terminating zero.
std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// Looks at one level only, and in whatever order the system lists it, so a direct comparison suits
// a folder expected to hold a single name.
std::vector<std::string> Listed(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& found : std::filesystem::directory_iterator(folder)) {
    names.push_back(found.path().filename().string());
  }
  return names;
}

// Every record a packing run tells, in order.
class Recorder : public PackListener {
 public:
  explicit Recorder(size_t stop_after = 0) : stop_after_(stop_after) {}

  void BaseOpened(const platform::Outcome<BaseArchive::Status>& opened, uint8_t) override {
    base = opened.end;
  }
  void BeginEntry(int64_t, int64_t, const PackSource&) override {}
  Next EndEntry(const PackSource& source, const EntryOutcome& outcome) override {
    entries.emplace_back(source.name, outcome);
    // The record is added before the test, so the size is at least 1 here and a stop_after_ of 0
    // never matches. With 1, the run is stopped after its first entry.
    return entries.size() == stop_after_ ? Next::kStop : Next::kGoOn;
  }

  // Keeps this value when a run has no old archive, since BaseOpened is then not called.
  BaseArchive::Status base = BaseArchive::Status::kOpened;
  std::vector<std::pair<std::string, EntryOutcome>> entries;

 private:
  size_t stop_after_;  // 0: never
};

// Each test packs the folder "tree" into an archive beside it, not inside it, so the output is
// never among the entries being packed.
class PackOperationsTest : public ::testing::Test {
 protected:
  PackSettings Settings(uint8_t method = pak::kMethodZlib) const {
    PackSettings settings;
    settings.folder = dir_ / "tree";
    settings.archive = dir_ / "out.pak";
    settings.method = method;
    return settings;
  }

  PackResult Pack(const PackSettings& settings, Recorder& recorder) const {
    CompressionLimits limits;
    // Worker threads are asked for so that zlib runs go through the queue, where results must
    // still come out in entry order.
    limits.worker_threads = 2;
    return PackFolder(settings, limits, recorder);
  }

  void Write(const std::string& name, const std::string& text) const {
    // A name with a slash needs its folder made beforehand. Writing a name again replaces its
    // contents, which the tests with an old archive rely on.
    WriteBytes(dir_ / ("tree/" + name), Text(text));
  }

  void SetUp() override { std::filesystem::create_directory(dir_ / "tree"); }

  TempDir dir_;
};

TEST_F(PackOperationsTest, EachEntryEndsAsItsKindAndNameCallFor) {
  std::filesystem::create_directory(dir_ / "tree/folder");
  Write("folder/kept.txt", "kept");
  Write("empty.bin", "");
  Write("a:b", "a name Windows reads as a stream");
  Write(".quorvane-12-3.tmp", "left behind by a killed run");
  std::filesystem::create_symlink("folder/kept.txt", dir_ / "tree/link");
  // A blocking open of a pipe for reading waits for a writer, and there is none here: the entry
  // has to be recognised by its kind, without being read.
  ASSERT_EQ(mkfifo((dir_ / "tree/pipe").c_str(), 0600), 0);

  Recorder recorder;
  const PackResult result = Pack(Settings(), recorder);
  ASSERT_EQ(result.outcome.end, PackEnd::kWritten);

  // In byte order of the names: the dot sorts before the letters, and "folder/" comes before the
  // file inside it because it is a prefix of that name.
  const std::vector<std::pair<std::string, EntryEnd>> expected = {
      {".quorvane-12-3.tmp", EntryEnd::kTemporaryFile},
      {"a:b", EntryEnd::kUnsafeName},
      {"empty.bin", EntryEnd::kEmpty},
      {"folder/", EntryEnd::kFolder},
      {"folder/kept.txt", EntryEnd::kPacked},
      {"link", EntryEnd::kSymbolicLink},
      {"pipe", EntryEnd::kNotAFile},
  };
  ASSERT_EQ(recorder.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(recorder.entries[i].first, expected[i].first);
    EXPECT_EQ(recorder.entries[i].second.end, expected[i].second);
    // No system call failed for any of these, so there is no reason to pass on; the end alone
    // tells what happened.
    EXPECT_TRUE(recorder.entries[i].second.message.empty());
  }
  // A packed file's record holds its packed size: a zlib stream's header,
  // some data, its checksum.
  EXPECT_GT(recorder.entries[4].second.bytes, 2 + 4u);
  EXPECT_EQ(recorder.entries[3].second.bytes, 0u);
  // The leftover of ours is not counted; the other left-out ones are.
  EXPECT_EQ(result.counts.packed, 2u);
  // Seven records less the one leftover temporary.
  EXPECT_EQ(result.counts.entries, 6u);
  EXPECT_EQ(result.counts.unchanged, 0u);
}

TEST_F(PackOperationsTest, ANameOutsideTheCodePageIsLeftOutWithItsKind) {
  Write("caf\xc3\xa9.txt", "in code page 1252");
  // A Cyrillic letter, which code page 1252 has no byte for.
  Write("\xd0\xb6.txt", "not in it");
  PackSettings settings = Settings();
  settings.names_cp1252 = true;
  Recorder recorder;
  ASSERT_EQ(Pack(settings, recorder).outcome.end, PackEnd::kWritten);
  ASSERT_EQ(recorder.entries.size(), 2u);
  // The record has the name as stored: the two UTF-8 bytes c3 a9 have become the single byte e9.
  // It comes first because 'c' sorts before d0.
  EXPECT_EQ(recorder.entries[0].first, "caf\xe9.txt");
  EXPECT_EQ(recorder.entries[0].second.end, EntryEnd::kPacked);
  EXPECT_EQ(recorder.entries[1].second.end, EntryEnd::kNotInCodePage);
}

TEST_F(PackOperationsTest, FilesTheOldArchiveHoldsAreTakenUnchanged) {
  Write("same.txt", "the same bytes both times");
  Write("other.txt", "first");
  Recorder first;
  ASSERT_EQ(Pack(Settings(), first).outcome.end, PackEnd::kWritten);
  // Moved aside to serve as the old archive, so that the second run creates out.pak anew.
  std::filesystem::rename(dir_ / "out.pak", dir_ / "old.pak");
  // Six bytes where the old entry holds five, so the size alone shows that the file has changed.
  Write("other.txt", "second");

  // The method is zlib again; with another one the old archive's entries would not be used at all.
  PackSettings settings = Settings();
  settings.base = dir_ / "old.pak";
  Recorder recorder;
  const PackResult result = Pack(settings, recorder);
  ASSERT_EQ(result.outcome.end, PackEnd::kWritten);
  ASSERT_EQ(recorder.entries.size(), 2u);
  EXPECT_EQ(recorder.entries[0].second.end, EntryEnd::kPacked);     // other.txt
  EXPECT_EQ(recorder.entries[1].second.end, EntryEnd::kUnchanged);  // same.txt
  // Index 1 is same.txt in both runs: an entry taken from the old archive reports the packed size
  // it had there.
  EXPECT_EQ(recorder.entries[1].second.bytes, first.entries[1].second.bytes);
  EXPECT_EQ(result.counts.unchanged, 1u);
  // An unchanged entry counts as packed too, so unchanged is a part of packed and not an addition
  // to it.
  EXPECT_EQ(result.counts.packed, 2u);
}

TEST_F(PackOperationsTest, ARunThatCannotWriteTheArchiveSaysWhyAndLeavesNothing) {
  // The repeated letter shrinks to little under zlib while the noise does not shrink. Stored, the
  // two make 5000 bytes, over the limit of 4000; compressed, a.bin fits within 3000 and b.bin
  // alone fills that up.
  Write("a.bin", std::string(2000, 'a'));
  WriteBytes(dir_ / "tree/b.bin", testing_support::Noise(3000, 5));  // kept in stored blocks
  struct Case {
    const char* name;
    uint8_t method;
    uint64_t most_archive_bytes;
    std::string base;
    size_t stop_after;
    PackEnd expected;
    std::vector<EntryEnd> entries;  // the records told
  };
  const Case cases[] = {
      // Stored, the size is known before anything is written.
      {"stored, too large", pak::kMethodStore, 4000, "", 0, PackEnd::kArchiveTooLarge, {}},
      // Compressed, the entry that does not fit says so and ends the run.
      {"compressed, too large",
       pak::kMethodZlib,
       3000,
       "",
       0,
       PackEnd::kEntryFailed,
       {EntryEnd::kPacked, EntryEnd::kArchiveTooLarge}},
      {"the old archive is no archive",
       pak::kMethodZlib,
       pak::kMaxArchiveSize,
       dir_ / "tree/a.bin",
       0,
       PackEnd::kBaseRefused,
       {}},
      {"the listener stops it",
       pak::kMethodZlib,
       pak::kMaxArchiveSize,
       "",
       1,
       PackEnd::kStopped,
       {EntryEnd::kPacked}},
  };
  // The cases share one tree, and the check at the end of each also makes sure that the next
  // starts without leftovers.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackSettings settings = Settings(c.method);
    settings.most_archive_bytes = c.most_archive_bytes;
    settings.base = c.base;
    Recorder recorder(c.stop_after);
    const PackResult result = Pack(settings, recorder);
    EXPECT_EQ(result.outcome.end, c.expected);
    // Has to stop the test on a mismatch, as the loop below indexes the records by the expected
    // count.
    ASSERT_EQ(recorder.entries.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(recorder.entries[i].second.end, c.entries[i]);
    }
    // Only a case with an old archive has BaseOpened called, so only there does the recorded
    // status mean something.
    if (!c.base.empty()) {
      EXPECT_EQ(recorder.base, BaseArchive::Status::kNotAnArchive);
    }
    // Neither the archive nor its temporary file is left.
    EXPECT_EQ(Listed(dir_.path()), std::vector<std::string>{"tree"});
  }
}

TEST_F(PackOperationsTest, AFolderThatCannotBeListedStopsTheRunWithTheSystemsReason) {
  PackSettings settings = Settings();
  // Never created, so listing it fails before any entry is known.
  settings.folder = dir_ / "missing";
  Recorder recorder;
  const PackResult result = Pack(settings, recorder);
  EXPECT_EQ(result.outcome.end, PackEnd::kFolderUnreadable);
  EXPECT_FALSE(result.outcome.message.empty());
  EXPECT_TRUE(recorder.entries.empty());
}

// Every name a comparison tells, in order.
class DiffRecorder : public DiffListener {
 public:
  void BaseOpened(const platform::Outcome<BaseArchive::Status>&, uint8_t) override {}
  void BeginRow(int64_t, int64_t, const std::string&) override {}
  Next Compared(int64_t, int64_t, const std::string& name, const std::string&,
                const ComparedName& compared) override {
    rows.emplace_back(name, compared);
    // Never stops the comparison, so the rows cover every name of the folder and of the old
    // archive.
    return Next::kGoOn;
  }
  std::vector<std::pair<std::string, ComparedName>> rows;
};

// Packs a first tree to get the old archive, then edits the tree so that each kind of change
// occurs, and compares the two.
TEST_F(PackOperationsTest, AComparisonTellsEachNamesChangeAndWhyPackingWouldLeaveItOut) {
  Write("changed.txt", "before");
  Write("emptied.txt", "had bytes");
  Write("removed.txt", "gone later");
  Write("same.txt", "kept");
  Recorder packed;
  ASSERT_EQ(Pack(Settings(), packed).outcome.end, PackEnd::kWritten);
  std::filesystem::rename(dir_ / "out.pak", dir_ / "old.pak");
  Write("added.txt", "new");
  Write("changed.txt", "after");
  Write("emptied.txt", "");
  std::filesystem::remove(dir_ / "tree/removed.txt");
  Write("new-empty.txt", "");

  PackSettings settings = Settings();
  settings.base = dir_ / "old.pak";
  DiffRecorder recorder;
  CompressionLimits limits;
  limits.worker_threads = 2;
  const DiffResult result = CompareFolder(settings, limits, recorder);
  ASSERT_EQ(result.outcome.end, DiffEnd::kCompared);

  struct Row {
    const char* name;
    NameChange change;
    EntryEnd packing;
  };
  // The folder's and the archive's names merged in sorted order. A name only the archive has, such
  // as removed.txt, is told with kPacked, since no file was there to be left out.
  const Row expected[] = {
      {"added.txt", NameChange::kAdded, EntryEnd::kPacked},
      {"changed.txt", NameChange::kChanged, EntryEnd::kPacked},
      // In the archive, and packing would leave the file out: gone.
      {"emptied.txt", NameChange::kRemoved, EntryEnd::kEmpty},
      {"new-empty.txt", NameChange::kLeftOut, EntryEnd::kEmpty},
      {"removed.txt", NameChange::kRemoved, EntryEnd::kPacked},
      {"same.txt", NameChange::kSame, EntryEnd::kPacked},
  };
  ASSERT_EQ(recorder.rows.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(recorder.rows[i].first, expected[i].name);
    EXPECT_EQ(recorder.rows[i].second.change, expected[i].change);
    EXPECT_EQ(recorder.rows[i].second.packing.end, expected[i].packing);
  }
  EXPECT_EQ(result.counts.added, 1u);
  // Both emptied.txt and removed.txt. The new empty file is in none of the counts: it is left out,
  // and the archive had no entry to lose.
  EXPECT_EQ(result.counts.removed, 2u);
  EXPECT_EQ(result.counts.changed, 1u);
  EXPECT_EQ(result.counts.unchanged, 1u);
  EXPECT_EQ(result.counts.unreadable, 0u);
  // The settings still name out.pak as the archive, but a comparison must not write it.
  EXPECT_FALSE(Exists(dir_ / "out.pak"));
}

}  // namespace
}  // namespace core
