#include "core/compressed_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "codec/adler32.h"
#include "codec/stored_blocks.h"
#include "pak/archive_writer.h"
#include "pak/byte_source.h"
#include "pak/directory_reader.h"
#include "pak/header.h"
#include "pak/pak_types.h"
#include "tests/support/memory_archive_sink.h"

namespace core {
namespace {

constexpr size_t kPartBytes = 1000;
constexpr size_t kParts = 3;

pak::Bytes Content() {
  pak::Bytes content(kParts * kPartBytes);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + i / 13);
  return content;
}

// Part `index` of Content(), compressed as a worker would leave it.
CompressedFile Part(size_t index) {
  const pak::Bytes content = Content();
  const uint8_t* bytes = content.data() + index * kPartBytes;
  CompressedFile part;
  part.outcome = FileOutcome{FileOutcomeKind::kPacked};
  part.size = kPartBytes;
  codec::AppendStoredBlocks(bytes, kPartBytes, index + 1 == kParts, part.stream);
  part.checksum = codec::Adler32Of(bytes, kPartBytes);
  part.last = index + 1 == kParts;
  return part;
}

CompressedFile Ended(FileOutcomeKind end) {
  CompressedFile part;
  part.outcome = FileOutcome{end, end == FileOutcomeKind::kCannotRead ? "gone" : ""};
  return part;
}

TEST(CompressedFileTest, APartNotCompressedEndsAFileByWhereItComes) {
  struct Case {
    const char* name;
    std::vector<CompressedFile> parts;
    FileOutcomeKind expected;
    size_t items;  // directory records added
  };
  const Case cases[] = {
      {"every part compressed", {Part(0), Part(1), Part(2)}, FileOutcomeKind::kPacked, 1},
      // Packed in pieces by the caller: nothing settled here.
      {"the first part finds the file changed",
       {Ended(FileOutcomeKind::kNeedsPieces), Part(1), Part(2)},
       FileOutcomeKind::kPending,
       0},
      {"the first part without memory",
       {Ended(FileOutcomeKind::kOutOfMemory), Part(1), Part(2)},
       FileOutcomeKind::kPending,
       0},
      // Once parts are written, the file cannot be packed again: the run
      // ends, with no exception.
      {"a later part without memory",
       {Part(0), Ended(FileOutcomeKind::kOutOfMemory), Part(2)},
       FileOutcomeKind::kOutOfMemory,
       0},
      {"a later part unreadable",
       {Part(0), Ended(FileOutcomeKind::kCannotRead), Part(2)},
       FileOutcomeKind::kCannotRead,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::MemoryArchiveSink sink;
    pak::ArchiveWriter writer(sink, pak::kMethodZlib);
    ASSERT_TRUE(writer.Begin().ok());
    size_t taken = 0;
    const FileOutcome outcome = AppendFileInParts(
        "big.bin", 6, [&] { return c.parts[taken++]; }, writer);
    EXPECT_EQ(outcome.end, c.expected);
    if (c.expected == FileOutcomeKind::kCannotRead) {
      EXPECT_EQ(outcome.message, "gone");
    }
    // Every part is taken from the queue, but after memory ran short.
    if (c.expected != FileOutcomeKind::kOutOfMemory) {
      EXPECT_EQ(taken, kParts);
    }
    ASSERT_TRUE(writer.Finish().ok());

    pak::MemoryByteSource archive(sink.bytes);
    pak::TPAKHeader header;
    ASSERT_TRUE(pak::CheckHeader(archive, header));
    const pak::DirectoryResult directory = pak::ReadDirectory(archive, header);
    ASSERT_EQ(directory.status, pak::DirectoryStatus::kLoaded);
    ASSERT_EQ(directory.items.size(), c.items);
    if (c.items == 0) continue;
    const pak::TPAKItem& item = directory.items[0];
    pak::Bytes inflated(item.Size);
    uLongf size = static_cast<uLongf>(inflated.size());
    EXPECT_EQ(uncompress(inflated.data(), &size, sink.bytes.data() + item.Offset, item.PackedSize),
              Z_OK);
    EXPECT_EQ(inflated, Content());
  }
}

// A stream of unknown size, in parts: the part that takes it past what an
// entry holds ends it at once, nothing more taken, no record added.
TEST(CompressedFileTest, PartsPastWhatAnEntryHoldsEndTheFileAtOnce) {
  std::vector<CompressedFile> parts = {Part(0), Part(1), Part(2)};
  parts[0].size = kMaxEntrySize - 100;  // as if the first part had been that big
  testing_support::MemoryArchiveSink sink;
  pak::ArchiveWriter writer(sink, pak::kMethodZlib);
  ASSERT_TRUE(writer.Begin().ok());
  size_t taken = 0;
  const FileOutcome outcome = AppendFileInParts(
      "big.bin", 6, [&] { return parts[taken++]; }, writer);
  EXPECT_EQ(outcome.end, FileOutcomeKind::kTooLarge);
  EXPECT_EQ(taken, 2u);
  ASSERT_TRUE(writer.Finish().ok());
  pak::MemoryByteSource archive(sink.bytes);
  pak::TPAKHeader header;
  ASSERT_TRUE(pak::CheckHeader(archive, header));
  EXPECT_TRUE(pak::ReadDirectory(archive, header).items.empty());
}

}  // namespace
}  // namespace core
