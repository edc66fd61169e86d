#include "extract/read_ahead.h"

#include <gtest/gtest.h>

#include <vector>

namespace extract {
namespace {

std::vector<uint8_t> Bytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// A file that cannot be read at one place: every read stops short there.
class BadSpotSource : public pak::MemoryByteSource {
 public:
  BadSpotSource(std::vector<uint8_t> bytes, uint64_t bad)
      : MemoryByteSource(std::move(bytes)), bad_(bad) {}
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    if (position <= bad_ && bad_ < position + count) count = static_cast<size_t>(bad_ - position);
    return MemoryByteSource::ReadAt(position, out, count);
  }

 private:
  uint64_t bad_;
};

// Whatever the order and size of the reads, the bytes and counts are the
// archive's own: at its end, past it, and around a spot that cannot be read.
TEST(ReadAheadTest, GivesWhatTheArchiveGives) {
  const std::vector<uint8_t> bytes = Bytes(5000);
  struct Read {
    uint64_t position;
    size_t count;
  };
  const Read reads[] = {{0, 10},     {10, 90},   {100, 700}, {50, 20},     {790, 300}, {1500, 64},
                        {4990, 20},  {5000, 5},  {6000, 10}, {3000, 2000}, {2990, 30}, {0, 0},
                        {4000, 999}, {3490, 30}, {3495, 3},  {3600, 10}};
  BadSpotSource plain(bytes, 3500);
  BadSpotSource wrapped_source(bytes, 3500);
  ReadAhead ahead(wrapped_source, /*block=*/1024, /*direct_from=*/1000);
  // The same reads looked at where they lie in the block, for those it
  // serves.
  BadSpotSource peeked_source(bytes, 3500);
  ReadAhead peeked(peeked_source, /*block=*/1024, /*direct_from=*/1000);
  for (const Read& read : reads) {
    SCOPED_TRACE(testing::Message() << read.position << "+" << read.count);
    std::vector<uint8_t> expected(read.count), got(read.count);
    const size_t expected_count = plain.ReadAt(read.position, expected.data(), read.count);
    const size_t got_count = ahead.ReadAt(read.position, got.data(), read.count);
    ASSERT_EQ(got_count, expected_count);
    expected.resize(expected_count);
    got.resize(got_count);
    EXPECT_EQ(got, expected);
    if (!peeked.Serves(read.count)) continue;
    const uint8_t* data = nullptr;
    const size_t peeked_count = peeked.Peek(read.position, read.count, data);
    ASSERT_EQ(peeked_count, expected_count);
    EXPECT_EQ(std::vector<uint8_t>(data, data + peeked_count), expected);
  }
}

}  // namespace
}  // namespace extract
