// The words both fronts give core's packing records: an entry's line ends
// the same whether the packer prints it or the library reports it, and a
// name packing would leave out says why rather than "removed".
#include "console/pack_words.h"

#include <gtest/gtest.h>

namespace console {
namespace {

using core::EntryEnd;
using core::EntryOutcome;
using core::NameChange;

// Rows that name only an end leave the message empty. The two rows with a message check that it
// follows the prefix unchanged, while kChangedWhileRead and kArchiveTooLarge get their whole text
// from constants.
TEST(PackWordsTest, AnEntrysRecordGivesTheWordsItsLineEndsWith) {
  struct Case {
    EntryOutcome outcome;
    const char* words;
  };
  const Case cases[] = {
      {{EntryEnd::kPacked}, "done"},
      {{EntryEnd::kFolder}, "done"},
      {{EntryEnd::kUnchanged}, "unchanged"},
      {{EntryEnd::kEmpty}, "empty file. skip"},
      {{EntryEnd::kTooLarge}, "4 GiB or more. skip"},
      {{EntryEnd::kSymbolicLink}, "symbolic link. skip"},
      {{EntryEnd::kNotAFile}, "not a file. skip"},
      {{EntryEnd::kUnsafeName}, "unsafe name. skip"},
      {{EntryEnd::kNotInCodePage}, "name not in code page 1252. skip"},
      {{EntryEnd::kTemporaryFile}, "temporary file. skip"},
      {{EntryEnd::kCannotRead, "Permission denied"}, "cannot read. Permission denied"},
      {{EntryEnd::kChangedWhileRead},
       "cannot read. the file changed or could not be read while packing"},
      {{EntryEnd::kWriteFailed, "No space left on device"}, "write error. No space left on device"},
      {{EntryEnd::kArchiveTooLarge}, "write error. the archive would be 4 GiB or more"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong row.
  for (const Case& c : cases) {
    EXPECT_EQ(EntryWords(c.outcome), c.words);
  }
}

// The change decides first: kSame over a kFolder record gives "unchanged", where EntryWords alone
// would give "done". The two kRemoved rows differ only in their packing record, and that picks
// between "removed" and the reason for leaving the entry out.
TEST(PackWordsTest, AComparedNameSaysItsChangeOrWhyPackingWouldLeaveItOut) {
  struct Case {
    core::ComparedName compared;
    const char* words;
  };
  const Case cases[] = {
      {{NameChange::kSame, {EntryEnd::kPacked}}, "unchanged"},
      {{NameChange::kSame, {EntryEnd::kFolder}}, "unchanged"},
      {{NameChange::kAdded, {EntryEnd::kPacked}}, "added"},
      {{NameChange::kChanged, {EntryEnd::kFolder}}, "changed"},
      {{NameChange::kRemoved, {EntryEnd::kPacked}}, "removed"},
      {{NameChange::kRemoved, {EntryEnd::kSymbolicLink}}, "symbolic link. skip"},
      {{NameChange::kLeftOut, {EntryEnd::kEmpty}}, "empty file. skip"},
      {{NameChange::kUnreadable, {EntryEnd::kCannotRead, "Is a directory"}},
       "cannot read. Is a directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComparedWords(c.compared), c.words);
  }
}

// Runs NotWrittenReason and NotWrittenLine together, as the separator between them depends on
// whether the reason is empty. The last two rows must end at "not written", with no full stop or
// space after it.
TEST(PackWordsTest, ARunThatWroteNothingSaysWhyUnlessALineBeforeDid) {
  struct Case {
    core::PackOutcome outcome;
    const char* line;
  };
  const Case cases[] = {
      {{core::PackEnd::kFolderUnreadable, "No such file or directory"},
       "Archive: out.pak not written. cannot read tree. No such file or directory"},
      {{core::PackEnd::kArchiveTooLarge},
       "Archive: out.pak not written. the archive would be 4 GiB or more"},
      {{core::PackEnd::kWriteFailed, "Read-only file system"},
       "Archive: out.pak not written. Read-only file system"},
      {{core::PackEnd::kOutOfMemory}, "Archive: out.pak not written. out of memory"},
      // The old archive's line, or the entry's, said it.
      {{core::PackEnd::kBaseRefused}, "Archive: out.pak not written"},
      {{core::PackEnd::kEntryFailed}, "Archive: out.pak not written"},
  };
  for (const Case& c : cases) {
    // The folder's name "tree" shows up only in the kFolderUnreadable row; the other ends ignore
    // it.
    EXPECT_EQ(NotWrittenLine("out.pak", NotWrittenReason(c.outcome, "tree")), c.line);
  }
}

}  // namespace
}  // namespace console
