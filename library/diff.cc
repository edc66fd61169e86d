// Comparing a folder with an archive as `quorvane-pack --diff` does: core's
// comparison, its records made into rows in the transcript's words.
#include <new>

#include "console/pack_words.h"
#include "core/folder_diff.h"
#include "library/packer_settings.h"
#include "quorvane/pack.h"

namespace quorvane {

namespace {

// Diff hands a listener to core::CompareFolder, and each name compared comes back through Compared
// as one more row in the report that Diff holds. BaseOpened keeps how the archive's opening went,
// which is needed only if the comparison ends with the base refused. Rows reach the caller only
// when the end is kCompared; any other end leaves Diff by an exception and the rows gathered so
// far are dropped. Differences are no error: the caller learns of them from the rows or from
// same().
class ReportListener : public core::DiffListener {
 public:
  explicit ReportListener(DiffReport& report) : report_(report) {}

  void BaseOpened(const platform::Outcome<core::BaseArchive::Status>& opened, uint8_t) override {
    base_.Heard(opened);
  }

  void BeginRow(int64_t, int64_t, const std::string&) override {}

  core::Next Compared(int64_t, int64_t, const std::string& name, const std::string&,
                      const core::ComparedName& compared) override {
    report_.rows.push_back({name, ChangeOf(compared.change), console::ComparedWords(compared),
                            compared.packing.error_number});
    return core::Next::kGoOn;
  }

  const OldArchiveOpening& base() const { return base_; }

 private:
  static Change ChangeOf(core::NameChange change) {
    switch (change) {
      case core::NameChange::kSame:
        return Change::kSame;
      case core::NameChange::kAdded:
        return Change::kAdded;
      case core::NameChange::kRemoved:
        return Change::kRemoved;
      case core::NameChange::kChanged:
        return Change::kChanged;
      case core::NameChange::kUnreadable:
        return Change::kUnreadable;
      case core::NameChange::kLeftOut:
        break;
    }
    // Reached by kLeftOut; with no default in the switch, compilers that check enum switches can
    // point out a new NameChange left unhandled.
    return Change::kLeftOut;
  }

  // Held by reference, so the report has to outlive the listener; Diff declares it first.
  DiffReport& report_;
  OldArchiveOpening base_;
};

}  // namespace

// Rows left out don't count as differences: kSame and kLeftOut give true, one kUnreadable more
// gives false. No rows at all also give true.
bool DiffReport::same() const {
  for (const DiffRow& row : rows) {
    if (row.change != Change::kSame && row.change != Change::kLeftOut) return false;
  }
  return true;
}

DiffReport Diff(const std::string& archive_path, const std::string& folder, NameRule names) {
  core::PackSettings settings;
  settings.base = settings.archive = archive_path;
  settings.folder = folder;
  settings.names_cp1252 = names == NameRule::kCodePage1252;
  DiffReport report;
  ReportListener listener(report);
  core::DiffResult result;
  // Exhausted memory can arrive as bad_alloc or as the end kOutOfMemory below; callers get
  // OutOfMemory for both.
  try {
    result = core::CompareFolder(settings, PackerLimits(0), listener);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(console::NotComparedLine(archive_path, console::kOutOfMemory));
  }
  const std::string not_compared =
      console::NotComparedLine(archive_path, console::NotComparedReason(result.outcome, folder));
  switch (result.outcome.end) {
    case core::DiffEnd::kCompared:
      return report;
    case core::DiffEnd::kOutOfMemory:
      throw OutOfMemory(not_compared);
    case core::DiffEnd::kBaseRefused:
      // If this returns without throwing, the FileError below still reports the failure.
      listener.base().ThrowIfRefused(archive_path);
      break;
    case core::DiffEnd::kFolderUnreadable:
    case core::DiffEnd::kStopped:  // never: the listener goes on
      break;
  }
  throw FileError(not_compared, result.outcome.error_number);
}

}  // namespace quorvane
