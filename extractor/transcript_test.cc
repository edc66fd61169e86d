#include "extractor/transcript.h"

#include <gtest/gtest.h>

namespace extractor {
namespace {

TEST(TranscriptTest, OutcomeWords) {
  using extract::EntryOutcome;
  using extract::EntryOutcomeKind;
  struct Case {
    EntryOutcome outcome;
    uint32_t size;
    const char* text;
  } cases[] = {
      {{EntryOutcomeKind::kDone, 10, ""}, 10, "done"},
      {{EntryOutcomeKind::kFolder, 0, ""}, 0, "directory. skip"},
      {{EntryOutcomeKind::kUnsafePath, 0, ""}, 5, "unsafe path. skip"},
      {{EntryOutcomeKind::kDamaged, 3, ""},
       4294967295u,
       "damaged data. 3 of 4294967295 bytes written"},
      {{EntryOutcomeKind::kDamaged, 3, "", {}, true},
       10,
       "damaged data. 3 of 10 bytes. old file kept"},
      {{EntryOutcomeKind::kWriteError, 0, "File too large"}, 9, "write error. File too large"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutcomeText(c.outcome, c.size), c.text);
}

}  // namespace
}  // namespace extractor
