#include "codec/stream_opener.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/test_data.h"
#include "tests/support/zlib_stream.h"

namespace codec {
namespace {

using Bytes = std::vector<uint8_t>;

// Noise, or text of few letters that change slowly.
Bytes Content(size_t size, uint32_t seed, bool noise) {
  if (noise) return testing_support::Noise(size, seed);
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>("abcab"[i % 5] + i / 4000);
  return bytes;
}

// A finished raw deflate stream of `data`, made at `level` in blocks of
// about `block` bytes (a full flush after each, but no flush at all when 0).
Bytes FinishedStream(const Bytes& data, int level, size_t block, int strategy) {
  return testing_support::ZlibDeflate(data, level, strategy, -15, block, Z_FULL_FLUSH);
}

Bytes InflateRaw(const Bytes& stream, size_t room, int& result) {
  z_stream inflater{};
  inflateInit2(&inflater, -15);
  Bytes out(room + 1);
  inflater.next_in = const_cast<Bytef*>(stream.data());
  inflater.avail_in = static_cast<uInt>(stream.size());
  inflater.next_out = out.data();
  inflater.avail_out = static_cast<uInt>(out.size());
  result = inflate(&inflater, Z_FINISH);
  out.resize(inflater.total_out);
  inflateEnd(&inflater);
  return out;
}

// Parts made as finished streams, each but the last left open, read as one.
TEST(StreamOpenerTest, PartsLeftOpenReadAsOneStream) {
  const struct {
    const char* what;
    int level;
    size_t block;
    int strategy;
    bool noise;
  } cases[] = {
      {"one dynamic block", 6, 0, Z_DEFAULT_STRATEGY, false},
      {"many blocks", 9, 3000, Z_DEFAULT_STRATEGY, false},
      {"fixed codes", 6, 0, Z_FIXED, false},
      {"stored blocks", 0, 0, Z_DEFAULT_STRATEGY, true},
      {"stored and coded blocks", 1, 7000, Z_DEFAULT_STRATEGY, true},
      {"Huffman only", 6, 0, Z_HUFFMAN_ONLY, false},
  };
  StreamOpener opener;
  ASSERT_TRUE(opener.ready());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Parts of every size from 1 byte, so that every count of bits left in
    // the last byte comes up.
    for (size_t part_size : {1, 2, 3, 5, 8, 13, 100, 999, 20000}) {
      Bytes whole;
      Bytes joined;
      for (uint32_t part = 0; part < 6; ++part) {
        const Bytes data = Content(part_size + part, part + 1, c.noise);
        whole.insert(whole.end(), data.begin(), data.end());
        Bytes stream = FinishedStream(data, c.level, c.block, c.strategy);
        size_t size = stream.size();
        if (part != 5) {
          ASSERT_TRUE(opener.LeaveOpen(stream, size)) << part_size;
        }
        joined.insert(joined.end(), stream.begin(), stream.begin() + static_cast<long>(size));
      }
      int result = 0;
      EXPECT_EQ(InflateRaw(joined, whole.size(), result), whole) << part_size;
      EXPECT_EQ(result, Z_STREAM_END) << part_size;
    }
  }
}

TEST(StreamOpenerTest, RefusesWhatIsNoFinishedStream) {
  const Bytes data = Content(5000, 7, false);
  const Bytes stream = FinishedStream(data, 6, 1000, Z_DEFAULT_STRATEGY);
  StreamOpener opener;
  for (const Bytes& broken :
       {Bytes(stream.begin(), stream.end() - 3), Bytes{0xFF, 0xFF, 0xFF}, Bytes(1, 0)}) {
    Bytes copy = broken;
    size_t size = copy.size();
    EXPECT_FALSE(opener.LeaveOpen(copy, size));
    EXPECT_EQ(size, broken.size());
  }
}

}  // namespace
}  // namespace codec
