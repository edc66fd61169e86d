#include "pak/header.h"

#include <gtest/gtest.h>

#include <vector>

namespace pak {
namespace {

struct HeaderCase {
  const char* what;
  std::vector<uint8_t> bytes;
  bool accepted;
  uint8_t method;
  uint32_t dir_offset;
};

TEST(CheckHeaderTest, AcceptsOnlyKnownMethodsWithDirectoryInsideTheFile) {
  const HeaderCase cases[] = {
      {"empty file", {}, false, 0, 0},
      {"four bytes", {0, 4, 0, 0}, false, 0, 0},
      {"five bytes, offset 5", {0, 5, 0, 0, 0}, true, 0, 5},
      {"five bytes, offset 0", {1, 0, 0, 0, 0}, true, 1, 0},
      {"offset one past the end", {0, 6, 0, 0, 0}, false, 0, 6},
      {"offset equal to size", {1, 6, 0, 0, 0, 0xAA}, true, 1, 6},
      {"method 2 of a large-enough file", {2, 0, 0, 0, 0, 0}, false, 2, 0},
      {"method 255", {255, 0, 0, 0, 0}, false, 255, 0},
      {"offset with the top bit set", {0, 0, 0, 0, 0x80}, false, 0, 0x80000000u},
  };
  for (const HeaderCase& c : cases) {
    MemoryByteSource source(c.bytes);
    TPAKHeader header;
    EXPECT_EQ(CheckHeader(source, header), c.accepted) << c.what;
    if (c.bytes.size() >= kHeaderSize) {
      EXPECT_EQ(header.Method, c.method) << c.what;
      EXPECT_EQ(header.DirOffset, c.dir_offset) << c.what;
    }
  }
}

}  // namespace
}  // namespace pak
