// What extracting or testing did with each entry, as the transcript says it.
#ifndef QUORVANE_EXTRACT_REPORT_H_
#define QUORVANE_EXTRACT_REPORT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quorvane/export.h"

namespace quorvane {

struct EntryReport;

struct ExtractOptions {
  // Patterns as -i and -x take them, matched against the place an entry
  // is written to; no include means every entry.
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  bool keep_existing = false;  // -n: anything at an entry's place stays
  bool backup = false;         // --backup: a differing file is renamed NAME~ (or NAME~2~...) first
  unsigned threads = 0;        // inflating and making files ahead; 0: as the program chooses
  // Entries by their index, whatever their names: when any is given, only
  // these are taken (the patterns still apply to them), in directory order.
  std::vector<size_t> entries;
  // Told each entry's report as soon as the entry is done; returning false
  // stops the run there (nothing of a later entry is made), with the
  // report's stopped set.
  std::function<bool(const EntryReport&)> on_entry;
};

enum class EntryOutcome {
  kDone,        // all of the entry's bytes written (or checked)
  kFolder,      // a folder entry: its folders stand
  kUnsafeName,  // the name reaches outside the folder: nothing made
  kDamaged,     // short or broken data: what could be had, where nothing was
  kWriteError,  // a file or folder could not be made or written
  kExists,      // something is at the place and keep_existing holds it
};

struct EntryReport {
  size_t index = 0;        // the entry's place in the directory
  std::string name_bytes;  // as the archive holds it
  EntryOutcome outcome = EntryOutcome::kDone;
  uint64_t bytes = 0;       // written (or checked)
  uint64_t size = 0;        // the entry's size
  bool old_kept = false;    // kDamaged: what was at the place stays as it was
  std::string backup_name;  // the old file's new name (its last part), when backup renamed one
  std::string reason;       // the system's words, for kWriteError
  std::string text;         // the words the transcript ends the entry's line with
  int system_error = 0;     // kWriteError: the system's error number (as FileError's), or 0
};

struct QUORVANE_API ExtractReport {
  std::vector<EntryReport> entries;             // those the patterns took, in directory order
  std::vector<std::string> unmatched_patterns;  // include patterns that took nothing
  bool stopped = false;                         // on_entry stopped the run
  // Every entry done in full (kDone, kFolder, or kExists by request).
  bool complete() const;
};

}  // namespace quorvane

#endif  // QUORVANE_EXTRACT_REPORT_H_
