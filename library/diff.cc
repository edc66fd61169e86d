// Comparing a folder with an archive as `quorvane-pack --diff` does.
#include <new>

#include "library/packer_settings.h"
#include "packer/diff_run.h"
#include "packer/pack_transcript.h"
#include "quorvane/pack.h"

namespace quorvane {

namespace {

class ReportListener : public packer::DiffListener {
 public:
  explicit ReportListener(DiffReport& report) : report_(report) {}

  void BaseOpened(const platform::Outcome<packer::BaseArchive::Status>& opened, uint8_t) override {
    base_.Heard(opened);
  }

  void BeginRow(int64_t, int64_t, const std::string&) override {}

  void Compared(int64_t, int64_t, const std::string& name, const std::string&,
                packer::NameChange change, const std::string& text) override {
    report_.rows.push_back({name, ChangeOf(change), text});
  }

  const OldArchiveOpening& base() const { return base_; }

 private:
  static Change ChangeOf(packer::NameChange change) {
    switch (change) {
      case packer::NameChange::kSame:
        return Change::kSame;
      case packer::NameChange::kAdded:
        return Change::kAdded;
      case packer::NameChange::kRemoved:
        return Change::kRemoved;
      case packer::NameChange::kChanged:
        return Change::kChanged;
      case packer::NameChange::kUnreadable:
        return Change::kUnreadable;
      case packer::NameChange::kLeftOut:
        break;
    }
    return Change::kLeftOut;
  }

  DiffReport& report_;
  OldArchiveOpening base_;
};

}  // namespace

bool DiffReport::same() const {
  for (const DiffRow& row : rows) {
    if (row.change != Change::kSame && row.change != Change::kLeftOut) return false;
  }
  return true;
}

DiffReport Diff(const std::string& archive_path, const std::string& folder, NameRule names) {
  packer::PackOptions settings;
  settings.base = settings.archive = archive_path;
  settings.folder = folder;
  settings.names_cp1252 = names == NameRule::kCodePage1252;
  DiffReport report;
  ReportListener listener(report);
  packer::DiffResult result;
  try {
    result = packer::CompareFolder(settings, PackerLimits(0), listener);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(packer::NotComparedLine(archive_path, packer::kOutOfMemory));
  }
  if (result.compared) return report;
  if (result.out_of_memory) {
    throw OutOfMemory(packer::NotComparedLine(archive_path, packer::kOutOfMemory));
  }
  listener.base().ThrowIfRefused(archive_path);
  throw FileError(
      packer::NotComparedLine(archive_path, "cannot read " + folder + ". " + result.folder_error));
}

}  // namespace quorvane
