/*
 * Builds archives in memory and checks that the directory comes back as it was written, or fails
 * with the right status and number of missing bytes. ArchiveWithDirectory puts a header before
 * directory bytes made by EncodeDirectory or by hand with Le32 and Concat. Read then runs
 * ReadDirectory, CheckDirectory and, for a directory that loads, VisitDirectory over the same
 * source, so a case tried through it tests all three together. ClaimedEntryCount is tested apart,
 * since it gives a count even for directories the others refuse.
 */
#include "pak/directory_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pak/archive_writer.h"
#include "pak/header.h"
#include "pak/little_endian.h"

namespace pak {
namespace {

// An archive with no data: the header, then `directory` at offset 5.
Bytes ArchiveWithDirectory(const Bytes& directory) {
  Bytes archive(kHeaderSize + directory.size());
  archive[0] = kMethodStore;
  // The offset fills bytes 1 to 4, after the method byte. With an empty directory it equals the
  // file's size, which the header test still accepts, so such a case gets as far as the directory
  // reader.
  StoreLE32(archive.data() + 1, kHeaderSize);
  std::copy(directory.begin(), directory.end(), archive.begin() + kHeaderSize);
  return archive;
}

// Reads the directory whole, and checks that reading it entry by entry
// (as a listing does) gives the same status and the same entries.
DirectoryResult Read(const Bytes& archive) {
  MemoryByteSource source(archive);
  TPAKHeader header;
  EXPECT_TRUE(CheckHeader(source, header));
  DirectoryResult result = ReadDirectory(source, header);
  EXPECT_EQ(CheckDirectory(source, header), result.status);
  if (result.status == DirectoryStatus::kLoaded) {
    size_t visited = 0;
    EXPECT_EQ(VisitDirectory(source, header,
                             [&](const TPAKItem& item) {
                               // A failed ASSERT_LT leaves only this lambda, not Read; it keeps a
                               // surplus entry from indexing past the end of the list.
                               ASSERT_LT(visited, result.items.size());
                               const TPAKItem& read = result.items[visited++];
                               EXPECT_EQ(item.NameLen, read.NameLen);
                               EXPECT_EQ(item.Name, read.Name);
                               EXPECT_EQ(item.Offset, read.Offset);
                               EXPECT_EQ(item.Size, read.Size);
                               EXPECT_EQ(item.PackedSize, read.PackedSize);
                             }),
              DirectoryStatus::kLoaded);
    // Catches a visit that ends early yet reports kLoaded; the lambda alone notices only wrong or
    // surplus entries.
    EXPECT_EQ(visited, result.items.size());
  }
  return result;
}

TEST(ReadDirectoryTest, RestoresNamesAndFields) {
  const std::vector<TPAKItem> items = {
      MakeItem("folder/", 0, 0, 0),
      MakeItem(std::string("with\0zero", 9), 0xFFFFFFFFu, 0x80000000u, 7),
      MakeItem(std::string(300, 'x'), 0, 0, 0),    // length 300 scrambles with n = 44
      MakeItem(std::string(70000, 'y'), 0, 0, 0),  // longer than a read of the file
      MakeItem("after", 0, 0, 0),
  };

  const DirectoryResult result = Read(ArchiveWithDirectory(EncodeDirectory(items)));
  ASSERT_EQ(result.status, DirectoryStatus::kLoaded);
  ASSERT_EQ(result.items.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(result.items[i].NameLen, items[i].NameLen);
    EXPECT_EQ(result.items[i].Name, items[i].Name);
    EXPECT_EQ(result.items[i].Offset, items[i].Offset);
    EXPECT_EQ(result.items[i].Size, items[i].Size);
    EXPECT_EQ(result.items[i].PackedSize, items[i].PackedSize);
  }
}

TEST(ReadDirectoryTest, EmptyNameAndEmptyDirectory) {
  TPAKItem unnamed;
  const DirectoryResult one = Read(ArchiveWithDirectory(EncodeDirectory({unnamed})));
  ASSERT_EQ(one.status, DirectoryStatus::kLoaded);
  ASSERT_EQ(one.items.size(), 1u);
  EXPECT_EQ(one.items[0].Name, "");

  // Four zero bytes are a count of 0: nothing more is needed after them, and the entry loop does
  // not run.
  const DirectoryResult none = Read(ArchiveWithDirectory({0, 0, 0, 0}));
  EXPECT_EQ(none.status, DirectoryStatus::kLoaded);
  EXPECT_TRUE(none.items.empty());
}

struct BrokenCase {
  const char* what;
  Bytes directory;
  DirectoryStatus status;
  uint64_t missing_bytes;  // when kDamaged: what the directory lacks at least
};

Bytes Le32(uint32_t value) {
  Bytes out;
  AppendLE32(out, value);
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(ReadDirectoryTest, DamagedOrImpossibleDirectories) {
  // Offset, Size and PackedSize of one entry; after a name length of 0 they make the smallest
  // entry, 16 bytes.
  const Bytes fields(12, 0);
  // A range error returns before a shortfall is worked out, hence its 0. Start finds a count too
  // big for the file: two entries need 32 bytes, 16 are there, 16 are missing. The count of three
  // passes Start, as exactly 48 bytes follow it, and fails in Next at the second name.
  const BrokenCase cases[] = {
      {"count cut off", {1, 0}, DirectoryStatus::kDamaged, 2},
      {"no count at all", {}, DirectoryStatus::kDamaged, 4},
      {"negative count", Le32(0xFFFFFFFFu), DirectoryStatus::kRangeError, 0},
      {"count one over the list limit", Le32(107374183), DirectoryStatus::kRangeError, 0},
      {"count at the list limit, file too small", Le32(107374182), DirectoryStatus::kDamaged,
       107374182ull * 16},
      {"count two, one entry present", Concat({Le32(2), Le32(0), fields}),
       DirectoryStatus::kDamaged, 16},
      // The second entry's name, its fields and the third entry lack 40 bytes.
      {"count three, the second entry's name cut",
       Concat({Le32(3), Le32(0), fields, Le32(40), Bytes(28, 'n')}), DirectoryStatus::kDamaged,
       40 + 12 + 16 - 28},
      {"name length with the top bit set", Concat({Le32(1), Le32(0x80000000u), fields}),
       DirectoryStatus::kRangeError, 0},
      {"name length just under the top bit", Concat({Le32(1), Le32(0x7FFFFFFFu), fields}),
       DirectoryStatus::kDamaged, 0x7FFFFFFFu},
      {"name runs past the end", Concat({Le32(1), Le32(13), fields}), DirectoryStatus::kDamaged,
       13},
      {"fields cut off", Concat({Le32(1), Le32(1), Bytes(1, 'a'), Bytes(11, 0)}),
       DirectoryStatus::kDamaged, 1},
  };
  for (const BrokenCase& c : cases) {
    const Bytes archive = ArchiveWithDirectory(c.directory);
    const DirectoryResult result = Read(archive);
    EXPECT_EQ(result.status, c.status) << c.what;
    EXPECT_EQ(result.missing_bytes, c.missing_bytes) << c.what;
    // A listing's check finds the same.
    MemoryByteSource source(archive);
    TPAKHeader header;
    ASSERT_TRUE(CheckHeader(source, header)) << c.what;
    uint64_t checked_missing = 0;
    EXPECT_EQ(CheckDirectory(source, header, &checked_missing), c.status) << c.what;
    EXPECT_EQ(checked_missing, c.missing_bytes) << c.what;
    // Entries read before the failure are dropped too: with the count of three the first is read
    // whole, and the list must still come back empty.
    if (result.status != DirectoryStatus::kLoaded) {
      EXPECT_TRUE(result.items.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace pak

namespace pak {
namespace {

// The room is the bytes after the count divided by 16, rounded down, so 63 bytes hold 3. The count
// is compared unsigned: 0xFFFFFFFF is no error here but a large claim, cut to the 1 entry that 16
// bytes hold. A count that cannot be read in full gives 0, so {7, 0} is not taken for 7.
TEST(ClaimedEntryCountTest, IsTheCountGivenOrTheRoomTheFileHasForEntries) {
  const std::vector<TPAKItem> three = {MakeItem("a", 0, 0, 0), MakeItem("b/c", 0, 0, 0),
                                       MakeItem("", 0, 0, 0)};
  struct Case {
    const char* what;
    Bytes directory;
    uint32_t expected;
  };
  const Case cases[] = {
      {"a sound directory", EncodeDirectory(three), 3},
      {"an empty directory", Le32(0), 0},
      {"no count at all", {}, 0},
      {"count cut off", {7, 0}, 0},
      // 4 + 48 bytes: room for three entries of 16 bytes, not four.
      {"count past the file", Concat({Le32(1000000), Bytes(48, 0)}), 3},
      {"count past the file by one byte", Concat({Le32(4), Bytes(63, 0)}), 3},
      {"count that fits exactly", Concat({Le32(4), Bytes(64, 0)}), 4},
      {"negative count", Concat({Le32(0xFFFFFFFFu), Bytes(16, 0)}), 1},
  };
  for (const Case& c : cases) {
    MemoryByteSource source(ArchiveWithDirectory(c.directory));
    TPAKHeader header;
    ASSERT_TRUE(CheckHeader(source, header)) << c.what;
    EXPECT_EQ(ClaimedEntryCount(source, header), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace pak
