// Puts the lines of archives and entries on the console: each as it goes,
// the progress text first (on a terminal it shows before the work), or,
// when quiet, only the lines of what did not go through, each whole, with
// its archive's line before the first of them.
#ifndef QUORVANE_EXTRACTOR_PROGRESS_REPORT_H_
#define QUORVANE_EXTRACTOR_PROGRESS_REPORT_H_

#include <string>

#include "console/console.h"

namespace extractor {

class ProgressReport {
 public:
  ProgressReport(console::Console& console, bool quiet) : console_(console), quiet_(quiet) {}

  // "Archive: NAME", the name already made fit to show; its line stays
  // open for EndArchiveLine.
  void BeginArchive(const std::string& shown_name);
  // Ends the archive's line with `text` (its method, or why it is not
  // read); `went_through` is false for an archive that was not.
  void EndArchiveLine(const std::string& text, bool went_through);
  // A line of its own about the archive, after its line: it did not go
  // through (a damaged directory).
  void ArchiveTrouble(const std::string& line);

  void BeginEntry(const std::string& progress);
  void EndEntry(const std::string& outcome, bool went_through);

  // A line shown in every case.
  void Line(const std::string& line) { console_.Line(line); }

 private:
  // When quiet: the archive's line, once, before its first trouble.
  void ShowArchiveLine();

  console::Console& console_;
  const bool quiet_;
  std::string archive_line_;  // when quiet: the archive's whole line, not yet shown
  std::string progress_;      // when quiet: the entry's progress text
};

}  // namespace extractor

#endif  // QUORVANE_EXTRACTOR_PROGRESS_REPORT_H_
