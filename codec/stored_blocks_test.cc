// Data deflate cannot shrink is kept in stored blocks, found by samples.
#include "codec/stored_blocks.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "codec/incompressible.h"
#include "tests/support/test_data.h"

namespace codec {
namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::Noise;

// The text repeats every 17 bytes, so deflate can code nearly all of it as matches at distance 17.
// The modulus also keeps the literal's terminating zero out of the data.
Bytes Text(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>("unit,grass,stone\n"[i % 17]);
  return bytes;
}

TEST(StoredBlocksTest, AZlibStreamOfStoredBlocksInflatesToTheData) {
  // Sizes about the most a block holds, and none.
  for (const size_t size : {size_t{1}, size_t{65535}, size_t{65536}, size_t{200000}}) {
    const Bytes data = Noise(size, 3);
    Bytes stream;
    StoredZlibStream(data.data(), data.size(), 6, stream);
    // Ten bytes of spare room let a stream that inflates to slightly too much show up as a
    // difference in size, not just as a full buffer.
    Bytes out(size + 10);
    uLongf produced = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &produced, stream.data(), static_cast<uLong>(stream.size())),
              Z_OK);
    out.resize(produced);
    EXPECT_EQ(out, data) << size;
    // Two header bytes, four of Adler-32 and five per block, with the block count rounded up:
    // 65536 bytes need 131070 / 65535 = 2 blocks, so 65552 bytes in all.
    EXPECT_EQ(stream.size(), size + 2 + 4 + 5 * ((size + 65534) / 65535)) << size;
    // A stream is held until written and counted at its capacity: no
    // growth room on top.
    EXPECT_EQ(stream.capacity(), stream.size()) << size;
    Bytes part;
    // Called on an empty vector, this tests the function's own reserve; within StoredZlibStream
    // the room is already there.
    AppendStoredBlocks(data.data(), data.size(), false, part);
    EXPECT_EQ(part.capacity(), part.size()) << size;
  }
}

TEST(StoredBlocksTest, OnlyDataThatDoesNotShrinkAnywhereLooksIncompressible) {
  IncompressibleTest test;
  Bytes noise_with_text = Noise(1 << 20, 5);
  const Bytes text = Text(IncompressibleTest::kSample);
  // Overwrites one sample's length of noise, centred on the middle of the 1 MiB, leaving the size
  // unchanged.
  std::copy(text.begin(), text.end(), noise_with_text.begin() + (1 << 19) - text.size() / 2);
  const struct {
    const char* what;
    Bytes data;
    bool incompressible;
  } cases[] = {
      {"noise", Noise(1 << 20, 1), true},
      {"a little noise", Noise(1000, 2), true},
      {"text", Text(1 << 20), false},
      {"noise with text where a sample falls", noise_with_text, false},
      {"noise with a text header",
       [] {
         Bytes data = Noise(1 << 20, 6);
         const Bytes header = Text(IncompressibleTest::kSample);
         std::copy(header.begin(), header.end(), data.begin());
         return data;
       }(),
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test.LooksIncompressible(c.data.data(), c.data.size()), c.incompressible) << c.what;
  }
}

}  // namespace
}  // namespace codec
