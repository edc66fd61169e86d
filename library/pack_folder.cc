// Packing a folder as `quorvane-pack` does: core's packing, its records
// made into a report in the transcript's words.
#include <new>
#include <optional>

#include "console/pack_words.h"
#include "core/folder_packer.h"
#include "library/packer_settings.h"
#include "quorvane/pack.h"

namespace quorvane {

namespace {

// Packs a folder through core::PackFolder and turns what core tells into the library's report or
// an exception. During the run the listener adds one row to the caller's PackReport for each entry
// that ends, and remembers how the old archive opened and what the last entry said. Pack then goes
// by how the run ended: a written or stopped run returns the report, any other end throws, with
// words taken from the listener where the old archive or an entry was the cause.
class ReportListener : public core::PackListener {
 public:
  ReportListener(PackReport& report, const PackOptions& options)
      : report_(report), options_(options) {}

  void BaseOpened(const platform::Outcome<core::BaseArchive::Status>& opened, uint8_t) override {
    base_.Heard(opened);
  }

  void BeginEntry(int64_t, int64_t, const core::PackSource&) override {}

  core::Next EndEntry(const core::PackSource& source, const core::EntryOutcome& outcome) override {
    PackEntryReport entry;
    entry.name = source.name;
    entry.outcome = Outcome(outcome.end);
    entry.text = console::EntryWords(outcome);
    entry.system_error = outcome.error_number;
    // Copied before the entry is moved into the report, and overwritten by each entry, so after a
    // failed run they hold the entry that ended last.
    failed_entry_ = entry.text;
    failed_entry_error_ = outcome.error_number;
    report_.entries.push_back(std::move(entry));
    // The caller may stop the run after any entry.
    if (options_.on_entry && !options_.on_entry(report_.entries.back())) return core::Next::kStop;
    return core::Next::kGoOn;
  }

  const OldArchiveOpening& base() const { return base_; }
  // The words of the last entry told: the one whose writing failed, when
  // one did.
  const std::string& failed_entry() const { return failed_entry_; }
  int failed_entry_error() const { return failed_entry_error_; }

 private:
  static PackOutcome Outcome(core::EntryEnd end) {
    if (end == core::EntryEnd::kPacked) return PackOutcome::kPacked;
    if (end == core::EntryEnd::kFolder) return PackOutcome::kFolder;
    if (end == core::EntryEnd::kUnchanged) return PackOutcome::kUnchanged;
    if (end == core::EntryEnd::kTemporaryFile) return PackOutcome::kTemporaryFile;
    return PackOutcome::kLeftOut;  // or the entry whose writing failed
  }

  PackReport& report_;
  // Both references are to objects in Pack's scope or its caller's, which outlive the listener.
  const PackOptions& options_;
  OldArchiveOpening base_;
  std::string failed_entry_;
  int failed_entry_error_ = 0;
};

}  // namespace

// Only kLeftOut counts against a run. Temporary files passed over do not, and a report without
// entries is complete.
bool PackReport::complete() const {
  for (const PackEntryReport& entry : entries) {
    if (entry.outcome == PackOutcome::kLeftOut) return false;
  }
  return true;
}

PackReport Pack(const std::string& archive_path, const std::string& folder,
                const PackOptions& options) {
  core::PackSettings settings = PackerOptions(options);
  settings.folder = folder;
  settings.archive = archive_path;
  PackReport report;
  ReportListener listener(report, options);
  core::PackResult result;
  // Memory can run out in two ways, as an exception from core or as the kOutOfMemory end below.
  // Callers get OutOfMemory for both.
  try {
    result = core::PackFolder(settings, PackerLimits(options.threads), listener);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(console::NotWrittenLine(archive_path, console::kOutOfMemory));
  }
  const core::PackOutcome& outcome = result.outcome;
  const std::string not_written =
      console::NotWrittenLine(archive_path, console::NotWrittenReason(outcome, folder));
  switch (outcome.end) {
    case core::PackEnd::kWritten:
      return report;
    case core::PackEnd::kOutOfMemory:
      throw OutOfMemory(not_written);
    case core::PackEnd::kBaseRefused:
      // Throws what the opening of the old archive recorded. Should it return, the FileError at
      // the end still keeps the run from passing as written.
      listener.base().ThrowIfRefused(options.base);
      break;
    case core::PackEnd::kArchiveTooLarge:
      throw WriteRefused(not_written);
    case core::PackEnd::kEntryFailed:
      // Uses the entry's own words and system error, not the outcome's.
      throw FileError(console::NotWrittenLine(archive_path, listener.failed_entry()),
                      listener.failed_entry_error());
    case core::PackEnd::kStopped:
      // A stop asked for by on_entry is no error: the caller gets the rows told so far.
      report.stopped = true;
      return report;
    case core::PackEnd::kFolderUnreadable:
    case core::PackEnd::kWriteFailed:
      break;
  }
  throw FileError(not_written, outcome.error_number);
}

}  // namespace quorvane
