// The extract and test operations held to their records: per entry its
// place, its number among those taken, its end state, its bytes and its
// reason or backup name; per run why it ended.
#include "core/extract_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/archive.h"
#include "platform/process.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace core {
namespace {

using extract::Destination;
using extract::EntryEnd;
using pak::Bytes;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// One record as the listener saw it, its references copied.
struct Seen {
  size_t index;
  size_t number;
  size_t count;
  std::string name;
  EntryEnd end;
  uint64_t bytes;
  std::string message;
};

bool operator==(const Seen& a, const Seen& b) {
  return a.index == b.index && a.number == b.number && a.count == b.count && a.name == b.name &&
         a.end == b.end && a.bytes == b.bytes && a.message == b.message;
}

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "{" << seen.index << ", " << seen.number << "/" << seen.count << ", " << seen.name
             << ", end " << static_cast<int>(seen.end) << ", " << seen.bytes << " bytes, \""
             << seen.message << "\"}";
}

class Recorder : public ExtractListener {
 public:
  explicit Recorder(size_t stop_after = SIZE_MAX) : stop_after_(stop_after) {}

  void BeginEntry(const pak::TPAKItem& item, size_t number, size_t count) override {
    begun.push_back(std::to_string(number) + "/" + std::to_string(count) + " " + item.Name);
  }
  bool EndEntry(const EntryRecord& record) override {
    seen.push_back({record.index, record.number, record.count, record.item.Name, record.outcome.end,
                    record.outcome.bytes, record.outcome.message});
    return seen.size() < stop_after_;
  }

  std::vector<std::string> begun;
  std::vector<Seen> seen;

 private:
  size_t stop_after_;
};

// A zlib entry whose stream is cut `cut` bytes short.
void AddCutEntry(tools::ArchiveBuilder& builder, const std::string& name, const Bytes& content,
                 size_t cut) {
  Bytes stream = tools::CompressZlib(content, 6);
  stream.resize(stream.size() - cut);
  const uint32_t offset = builder.AppendData(stream);
  builder.AddItem(pak::MakeItem(name, offset, static_cast<uint32_t>(content.size()),
                                static_cast<uint32_t>(stream.size())));
}

struct Ran {
  ExtractOutcome outcome;
  Recorder recorder;
  std::vector<std::string> unmatched;
};

void RunOn(const Bytes& bytes, const Selection& chosen, ExtractSettings settings, Ran& run) {
  Archive archive;
  ASSERT_EQ(ExamineArchive(std::make_unique<pak::MemoryByteSource>(bytes), archive).end,
            OpenEnd::kOpened);
  ASSERT_EQ(ReadEntries(archive).end, pak::DirectoryStatus::kLoaded);
  EntrySelection selection(chosen);
  run.outcome = ExtractEntries(*archive.bytes, archive.header.Method, archive.entries, selection,
                               settings, run.recorder);
  run.unmatched = selection.UnmatchedIncludes();
}

TEST(ExtractEntriesTest, EachEntryTakenIsRecordedWithItsPlaceAndEndState) {
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFolder("maps/");
  builder.AddFile("maps/one.map", testing_support::RowsAndNoise(5000, 1, 40));
  builder.AddFile("../outside.txt", Text("no"));
  AddCutEntry(builder, "cut.bin", testing_support::RowsAndNoise(40000, 3, 40), 100);
  builder.AddFile("skip/me.txt", Text("left out"));
  builder.AddFile("readme.txt", Text("hello"));
  const Bytes bytes = builder.Finish();
  const Selection chosen{{"*"}, {"skip/*"}, false};
  for (const unsigned workers : {0u, 2u}) {
    SCOPED_TRACE(workers);
    TempDir dir;
    ExtractSettings settings;
    settings.prefix = dir / "out/";
    settings.workers = workers;
    Ran run;
    RunOn(bytes, chosen, settings, run);
    EXPECT_EQ(run.outcome.end, ExtractEnd::kIncomplete);
    const uint64_t cut_bytes = run.recorder.seen.size() > 3 ? run.recorder.seen[3].bytes : 0;
    EXPECT_GT(cut_bytes, 0u);
    EXPECT_LT(cut_bytes, 40000u);
    const std::vector<Seen> expected = {
        {0, 1, 5, "maps/", EntryEnd::kFolder, 0, ""},
        {1, 2, 5, "maps/one.map", EntryEnd::kDone, 5000, ""},
        {2, 3, 5, "../outside.txt", EntryEnd::kUnsafePath, 0, ""},
        {3, 4, 5, "cut.bin", EntryEnd::kDamaged, cut_bytes, ""},
        {5, 5, 5, "readme.txt", EntryEnd::kDone, 5, ""},
    };
    EXPECT_EQ(run.recorder.seen, expected);
    EXPECT_EQ(run.recorder.begun.size(), 5u);
    EXPECT_TRUE(run.unmatched.empty());
    EXPECT_EQ(ReadBytes(dir / "out/readme.txt"), Text("hello"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out/skip"));
  }
}

TEST(ExtractEntriesTest, WhatWasThereIsKeptBackedUpOrRefused) {
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFile("same.txt", Text("same"));
  builder.AddFile("changed.txt", Text("new"));
  AddCutEntry(builder, "cut.bin", testing_support::RowsAndNoise(40000, 3, 40), 100);
  builder.AddFile("blocked/file.txt", Text("its folder is a file"));
  const Bytes bytes = builder.Finish();
  struct Case {
    const char* what;
    bool keep;
    bool backup;
    std::vector<EntryEnd> ends;
  } cases[] = {
      {"replace",
       false,
       false,
       {EntryEnd::kDone, EntryEnd::kDone, EntryEnd::kDamagedOldKept, EntryEnd::kWriteError}},
      {"keep",
       true,
       false,
       {EntryEnd::kExists, EntryEnd::kExists, EntryEnd::kExists, EntryEnd::kWriteError}},
      {"backup",
       false,
       true,
       {EntryEnd::kDone, EntryEnd::kDoneBackedUp, EntryEnd::kDamagedOldKept,
        EntryEnd::kWriteError}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_directories(dir / "out");
    WriteBytes(dir / "out/same.txt", Text("same"));
    WriteBytes(dir / "out/changed.txt", Text("old"));
    WriteBytes(dir / "out/cut.bin", Text("old"));
    WriteBytes(dir / "out/blocked", Text("a file where a folder must be"));
    ExtractSettings settings;
    settings.prefix = dir / "out/";
    settings.keep_existing = c.keep;
    settings.back_up_old = c.backup;
    Ran run;
    RunOn(bytes, {}, settings, run);
    ASSERT_EQ(run.recorder.seen.size(), c.ends.size());
    for (size_t i = 0; i < c.ends.size(); ++i) {
      EXPECT_EQ(run.recorder.seen[i].end, c.ends[i]) << i;
    }
    // The backup's new name, and the system's reason, travel in the record.
    if (c.backup) {
      EXPECT_EQ(run.recorder.seen[1].message, "changed.txt~");
    }
    EXPECT_FALSE(run.recorder.seen[3].message.empty());
    EXPECT_EQ(ReadBytes(dir / "out/cut.bin"), Text("old"));
  }
}

TEST(ExtractEntriesTest, TestingReadsEverythingAndWritesNothing) {
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFolder("maps/");
  builder.AddFile("maps/one.map", Text("map"));
  const Bytes bytes = builder.Finish();
  TempDir dir;
  ExtractSettings settings;
  settings.destination = Destination::kNowhere;
  settings.prefix = dir / "out/";
  Ran run;
  RunOn(bytes, {{"maps/", "none*"}, {}, false}, settings, run);
  EXPECT_EQ(run.outcome.end, ExtractEnd::kDone);
  const std::vector<Seen> expected = {{0, 1, 2, "maps/", EntryEnd::kFolder, 0, ""},
                                      {1, 2, 2, "maps/one.map", EntryEnd::kDone, 3, ""}};
  EXPECT_EQ(run.recorder.seen, expected);
  EXPECT_EQ(run.unmatched, std::vector<std::string>{"none*"});
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST(ExtractEntriesTest, TheListenerStopsTheRun) {
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  for (int i = 0; i < 5; ++i) builder.AddFile("f" + std::to_string(i), Text("bytes"));
  const Bytes bytes = builder.Finish();
  TempDir dir;
  ExtractSettings settings;
  settings.prefix = dir / "out/";
  settings.workers = 2;
  Ran run;
  run.recorder = Recorder(2);
  RunOn(bytes, {}, settings, run);
  EXPECT_EQ(run.outcome.end, ExtractEnd::kStopped);
  EXPECT_EQ(run.recorder.seen.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir / "out/f2"));
}

TEST(ExtractEntriesTest, CodePageNamesAreConvertedBeforeThePatterns) {
  if (!platform::FileNamesAreUtf8())
    GTEST_SKIP() << "names are the system's code page's bytes here";
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile("caf\xe9.txt", Text("x"));
  builder.AddFile("other.txt", Text("y"));
  const Bytes bytes = builder.Finish();
  TempDir dir;
  ExtractSettings settings;
  settings.destination = Destination::kNowhere;
  Ran run;
  RunOn(bytes, {{"caf\xc3\xa9*"}, {}, true}, settings, run);
  ASSERT_EQ(run.recorder.seen.size(), 1u);
  EXPECT_EQ(run.recorder.seen[0].name, "caf\xc3\xa9.txt");
  EXPECT_EQ(run.recorder.seen[0].index, 0u);
}

}  // namespace
}  // namespace core
