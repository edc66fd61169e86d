#include "core/folder_diff.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codec/whole_inflate.h"
#include "core/base_archive.h"
#include "core/base_match.h"
#include "core/compared_file.h"
#include "core/compressed_file.h"
#include "core/entry_packer.h"
#include "core/source_tree.h"
#include "platform/entry_names.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "text/code_page_1252.h"

namespace core {

namespace {

using platform::EntryKind;

// A name of the folder, of the archive, or of both.
struct Row {
  const PackSource* source = nullptr;
  const pak::TPAKItem* old = nullptr;
  bool queued = false;  // compared on a worker thread
};

class Differ {
 public:
  Differ(const PackSettings& settings, const CompressionLimits& limits, DiffListener& listener)
      : options_(settings), limits_(limits), listener_(listener) {}

  DiffResult Run() {
    const platform::Outcome<BaseArchive::Status> opened = base_.Open(options_.base);
    if (opened.Is(BaseArchive::Status::kOutOfMemory)) return Stopped({DiffEnd::kOutOfMemory});
    listener_.BaseOpened(opened, base_.method());
    if (!opened.Is(BaseArchive::Status::kOpened)) return Stopped({DiffEnd::kBaseRefused});
    platform::Status collected = CollectSources(options_.folder, sources_);
    if (!collected.ok()) {
      return Stopped(platform::WithReasonOf(DiffEnd::kFolderUnreadable, std::move(collected)));
    }
    LeaveOutArchive(options_.archive, sources_);
    if (options_.names_cp1252) StoreNamesInCodePage1252(sources_);
    MakeRows();
    StartComparing();

    const int64_t count = static_cast<int64_t>(rows_.size());
    for (int64_t i = 0; i < count; ++i) {
      const Row& row = rows_[static_cast<size_t>(i)];
      const std::string& name = row.source != nullptr ? row.source->name : row.old->Name;
      listener_.BeginRow(i + 1, count, ShownName(row));
      const ComparedName compared = Compare(row);
      // Memory ran short: the comparison ends there.
      if (compared.packing.Is(EntryEnd::kOutOfMemory)) return Stopped({DiffEnd::kOutOfMemory});
      if (listener_.Compared(i + 1, count, name, ShownName(row), compared) == Next::kStop) {
        return Stopped({DiffEnd::kStopped});
      }
    }
    DiffResult result;
    result.counts = counts_;
    return result;
  }

 private:
  static DiffResult Stopped(DiffOutcome outcome) {
    DiffResult result;
    result.outcome = std::move(outcome);
    return result;
  }

  // The folder's names and the archive's, both sorted, merged.
  void MakeRows() {
    const std::vector<const pak::TPAKItem*>& old = base_.by_name();
    size_t s = 0, o = 0;
    while (s < sources_.size() || o < old.size()) {
      Row row;
      if (o == old.size() || (s < sources_.size() && sources_[s].name <= old[o]->Name)) {
        row.source = &sources_[s++];
      }
      if (o < old.size() && (row.source == nullptr || row.source->name == old[o]->Name)) {
        row.old = old[o++];
      }
      rows_.push_back(row);
    }
  }

  void StartComparing() {
    std::vector<QueuedFile> files;
    for (Row& row : rows_) {
      if (row.source == nullptr || row.old == nullptr || row.source->kind != EntryKind::kFile ||
          !NameGoesIn(*row.source) || IsLeftoverTemporary(*row.source)) {
        continue;
      }
      QueuedFile file{&row.source->path, row.source->size};
      file.base = {&base_.bytes(), base_.method(), row.old};
      file.compare_only = true;
      files.push_back(file);
      row.queued = true;
    }
    if (files.empty()) return;
    queue_ = std::make_unique<CompressionQueue>(std::move(files), options_.level, limits_);
  }

  // Where the packer would leave the folder's entry out: the archive's
  // entry of that name, if any, would be gone.
  ComparedName LeftOut(const Row& row, EntryOutcome why) {
    if (row.old == nullptr) return {NameChange::kLeftOut, std::move(why)};
    ++counts_.removed;
    return {NameChange::kRemoved, std::move(why)};
  }

  static ComparedName Counted(uint64_t& count, NameChange is, EntryEnd packing) {
    ++count;
    return {is, EntryOutcome{packing}};
  }

  ComparedName Unreadable(EntryOutcome why) {
    ++counts_.unreadable;
    return {NameChange::kUnreadable, std::move(why)};
  }

  // The file's comparison with its old entry; for a file the archive does
  // not hold, only whether the packer would take it.
  CompressedFile Compared(const Row& row) {
    if (row.queued) {
      CompressedFile compared = queue_->Take();
      if (!compared.outcome.Is(FileOutcomeKind::kOutOfMemory)) return compared;
      // A worker ran short of memory: compared here, in pieces.
      if (!inflater_) inflater_ = std::make_unique<codec::WholeInflater>();
      CompressionBuffers buffers;
      return CompareFile(row.source->path, 0, {&base_.bytes(), base_.method(), row.old}, *inflater_,
                         buffers);
    }
    CompressedFile opened;
    platform::InputFile file;
    opened.outcome = OpenToPack(row.source->path, file);
    // Nothing to compare it with: only whether it may be packed.
    if (opened.outcome.Is(FileOutcomeKind::kPending)) opened.outcome.end = FileOutcomeKind::kPacked;
    return opened;
  }

  // A name of the tree as the user knows it; one only the old archive has,
  // in this system's encoding.
  std::string ShownName(const Row& row) const {
    if (row.source != nullptr) return core::ShownName(*row.source);
    if (options_.names_cp1252 && platform::FileNamesAreUtf8()) {
      return text::Cp1252ToUtf8(row.old->Name);
    }
    return row.old->Name;
  }

  // What packing would do with the row's name; kOutOfMemory in `packing`
  // when memory ran short.
  ComparedName Compare(const Row& row) {
    if (row.source == nullptr) {
      return Counted(counts_.removed, NameChange::kRemoved, EntryEnd::kPacked);
    }
    const PackSource& source = *row.source;
    EntryOutcome walked = LeftOutBeforeReading(source);
    if (walked.Is(EntryEnd::kCannotRead)) return Unreadable(std::move(walked));
    if (!walked.Is(EntryEnd::kPacked)) return LeftOut(row, std::move(walked));
    if (source.kind == EntryKind::kFolder) {
      if (row.old == nullptr) return Counted(counts_.added, NameChange::kAdded, EntryEnd::kFolder);
      if (pak::IsFolderEntry(*row.old)) {
        return Counted(counts_.unchanged, NameChange::kSame, EntryEnd::kFolder);
      }
      return Counted(counts_.changed, NameChange::kChanged, EntryEnd::kFolder);
    }
    CompressedFile compared = Compared(row);
    switch (compared.outcome.end) {
      case FileOutcomeKind::kPacked:
      case FileOutcomeKind::kUnchanged:
      case FileOutcomeKind::kArchiveError:  // never from a comparison
      case FileOutcomeKind::kArchiveTooLarge:
      case FileOutcomeKind::kPending:
      case FileOutcomeKind::kNeedsPieces:
        break;
      case FileOutcomeKind::kOutOfMemory:
        return {NameChange::kUnreadable, EntryOutcome{EntryEnd::kOutOfMemory}};
      case FileOutcomeKind::kEmpty:
        return LeftOut(row, EntryOutcome{EntryEnd::kEmpty});
      case FileOutcomeKind::kTooLarge:
        return LeftOut(row, EntryOutcome{EntryEnd::kTooLarge});
      case FileOutcomeKind::kNotAFile:
        return LeftOut(row, EntryOutcome{EntryEnd::kNotAFile});
      case FileOutcomeKind::kCannotRead:
        return Unreadable(
            platform::WithReasonOf(EntryEnd::kCannotRead, std::move(compared.outcome)));
      case FileOutcomeKind::kChangedWhileRead:
        return Unreadable(EntryOutcome{EntryEnd::kChangedWhileRead});
    }
    if (row.old == nullptr) return Counted(counts_.added, NameChange::kAdded, EntryEnd::kPacked);
    if (compared.outcome.Is(FileOutcomeKind::kUnchanged)) {
      return Counted(counts_.unchanged, NameChange::kSame, EntryEnd::kPacked);
    }
    return Counted(counts_.changed, NameChange::kChanged, EntryEnd::kPacked);
  }

  const PackSettings& options_;
  const CompressionLimits limits_;
  DiffListener& listener_;
  BaseArchive base_;
  std::vector<PackSource> sources_;
  std::vector<Row> rows_;
  DiffCounts counts_;
  std::unique_ptr<codec::WholeInflater> inflater_;
  // After sources_ and base_: its workers read their paths and the old
  // archive.
  std::unique_ptr<CompressionQueue> queue_;
};

}  // namespace

DiffResult CompareFolder(const PackSettings& settings, const CompressionLimits& limits,
                         DiffListener& listener) {
  return Differ(settings, limits, listener).Run();
}

}  // namespace core
