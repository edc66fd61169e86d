// Packing a folder as `quorvane-pack` does, the transcript's lines made
// into a report.
#include <new>
#include <optional>

#include "library/packer_settings.h"
#include "packer/folder_packer.h"
#include "packer/pack_transcript.h"
#include "platform/folder_listing.h"
#include "quorvane/pack.h"

namespace quorvane {

namespace {

class ReportListener : public packer::PackListener {
 public:
  explicit ReportListener(PackReport& report) : report_(report) {}

  void BaseOpened(const platform::Outcome<packer::BaseArchive::Status>& opened, uint8_t) override {
    base_.Heard(opened);
  }

  void BeginEntry(int64_t, int64_t, const packer::PackSource&) override {}

  void EndEntry(const packer::PackSource& source, const packer::EntryResult& result) override {
    PackEntryReport entry;
    entry.name = source.name;
    entry.outcome = Outcome(source, result);
    entry.text = result.text;
    if (result.kind == packer::EntryResult::kArchiveFailed) failed_entry_ = result.text;
    report_.entries.push_back(std::move(entry));
  }

  const OldArchiveOpening& base() const { return base_; }
  const std::string& failed_entry() const { return failed_entry_; }

 private:
  static PackOutcome Outcome(const packer::PackSource& source, const packer::EntryResult& result) {
    switch (result.kind) {
      case packer::EntryResult::kPacked:
        return source.kind == platform::EntryKind::kFolder ? PackOutcome::kFolder
                                                           : PackOutcome::kPacked;
      case packer::EntryResult::kUnchanged:
        return PackOutcome::kUnchanged;
      case packer::EntryResult::kTemporary:
        return PackOutcome::kTemporaryFile;
      case packer::EntryResult::kLeftOut:
      case packer::EntryResult::kArchiveFailed:
      case packer::EntryResult::kOutOfMemory:  // never told: the run ends
        break;
    }
    return PackOutcome::kLeftOut;
  }

  PackReport& report_;
  OldArchiveOpening base_;
  std::string failed_entry_;  // the line's text of the entry whose writing failed
};

}  // namespace

bool PackReport::complete() const {
  for (const PackEntryReport& entry : entries) {
    if (entry.outcome == PackOutcome::kLeftOut) return false;
  }
  return true;
}

PackReport Pack(const std::string& archive_path, const std::string& folder,
                const PackOptions& options) {
  packer::PackOptions settings = PackerOptions(options);
  settings.folder = folder;
  settings.archive = archive_path;
  PackReport report;
  ReportListener listener(report);
  packer::PackResult result;
  try {
    result = packer::PackFolder(settings, PackerLimits(options.threads), listener);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(packer::NotWrittenLine(archive_path, packer::kOutOfMemory));
  }
  if (result.written) return report;
  if (result.reason == packer::kOutOfMemory) {
    throw OutOfMemory(packer::NotWrittenLine(archive_path, result.reason));
  }
  listener.base().ThrowIfRefused(options.base);
  if (result.folder_unreadable) {
    throw FileError(
        packer::NotWrittenLine(archive_path, "cannot read " + folder + ". " + result.reason));
  }
  if (result.reason == packer::kArchiveTooLarge) {
    throw WriteRefused(packer::NotWrittenLine(archive_path, result.reason));
  }
  const std::string& reason = result.reason.empty() ? listener.failed_entry() : result.reason;
  throw FileError(packer::NotWrittenLine(archive_path, reason));
}

}  // namespace quorvane
