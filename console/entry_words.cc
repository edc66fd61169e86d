/*
 * Turns typed outcomes into the words shown to the user. The reason functions return an empty
 * string when there is nothing to say, and WithReason turns that into no text at all, so callers
 * can chain them without a test. TestEntryWords settles the ends that read differently in a test
 * and leaves the rest to EntryWords, so shared wording is changed in one place.
 */
#include "console/entry_words.h"

namespace console {

namespace {

// The common start of the damage messages, to which EntryWords adds what became of the file: 3 and
// 10 give "damaged data. 3 of 10 bytes".
std::string DamagedData(uint64_t bytes, uint64_t size) {
  return "damaged data. " + std::to_string(bytes) + " of " + std::to_string(size) + " bytes";
}

}  // namespace

std::string NotArchiveReason(pak::HeaderVerdict verdict, const pak::TPAKHeader& header,
                             uint64_t file_size) {
  using pak::HeaderVerdict;
  switch (verdict) {
    case HeaderVerdict::kShorterThanHeader:
      return "shorter than a header: " + std::to_string(file_size) + " of " +
             std::to_string(pak::kHeaderSize) + " bytes";
    case HeaderVerdict::kUnknownMethod:
      return "a method byte of " + std::to_string(header.Method);
    case HeaderVerdict::kDirectoryPastEnd:
      // The subtraction is unsigned and would wrap if the directory started before the end of the
      // file, so the verdict must match the other arguments. An offset of 130 in a file of 100
      // bytes gives 30.
      return "the directory starts " + std::to_string(header.DirOffset - file_size) +
             " bytes past the end of the file";
    case HeaderVerdict::kArchive:
      break;
  }
  return std::string();
}

std::string DamagedDirectoryReason(uint64_t missing_bytes) {
  if (missing_bytes == 0) return std::string();
  return "cut short: the directory ends at least " + std::to_string(missing_bytes) +
         " bytes past the end of the file";
}

std::string WithReason(const std::string& reason) {
  return reason.empty() ? std::string() : " (" + reason + ")";
}

std::string EntryWords(const extract::EntryOutcome& outcome, uint64_t size,
                       const std::string& shown_backup_name) {
  using extract::EntryEnd;
  // There is no default, so a compiler that checks enum switches can point out an end added later;
  // without a case it would give an empty string.
  switch (outcome.end) {
    case EntryEnd::kDone:
      return "done";
    case EntryEnd::kDoneBackedUp:
      return "done. old file renamed to " + shown_backup_name;
    case EntryEnd::kFolder:
      return "directory. skip";
    case EntryEnd::kUnsafePath:
      return "unsafe path. skip";
    case EntryEnd::kDamaged:
      return DamagedData(outcome.bytes, size) + " written";
    case EntryEnd::kDamagedOldKept:
      return DamagedData(outcome.bytes, size) + ". old file kept";
    case EntryEnd::kWriteError:
      return "write error. " + outcome.message;
    case EntryEnd::kExists:
      return "exists. skip";
    case EntryEnd::kOutOfMemory:  // the run's failure report says it
      break;
  }
  return std::string();
}

std::string TestEntryWords(const extract::EntryOutcome& outcome, uint64_t size) {
  using extract::EntryEnd;
  switch (outcome.end) {
    case EntryEnd::kDone:
    case EntryEnd::kDoneBackedUp:
    case EntryEnd::kFolder:
      return "ok";
    case EntryEnd::kDamaged:
    case EntryEnd::kDamagedOldKept:
      // Says nothing of a written or kept file, unlike the words for extracting.
      return DamagedData(outcome.bytes, size);
    default:
      // The backup name can be empty because kDoneBackedUp, the one end that uses it, is handled
      // above.
      return EntryWords(outcome, size, std::string());
  }
}

}  // namespace console
