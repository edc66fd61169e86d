#include "console/shared_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

TEST(SharedTextsTest, ProgressTextKeepsEveryNameByte) {
  EXPECT_EQ(ProgressText(1, 3, "a/b.txt"), "[1/3] a/b.txt...");
  EXPECT_EQ(ProgressText(107374182, 107374182, std::string("x\0y", 3)),
            std::string("[107374182/107374182] x\0y...", 28));
  EXPECT_EQ(ProgressText(1, 1, ""), "[1/1] ...");
}

TEST(SharedTextsTest, MethodNames) {
  EXPECT_EQ(MethodText(0), " (store)");
  EXPECT_EQ(MethodText(1), " (zlib)");
}

TEST(SharedTextsTest, AFailedStandardOutputIsNamedWithTheSystemsReason) {
  EXPECT_EQ(StdoutFailedLine("quorvane", "No space left on device"),
            "quorvane: cannot write to standard output (No space left on device)");
  EXPECT_EQ(StdoutFailedLine("quorvane-pack", "File too large"),
            "quorvane-pack: cannot write to standard output (File too large)");
}

}  // namespace
}  // namespace console
