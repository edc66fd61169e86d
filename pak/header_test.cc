/*
 * Runs small byte arrays through ExamineHeader and checks the verdict and the decoded fields.
 * CheckHeader gets the same bytes and must say yes for kArchive alone.
 */
#include "pak/header.h"

#include <gtest/gtest.h>

#include <vector>

namespace pak {
namespace {

struct HeaderCase {
  const char* what;
  std::vector<uint8_t> bytes;
  HeaderVerdict verdict;
  uint8_t method;
  uint32_t dir_offset;
};

// Each file is an archive or not, and when not, the test says why.
TEST(CheckHeaderTest, AcceptsOnlyKnownMethodsWithDirectoryInsideTheFile) {
  constexpr HeaderVerdict kArchive = HeaderVerdict::kArchive;
  constexpr HeaderVerdict kShort = HeaderVerdict::kShorterThanHeader;
  constexpr HeaderVerdict kMethod = HeaderVerdict::kUnknownMethod;
  constexpr HeaderVerdict kPastEnd = HeaderVerdict::kDirectoryPastEnd;
  // The method is tested before the offset, so a file wrong in both gives kUnknownMethod. The
  // offset is unsigned: 0x80000000 lies past the end, where a signed reading would make it
  // negative and let it through.
  const HeaderCase cases[] = {
      {"empty file", {}, kShort, 0, 0},
      {"four bytes", {0, 4, 0, 0}, kShort, 0, 0},
      {"five bytes, offset 5", {0, 5, 0, 0, 0}, kArchive, 0, 5},
      {"five bytes, offset 0", {1, 0, 0, 0, 0}, kArchive, 1, 0},
      {"offset one past the end", {0, 6, 0, 0, 0}, kPastEnd, 0, 6},
      {"offset equal to size", {1, 6, 0, 0, 0, 0xAA}, kArchive, 1, 6},
      {"method 2 of a large-enough file", {2, 0, 0, 0, 0, 0}, kMethod, 2, 0},
      {"method 255", {255, 0, 0, 0, 0}, kMethod, 255, 0},
      {"method 2 and offset past the end", {2, 9, 0, 0, 0}, kMethod, 2, 9},
      {"offset with the top bit set", {0, 0, 0, 0, 0x80}, kPastEnd, 0, 0x80000000u},
  };
  for (const HeaderCase& c : cases) {
    MemoryByteSource source(c.bytes);
    TPAKHeader header;
    EXPECT_EQ(ExamineHeader(source, header), c.verdict) << c.what;
    EXPECT_EQ(CheckHeader(source, header), c.verdict == kArchive) << c.what;
    // The fields are compared for refused files too, as long as a whole header was there; the
    // zeros given for the short files are not compared.
    if (c.bytes.size() >= kHeaderSize) {
      EXPECT_EQ(header.Method, c.method) << c.what;
      EXPECT_EQ(header.DirOffset, c.dir_offset) << c.what;
    }
  }
}

}  // namespace
}  // namespace pak
