#include "packer/diff_run.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codec/whole_inflate.h"
#include "console/shared_texts.h"
#include "packer/base_archive.h"
#include "packer/base_match.h"
#include "packer/compared_file.h"
#include "packer/compressed_file.h"
#include "packer/entry_packer.h"
#include "packer/pack_transcript.h"
#include "packer/source_tree.h"
#include "platform/entry_names.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "text/code_page_1252.h"

namespace packer {

namespace {

using platform::EntryKind;

// A name of the folder, of the archive, or of both.
struct Row {
  const PackSource* source = nullptr;
  const pak::TPAKItem* old = nullptr;
  bool queued = false;  // compared on a worker thread
};

// How comparing a row ended: its line (the message), or memory ran short.
enum class RowEnd { kDone, kOutOfMemory };
using RowLine = platform::Outcome<RowEnd>;

RowLine Line(std::string text) { return {RowEnd::kDone, std::move(text)}; }

class Differ {
 public:
  Differ(const PackOptions& options, const CompressionLimits& limits, DiffListener& listener)
      : options_(options), limits_(limits), listener_(listener) {}

  DiffResult Run() {
    DiffResult result;
    const platform::Outcome<BaseArchive::Status> opened = base_.Open(options_.base);
    if (opened.Is(BaseArchive::Status::kOutOfMemory)) {
      result.out_of_memory = true;
      return result;
    }
    listener_.BaseOpened(opened, base_.method());
    if (!opened.Is(BaseArchive::Status::kOpened)) return result;
    const platform::Status collected = CollectSources(options_.folder, sources_);
    if (!collected.ok()) {
      result.folder_error = collected.message;
      return result;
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
      NameChange change = NameChange::kSame;
      const RowLine compared = Compare(row, change);
      // Memory ran short: the comparison ends there.
      if (compared.Is(RowEnd::kOutOfMemory)) {
        result.out_of_memory = true;
        return result;
      }
      listener_.Compared(i + 1, count, name, ShownName(row), change, compared.message);
    }
    result.compared = true;
    result.counts = counts_;
    return result;
  }

 private:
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
  RowLine LeftOut(const Row& row, std::string text, NameChange& change) {
    change = NameChange::kLeftOut;
    if (row.old != nullptr) {
      ++counts_.removed;
      change = NameChange::kRemoved;
    }
    return Line(std::move(text));
  }

  RowLine Counted(uint64_t& count, const char* text, NameChange& change, NameChange is) {
    ++count;
    change = is;
    return Line(text);
  }

  RowLine Unreadable(std::string text, NameChange& change) {
    ++counts_.unreadable;
    change = NameChange::kUnreadable;
    return Line(std::move(text));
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
    if (row.source != nullptr) return packer::ShownName(*row.source);
    if (options_.names_cp1252 && platform::FileNamesAreUtf8()) {
      return text::Cp1252ToUtf8(row.old->Name);
    }
    return row.old->Name;
  }

  // The row's line (the message), or kOutOfMemory.
  RowLine Compare(const Row& row, NameChange& change) {
    if (row.source == nullptr)
      return Counted(counts_.removed, kEntryRemoved, change, NameChange::kRemoved);
    const PackSource& source = *row.source;
    if (IsLeftoverTemporary(source)) return LeftOut(row, kTemporaryFile, change);
    if (!source.name_fits) return LeftOut(row, kNotInCodePage, change);
    if (!platform::IsPortableEntryName(source.name)) return LeftOut(row, kUnsafeName, change);
    switch (source.kind) {
      case EntryKind::kLink:
        return LeftOut(row, kSymbolicLink, change);
      case EntryKind::kOther:
        return LeftOut(row, kNotAFile, change);
      case EntryKind::kFolder:
        if (!source.error.empty()) return Unreadable(kCannotRead + source.error, change);
        if (row.old == nullptr)
          return Counted(counts_.added, kEntryAdded, change, NameChange::kAdded);
        if (pak::IsFolderEntry(*row.old))
          return Counted(counts_.unchanged, kEntryUnchanged, change, NameChange::kSame);
        return Counted(counts_.changed, kEntryChanged, change, NameChange::kChanged);
      case EntryKind::kFile:
        break;
    }
    const CompressedFile compared = Compared(row);
    switch (compared.outcome.end) {
      case FileOutcomeKind::kPacked:
      case FileOutcomeKind::kUnchanged:
      case FileOutcomeKind::kArchiveError:  // never from a comparison
      case FileOutcomeKind::kPending:
      case FileOutcomeKind::kNeedsPieces:
        break;
      case FileOutcomeKind::kOutOfMemory:
        return {RowEnd::kOutOfMemory};
      case FileOutcomeKind::kEmpty:
        return LeftOut(row, kEmptyFile, change);
      case FileOutcomeKind::kTooLarge:
        return LeftOut(row, kTooLarge, change);
      case FileOutcomeKind::kNotAFile:
        return LeftOut(row, kNotAFile, change);
      case FileOutcomeKind::kCannotRead:
        return Unreadable(kCannotRead + compared.outcome.message, change);
    }
    if (row.old == nullptr) return Counted(counts_.added, kEntryAdded, change, NameChange::kAdded);
    if (compared.outcome.Is(FileOutcomeKind::kUnchanged))
      return Counted(counts_.unchanged, kEntryUnchanged, change, NameChange::kSame);
    return Counted(counts_.changed, kEntryChanged, change, NameChange::kChanged);
  }

  const PackOptions& options_;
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

// The comparison's lines.
class TranscriptListener : public DiffListener {
 public:
  TranscriptListener(console::Console& console, const std::string& shown_base)
      : console_(console), shown_base_(shown_base) {}

  void BaseOpened(const platform::Outcome<BaseArchive::Status>& opened, uint8_t method) override {
    console_.Line(BaseLine(kArchiveStart, shown_base_, opened, method));
  }

  // The row's progress text before the work, on a terminal at once.
  void BeginRow(int64_t number, int64_t count, const std::string& shown) override {
    console_.Write(console::ProgressText(number, count, console_.Shown(shown)));
    console_.FlushIfTerminal();
  }

  void Compared(int64_t, int64_t, const std::string&, const std::string&, NameChange,
                const std::string& text) override {
    console_.Line(text);
  }

 private:
  console::Console& console_;
  const std::string& shown_base_;
};

DiffExitCode Diff(const PackOptions& options, console::Console& console,
                  const CompressionLimits& limits) {
  console.Line(PackBannerLine());
  const std::string shown_base = console.Shown(options.base);
  TranscriptListener listener(console, shown_base);
  const DiffResult result = CompareFolder(options, limits, listener);
  if (!result.compared) {
    if (result.out_of_memory) {
      console.Line(NotComparedLine(shown_base, kOutOfMemory));
    } else if (!result.folder_error.empty()) {
      console.Line(NotComparedLine(
          shown_base, "cannot read " + console.Shown(options.folder) + ". " + result.folder_error));
    }
    return kDiffNotCompared;
  }
  const DiffCounts& counts = result.counts;
  console.Line(DiffSummaryLine(shown_base, console.Shown(options.folder), counts));
  if (counts.unreadable != 0) return kDiffIncomplete;
  return counts.added + counts.removed + counts.changed != 0 ? kDiffDiffers : kDiffSame;
}

}  // namespace

DiffResult CompareFolder(const PackOptions& options, const CompressionLimits& limits,
                         DiffListener& listener) {
  return Differ(options, limits, listener).Run();
}

DiffExitCode RunDiff(const PackOptions& options, console::Console& console,
                     const CompressionLimits& limits) {
  try {
    return Diff(options, console, limits);
  } catch (const std::bad_alloc&) {
    console.Line(NotComparedLine(console.Shown(options.base), kOutOfMemory));
    return kDiffNotCompared;
  }
}

}  // namespace packer
