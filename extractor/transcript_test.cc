/*
 * Pins the exact words OutcomeText gives for an entry's outcome, one table row per case, compared
 * as whole strings.
 */
#include "extractor/transcript.h"

#include <gtest/gtest.h>

namespace extractor {
namespace {

TEST(TranscriptTest, OutcomeWords) {
  using extract::EntryOutcome;
  using extract::EntryOutcomeKind;
  struct Case {
    EntryOutcome outcome;
    // The entry's declared size, the number after "of". 4294967295 is the largest uint32_t and
    // must print as such, not as -1.
    uint32_t size;
    // The backup name already escaped for display: the outcome holds a raw ESC byte, and the
    // expected text shows \x1B in its place.
    const char* shown_backup_name;
    const char* text;
  } cases[] = {
      {{EntryOutcomeKind::kDone, 10, "", {}, false, ""}, 10, "", "done"},
      {{EntryOutcomeKind::kDone, 10, "", {}, false, "a\x1b~2~"},
       10,
       "a\\x1B~2~",
       "done. old file renamed to a\\x1B~2~"},
      {{EntryOutcomeKind::kFolder, 0, "", {}, false, ""}, 0, "", "directory. skip"},
      {{EntryOutcomeKind::kUnsafePath, 0, "", {}, false, ""}, 5, "", "unsafe path. skip"},
      {{EntryOutcomeKind::kDamaged, 3, "", {}, false, ""},
       4294967295u,
       "",
       "damaged data. 3 of 4294967295 bytes written"},
      {{EntryOutcomeKind::kDamaged, 3, "", {}, true, ""},
       10,
       "",
       "damaged data. 3 of 10 bytes. old file kept"},
      {{EntryOutcomeKind::kWriteError, 0, "File too large", {}, false, ""},
       9,
       "",
       "write error. File too large"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutcomeText(c.outcome, c.size, c.shown_backup_name), c.text);
  }
}

}  // namespace
}  // namespace extractor
