/*
 * Passes each text on at once when not quiet; when quiet, holds the archive's line and the entry's
 * progress until a failure needs them. Each Begin call comes before its End call, the archive's
 * before its entries'.
 */
#include "extractor/progress_report.h"

#include "extractor/transcript.h"

namespace extractor {

void ProgressReport::BeginArchive(const std::string& shown_name) {
  archive_line_ = kArchiveStart + shown_name;
  if (quiet_) return;
  console_.Write(archive_line_);
  console_.FlushIfTerminal();
}

void ProgressReport::EndArchiveLine(const std::string& text, bool went_through) {
  archive_line_ += text;
  if (!quiet_) {
    console_.Line(text);
  } else if (!went_through) {
    ShowArchiveLine();
  }
}

void ProgressReport::ArchiveTrouble(const std::string& line) {
  ShowArchiveLine();
  console_.Line(line);
}

void ProgressReport::BeginEntry(const std::string& progress) {
  if (quiet_) {
    progress_ = progress;
    return;
  }
  console_.Write(progress);
  console_.FlushIfTerminal();
}

void ProgressReport::EndEntry(const std::string& outcome, bool went_through) {
  if (!quiet_) {
    console_.Line(outcome);
  } else if (!went_through) {
    ShowArchiveLine();
    console_.Line(progress_ + outcome);
  }
}

void ProgressReport::ShowArchiveLine() {
  if (!quiet_ || archive_line_.empty()) return;
  console_.Line(archive_line_);
  // An empty line marks it as shown: a second failed entry of the same archive finds nothing to
  // repeat.
  archive_line_.clear();
}

}  // namespace extractor
