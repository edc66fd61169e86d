// Entries given one by one end as records, typed: what went in, what the
// old archive held already, what cannot be an entry; and the archive they
// make is the one the packer makes of the same files.
#include "core/entry_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/folder_packer.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"

namespace core {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Ignores what the packer reports; EndEntry answers kGoOn after each entry so that the run goes on
// to the next.
class NoListener : public PackListener {
 public:
  void BaseOpened(const platform::Outcome<BaseArchive::Status>&, uint8_t) override {}
  void BeginEntry(int64_t, int64_t, const PackSource&) override {}
  Next EndEntry(const PackSource&, const EntryOutcome&) override { return Next::kGoOn; }
};

TEST(EntryWriterTest, EachEntryEndsAsARecordAndTheArchiveIsThePackersOwn) {
  TempDir dir;
  const std::vector<uint8_t> same = testing_support::RowsAndNoise(100000, 3, 40);
  const std::vector<uint8_t> fresh = testing_support::Noise(70000, 4);
  {
    // The same method as the writer below: UseBase turns reuse on only when the methods match, and
    // otherwise same.bin would end as kPacked.
    EntryWriter old(pak::kMethodZlib, 6);
    ASSERT_TRUE(old.Begin(dir / "old.pak").ok());
    EXPECT_EQ(old.Add("same.bin", same.data(), same.size()).end, EntryEnd::kPacked);
    // Finish commits old.pak to its place, so it must come before UseBase opens that path.
    ASSERT_TRUE(old.Finish().ok());
  }

  EntryWriter writer(pak::kMethodZlib, 6);
  ASSERT_TRUE(writer.UseBase(dir / "old.pak").Is(BaseArchive::Status::kOpened));
  ASSERT_TRUE(writer.Begin(dir / "new.pak").ok());
  EXPECT_EQ(writer.AddFolder("data/").end, EntryEnd::kFolder);
  size_t given = 0;
  const EntryOutcome streamed = writer.AddStream("data/fresh.bin", [&](void* out, size_t room) {
    // At most 1000 bytes a call, so the 70000 bytes take at least 70 calls and ReadUpTo has to
    // join short reads; once all are given, count is 0, which ends the stream.
    const size_t count = std::min(room, std::min<size_t>(1000, fresh.size() - given));
    std::copy(fresh.data() + given, fresh.data() + given + count, static_cast<uint8_t*>(out));
    given += count;
    return count;
  });
  EXPECT_EQ(streamed.end, EntryEnd::kPacked);
  EXPECT_EQ(writer.Add("data/empty.bin", nullptr, 0).end, EntryEnd::kEmpty);
  // With 0 from the first read, nothing is gathered and AddStream hands Add a size of 0.
  EXPECT_EQ(writer.AddStream("data/none.bin", [](void*, size_t) { return size_t{0}; }).end,
            EntryEnd::kEmpty);
  EXPECT_EQ(writer.Add("same.bin", same.data(), same.size()).end, EntryEnd::kUnchanged);
  ASSERT_TRUE(writer.Finish().ok());

  // The packer, given the same files.
  std::filesystem::create_directories(dir / "tree/data");
  WriteBytes(dir / "tree/data/fresh.bin", fresh);
  WriteBytes(dir / "tree/same.bin", same);
  // Fields not set here keep their defaults, which must agree with zlib at level 6 for the
  // archives to be equal.
  PackSettings settings;
  settings.folder = dir / "tree";
  settings.archive = dir / "packed.pak";
  NoListener listener;
  ASSERT_TRUE(PackFolder(settings, {}, listener).outcome.Is(PackEnd::kWritten));
  // Equal bytes also show that the refused empty entries left no trace in new.pak, since the tree
  // has no such files.
  EXPECT_EQ(ReadBytes(dir / "new.pak"), ReadBytes(dir / "packed.pak"));
}

}  // namespace
}  // namespace core
