/*
 * Writes archives into memory and checks both what the reader gets back and where the writer stops
 * at its size limit. One test goes through Begin, AddItem, AppendData and Finish, then loads the
 * bytes with CheckHeader and ReadDirectory. The other two set a small limit, so that the refusal
 * comes from AppendData in one and from Finish in the other.
 */
#include "pak/archive_writer.h"

#include <gtest/gtest.h>

#include "pak/directory_reader.h"
#include "pak/header.h"
#include "tests/support/memory_archive_sink.h"

namespace pak {
namespace {

TEST(ArchiveWriterTest, WritesAnArchiveTheReaderLoads) {
  testing_support::MemoryArchiveSink sink;
  ArchiveWriter writer(sink, kMethodStore);
  ASSERT_TRUE(writer.Begin().ok());
  writer.AddItem(MakeItem("data/", 0, 0, 0));
  const uint64_t offset = writer.position();
  ASSERT_TRUE(writer.AppendData("hello", 5).ok());
  writer.AddItem(MakeItem("data/hello.txt", static_cast<uint32_t>(offset), 5, 5));
  ASSERT_TRUE(writer.Finish().ok());

  MemoryByteSource source(sink.bytes);
  TPAKHeader header;
  ASSERT_TRUE(CheckHeader(source, header));
  EXPECT_EQ(header.Method, kMethodStore);
  EXPECT_EQ(header.DirOffset, 10u);
  const DirectoryResult directory = ReadDirectory(source, header);
  ASSERT_EQ(directory.status, DirectoryStatus::kLoaded);
  ASSERT_EQ(directory.items.size(), 2u);
  EXPECT_EQ(directory.items[1].Name, "data/hello.txt");
  EXPECT_EQ(directory.items[1].Offset, 5u);
  // 10 bytes before the directory + 4 for the count + (16 + 5) + (16 + 14) for the two entries =
  // 65.
  EXPECT_EQ(sink.bytes.size(), 10 + DirectorySize({"data/", "data/hello.txt"}));
}

TEST(ArchiveWriterTest, RefusesToGrowPastItsLimitWithRoomLeftForTheDirectory) {
  // Header 5 + data 10 + directory (4 + 16 + 1) = 36 bytes fits exactly.
  const uint64_t limit = 36;
  struct Case {
    const char* name;
    size_t data;
    bool fits;
  };
  const Case cases[] = {
      {"exactly at the limit", 10, true},
      {"one byte of data too many", 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::MemoryArchiveSink sink;
    ArchiveWriter writer(sink, kMethodStore, limit);
    ASSERT_TRUE(writer.Begin().ok());
    // Added before the data so that AppendData allows for this entry's 17 directory bytes: with 11
    // bytes of data, 5 + 11 + 21 = 37 is over 36.
    writer.AddItem(MakeItem("a", 5, 10, 10));
    const Bytes data(c.data, 'x');
    if (c.fits) {
      EXPECT_TRUE(writer.AppendData(data.data(), data.size()).ok());
      EXPECT_TRUE(writer.Finish().ok());
      EXPECT_EQ(sink.bytes.size(), limit);
    } else {
      const WriteOutcome appended = writer.AppendData(data.data(), data.size());
      EXPECT_EQ(appended.end, WriteEnd::kTooLarge);
      EXPECT_EQ(sink.bytes.size(), kHeaderSize);  // nothing of the refused data
    }
  }
}

TEST(ArchiveWriterTest, ADirectoryThatNoLongerFitsFailsAtFinish) {
  testing_support::MemoryArchiveSink sink;
  ArchiveWriter writer(sink, kMethodStore, 30);
  ASSERT_TRUE(writer.Begin().ok());
  ASSERT_TRUE(writer.AppendData("0123456789", 10).ok());
  // The data passed with only an empty directory to allow for, 5 + 10 + 4 = 19 of 30. This 11-byte
  // name takes the directory to 31 bytes and the total to 46.
  writer.AddItem(MakeItem("a-long-name", 5, 10, 10));
  const WriteOutcome finished = writer.Finish();
  EXPECT_EQ(finished.end, WriteEnd::kTooLarge);
}

}  // namespace
}  // namespace pak
