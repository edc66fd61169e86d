// Whether an old entry holds a file's bytes: only an entry that inflates
// cleanly to exactly the file is the same, whatever its checksum says, and
// both ways of comparing (whole in memory, streamed) agree.
#include "core/base_match.h"

#include <gtest/gtest.h>

#include <string>

#include "pak/byte_source.h"
#include "tests/support/test_data.h"
#include "tools/archive_builder.h"

namespace core {
namespace {

using pak::Bytes;

// Rows of text with noise between them, longer than the pieces files are
// read and inflated in.
Bytes Content(size_t size) { return testing_support::RowsAndNoise(size, 7, 30); }

Bytes Appended(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

Bytes WithByte(Bytes bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// 65521 zero bytes leave an Adler-32 as it was: its first sum does not
// move, and the second grows by 65521 times the first, which is 0 modulo
// 65521.
const Bytes kChecksumNeutral(65521, 0);

// Other bytes with the same Adler-32: +1, -2, +1 on three bytes in a row
// keeps the sum of the bytes and the sum of the running sums.
Bytes SameChecksum(Bytes bytes) {
  bytes[1000] = 10;
  bytes[1001] = 10;
  bytes[1002] = 10;
  return bytes;
}
Bytes SameChecksumOther(Bytes bytes) {
  bytes[1000] = 11;
  bytes[1001] = 8;
  bytes[1002] = 11;
  return bytes;
}

struct Case {
  const char* name;
  uint8_t method;
  Bytes file;
  Bytes packed;          // the entry's data
  uint32_t size;         // as the directory says
  uint32_t packed_size;  // as the directory says
  size_t archive_cut;    // bytes cut off the archive's end
  bool same;
};

std::vector<Case> Cases() {
  const Bytes file = SameChecksum(Content(300 * 1024));
  const uint32_t size = static_cast<uint32_t>(file.size());
  const Bytes stream = tools::CompressZlib(file, 6);
  const uint32_t packed = static_cast<uint32_t>(stream.size());
  const Bytes longer = Appended(file, kChecksumNeutral);
  const Bytes longer_stream = tools::CompressZlib(longer, 6);
  const Bytes other = SameChecksumOther(file);
  Bytes bit_flipped = stream;
  bit_flipped[stream.size() / 2] ^= 0x10;
  Bytes wrong_checksum = stream;
  wrong_checksum.back() ^= 1;
  Bytes other_stream = tools::CompressZlib(other, 6);
  // A clean stream, then bytes no compressor makes, ending with the
  // stream's own checksum: taken as the file's, it would drag them along.
  Bytes padded = Appended(stream, Bytes(size, 0));
  padded.insert(padded.end(), stream.end() - 4, stream.end());
  return {
      {"the same bytes", pak::kMethodZlib, file, stream, size, packed, 0, true},
      {"one byte changed", pak::kMethodZlib, WithByte(file, 5, '!'), stream, size, packed, 0,
       false},
      {"other bytes with the same checksum", pak::kMethodZlib, file, other_stream, size,
       static_cast<uint32_t>(other_stream.size()), 0, false},
      {"the file grew", pak::kMethodZlib, Appended(file, {1}), stream, size, packed, 0, false},
      {"the stream holds more than the file, with the same checksum", pak::kMethodZlib, file,
       longer_stream, size, static_cast<uint32_t>(longer_stream.size()), 0, false},
      {"the stream holds less than its size says, with the same checksum", pak::kMethodZlib, longer,
       stream, static_cast<uint32_t>(longer.size()), packed, 0, false},
      {"a bit flipped in the stream", pak::kMethodZlib, file, bit_flipped, size, packed, 0, false},
      {"the stream cut short", pak::kMethodZlib, file, stream, size, packed - 100, 0, false},
      {"a wrong checksum", pak::kMethodZlib, file, wrong_checksum, size, packed, 0, false},
      {"the archive ends inside the entry", pak::kMethodZlib, file, stream, size, packed, 1000,
       false},
      {"a folder entry", pak::kMethodZlib, file, stream, size, 0, 0, false},
      {"more packed bytes than any compressor makes", pak::kMethodZlib, file, padded, size,
       static_cast<uint32_t>(padded.size()), 0, false},
      {"stored, the same bytes", pak::kMethodStore, file, file, size, size, 0, true},
      {"stored, other bytes with the same checksum", pak::kMethodStore, other, file, size, size, 0,
       false},
      {"stored, a packed size that is not the size", pak::kMethodStore, file, Appended(file, {0}),
       size, size + 1, 0, false},
      {"stored, the archive ends inside the entry", pak::kMethodStore, file, file, size, size, 1,
       false},
  };
}

constexpr uint32_t kOffset = 5;  // after a header's room

pak::MemoryByteSource ArchiveOf(const Case& c) {
  Bytes archive(kOffset, 0);
  archive.insert(archive.end(), c.packed.begin(), c.packed.end());
  archive.resize(archive.size() - c.archive_cut);
  return pak::MemoryByteSource(archive);
}

TEST(BaseMatchTest, OnlyAnEntryThatInflatesToExactlyTheFileIsTheSame) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    pak::MemoryByteSource archive = ArchiveOf(c);
    const pak::TPAKItem item = pak::MakeItem("f", kOffset, c.size, c.packed_size);
    const BaseEntry entry{&archive, c.method, &item};

    codec::WholeInflater inflater;
    std::vector<uint8_t> packed, unpacked;
    EXPECT_EQ(HoldsInMemory(entry, c.file.data(), c.file.size(), inflater, packed, unpacked).end,
              c.same ? BaseMatch::kSame : BaseMatch::kDifferent);

    pak::MemoryByteSource file(c.file);
    EXPECT_EQ(HoldsStreamed(entry, file, c.file.size()).end,
              c.same ? BaseMatch::kSame : BaseMatch::kDifferent);
  }
}

TEST(BaseMatchTest, AFileShorterThanListedIsUnreadableNotDifferent) {
  const Bytes content = Content(1000);
  const Bytes stream = tools::CompressZlib(content, 6);
  pak::MemoryByteSource archive(Appended(Bytes(kOffset, 0), stream));
  const pak::TPAKItem item = pak::MakeItem("f", kOffset, static_cast<uint32_t>(content.size()),
                                           static_cast<uint32_t>(stream.size()));
  pak::MemoryByteSource shrunk(Bytes(content.begin(), content.begin() + 500));
  EXPECT_EQ(HoldsStreamed({&archive, pak::kMethodZlib, &item}, shrunk, content.size()).end,
            BaseMatch::kFileUnreadable);
}

}  // namespace
}  // namespace core
