/*
 * Pins the exact wording of the messages, so a change of even a full stop fails here. A table runs
 * each outcome through both the extracting and the testing words; a second test feeds hand-picked
 * verdicts and sizes to the functions that explain an unreadable archive.
 */
#include "console/entry_words.h"

#include <gtest/gtest.h>

namespace console {
namespace {

using extract::EntryEnd;
using extract::EntryOutcome;

// Sets `bytes` apart from the other two fields, so that a case fits in one line of the table.
EntryOutcome Made(EntryEnd end, uint64_t bytes, const char* message) {
  EntryOutcome outcome{end, message};
  outcome.bytes = bytes;
  return outcome;
}

TEST(EntryWordsTest, ExtractingAndTesting) {
  struct Case {
    EntryOutcome outcome;
    // The case with 4294967295, the largest 32-bit count, would show a size that was cut or
    // printed as signed.
    uint64_t size;
    // EntryWords uses this text as it comes. The backed-up case has a raw escape byte in its
    // message and the spelled-out form here, and only the latter is expected in the words.
    const char* shown_backup_name;
    const char* extracting;
    const char* testing;  // nullptr: the same words
  } cases[] = {
      {Made(EntryEnd::kDone, 10, ""), 10, "", "done", "ok"},
      {Made(EntryEnd::kDoneBackedUp, 10, "a\x1b~2~"), 10, "a\\x1B~2~",
       "done. old file renamed to a\\x1B~2~", "ok"},
      {Made(EntryEnd::kFolder, 0, ""), 0, "", "directory. skip", "ok"},
      {Made(EntryEnd::kUnsafePath, 0, ""), 5, "", "unsafe path. skip", nullptr},
      {Made(EntryEnd::kDamaged, 3, ""), 4294967295u, "",
       "damaged data. 3 of 4294967295 bytes written", "damaged data. 3 of 4294967295 bytes"},
      {Made(EntryEnd::kDamagedOldKept, 3, ""), 10, "", "damaged data. 3 of 10 bytes. old file kept",
       "damaged data. 3 of 10 bytes"},
      {Made(EntryEnd::kWriteError, 0, "File too large"), 9, "", "write error. File too large",
       nullptr},
      {Made(EntryEnd::kExists, 0, ""), 9, "", "exists. skip", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryWords(c.outcome, c.size, c.shown_backup_name), c.extracting);
    EXPECT_EQ(TestEntryWords(c.outcome, c.size), c.testing != nullptr ? c.testing : c.extracting);
  }
}

TEST(EntryWordsTest, WhyAnArchiveIsNotRead) {
  // One header serves all three verdicts, since the verdict is passed in rather than worked out
  // and each message reads only what it needs: 130 - 100 gives the 30 bytes below.
  pak::TPAKHeader header{};
  header.Method = 7;
  header.DirOffset = 130;
  EXPECT_EQ(NotArchiveReason(pak::HeaderVerdict::kShorterThanHeader, header, 3),
            "shorter than a header: 3 of 5 bytes");
  EXPECT_EQ(NotArchiveReason(pak::HeaderVerdict::kUnknownMethod, header, 300),
            "a method byte of 7");
  EXPECT_EQ(NotArchiveReason(pak::HeaderVerdict::kDirectoryPastEnd, header, 100),
            "the directory starts 30 bytes past the end of the file");
  EXPECT_EQ(DamagedDirectoryReason(0), "");
  EXPECT_EQ(DamagedDirectoryReason(12),
            "cut short: the directory ends at least 12 bytes past the end of the file");
  EXPECT_EQ(WithReason(""), "");
  EXPECT_EQ(WithReason("why"), " (why)");
}

}  // namespace
}  // namespace console
