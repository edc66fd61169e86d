/*
 * Checks the shared texts as exact strings, with hand-made OutputFailedError values in place of
 * real failed writes.
 */
#include "console/shared_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace console {
namespace {

// The name with a 0 byte is built with its length, 3, because a plain literal would end at that
// byte. The expected text needs its length too: 22 bytes up to the space, 3 of name and 3 dots
// make 28.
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
  EXPECT_EQ(StdoutFailedLine("quorvane", {"No space left on device", ENOSPC}),
            "quorvane: cannot write to standard output (No space left on device)");
  EXPECT_EQ(StdoutFailedLine("quorvane-pack", {"File too large", EFBIG}),
            "quorvane-pack: cannot write to standard output (File too large)");
}

// Whether the reader went away is the error number's to say, whatever the
// words (which differ by system and language).
TEST(SharedTextsTest, TheErrorNumberAloneSaysTheReaderHasGone) {
  // The same words, "Broken pipe", come with EPIPE, ENOSPC and 0, and only EPIPE gives "closed";
  // other wordings with EPIPE give it as well.
  const struct {
    OutputFailedError failed;
    const char* line;
  } cases[] = {
      {{"Broken pipe", EPIPE}, "quorvane: standard output closed (Broken pipe)"},
      {{"The pipe is being closed.", EPIPE},
       "quorvane: standard output closed (The pipe is being closed.)"},
      {{"Relais brise", EPIPE}, "quorvane: standard output closed (Relais brise)"},
      {{"Broken pipe", ENOSPC}, "quorvane: cannot write to standard output (Broken pipe)"},
      {{"Broken pipe", 0}, "quorvane: cannot write to standard output (Broken pipe)"},
      {{"Bad file descriptor", EBADF},
       "quorvane: cannot write to standard output (Bad file descriptor)"},
  };
  for (const auto& c : cases) {
    // The error number is added to a failure's output to help tell rows with the same words apart.
    EXPECT_EQ(StdoutFailedLine("quorvane", c.failed), c.line) << c.failed.error_number;
  }
}

}  // namespace
}  // namespace console
