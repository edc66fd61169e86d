#include "packer/pack_run.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "console/shared_texts.h"
#include "packer/base_archive.h"
#include "packer/base_match.h"
#include "packer/compressed_file.h"
#include "packer/compression_queue.h"
#include "packer/diff_run.h"
#include "packer/entry_packer.h"
#include "packer/pack_options.h"
#include "packer/pack_transcript.h"
#include "packer/source_tree.h"
#include "pak/archive_writer.h"
#include "pak/pak_types.h"
#include "platform/entry_names.h"
#include "platform/file_system.h"
#include "platform/replacing_file.h"

namespace packer {

namespace {

using platform::EntryKind;

class ReplacingFileSink : public pak::ArchiveSink {
 public:
  explicit ReplacingFileSink(platform::ReplacingFile& file) : file_(file) {}
  platform::Status Write(const void* data, size_t count) override {
    return file_.Write(data, count);
  }
  platform::Status WriteAt(uint64_t position, const void* data, size_t count) override {
    return file_.WriteAt(position, data, count);
  }

 private:
  platform::ReplacingFile& file_;
};

// The archive's size if every file goes in stored: known before anything
// is written.
uint64_t StoredArchiveSize(const std::vector<PackSource>& sources) {
  uint64_t data = 0;
  std::vector<std::string> names;
  for (const PackSource& source : sources) {
    const bool packable_file = source.kind == EntryKind::kFile && source.size != 0 &&
                               source.size <= kMaxEntrySize && !IsLeftoverTemporary(source);
    if (source.kind == EntryKind::kFolder || packable_file) {
      names.push_back(source.name);
      if (packable_file) data += source.size;
    }
  }
  return pak::kHeaderSize + data + pak::DirectorySize(names);
}

// What became of one entry, and the text that ends its line.
struct EntryResult {
  enum Kind {
    kPacked,
    kUnchanged,
    kLeftOut,
    kTemporary,  // left out, and not counted: as if it were not there
    kArchiveFailed,
    kOutOfMemory,
  } kind;
  std::string text;
};

EntryResult LeftOut(std::string text) { return {EntryResult::kLeftOut, std::move(text)}; }

EntryResult FromFileOutcome(const FileOutcome& outcome) {
  switch (outcome.end) {
    case FileOutcomeKind::kPacked:
      return {EntryResult::kPacked, kEntryDone};
    case FileOutcomeKind::kUnchanged:
      return {EntryResult::kUnchanged, kEntryUnchanged};
    case FileOutcomeKind::kEmpty:
      return LeftOut(kEmptyFile);
    case FileOutcomeKind::kTooLarge:
      return LeftOut(kTooLarge);
    case FileOutcomeKind::kNotAFile:
      return LeftOut(kNotAFile);
    case FileOutcomeKind::kCannotRead:
      return LeftOut(kCannotRead + outcome.message);
    case FileOutcomeKind::kOutOfMemory:
      return {EntryResult::kOutOfMemory, ""};
    case FileOutcomeKind::kArchiveError:
    case FileOutcomeKind::kPending:  // PackFile settles every file
    case FileOutcomeKind::kNeedsPieces:
      break;
  }
  return {EntryResult::kArchiveFailed, kWriteError + outcome.message};
}

class Packer {
 public:
  Packer(const PackOptions& options, console::Console& console, const CompressionLimits& limits)
      : options_(options), console_(console), limits_(limits) {}

  PackExitCode Run() {
    if (!options_.quiet) {
      console_.Line(PackBannerLine());
      console_.Line(PackArchiveLine(console_.Shown(options_.archive), options_.method));
    }
    if (!options_.base.empty()) {
      const platform::Outcome<BaseArchive::Status> opened = base_.Open(options_.base);
      if (opened.Is(BaseArchive::Status::kOutOfMemory)) return NotWritten(kOutOfMemory);
      if (!options_.quiet || !opened.Is(BaseArchive::Status::kOpened)) {
        console_.Line(BaseLine(kBaseStart, console_.Shown(options_.base), opened, base_.method()));
      }
      if (!opened.Is(BaseArchive::Status::kOpened)) return NotWritten("");
      // Entries of another method are packed afresh.
      use_base_ = base_.method() == options_.method;
    }
    const platform::Status collected = CollectSources(options_.folder, sources_);
    if (!collected.ok()) {
      return NotWritten("cannot read " + console_.Shown(options_.folder) + ". " +
                        collected.message);
    }
    LeaveOutArchive(options_.archive, sources_);
    if (options_.names_cp1252) StoreNamesInCodePage1252(sources_);
    PlanEntries();
    if (options_.method == pak::kMethodStore &&
        StoredArchiveSize(sources_) > pak::kMaxArchiveSize) {
      return NotWritten(kArchiveTooLarge);
    }
    const platform::Status created = archive_.Create(options_.archive);
    if (!created.ok()) return NotWritten(created.message);
    ReplacingFileSink sink(archive_);
    pak::ArchiveWriter writer(sink, options_.method, kArchiveTooLarge);
    const platform::Status begun = writer.Begin();
    if (!begun.ok()) return NotWritten(begun.message);
    StartCompressingAhead();

    uint64_t packed = 0;
    uint64_t unchanged = 0;
    uint64_t temporaries = 0;
    const int64_t count = static_cast<int64_t>(sources_.size());
    for (int64_t i = 0; i < count; ++i) {
      const size_t index = static_cast<size_t>(i);
      const PackSource& source = sources_[index];
      BeginEntry(console::ProgressText(i + 1, count, console_.Shown(ShownName(source))));
      const EntryResult result = PackEntry(source, plans_[index], writer);
      // Memory ran short: the run ends, the entry's line unfinished.
      if (result.kind == EntryResult::kOutOfMemory) return NotWritten(kOutOfMemory);
      EndEntry(result);
      if (result.kind == EntryResult::kArchiveFailed) return NotWritten("");
      if (result.kind == EntryResult::kPacked || result.kind == EntryResult::kUnchanged) ++packed;
      if (result.kind == EntryResult::kUnchanged) ++unchanged;
      if (result.kind == EntryResult::kTemporary) ++temporaries;
    }
    // Nothing reads the old archive any more, which the new one may
    // replace.
    queue_.reset();
    base_.Close();
    const platform::Status finished = writer.Finish();
    if (!finished.ok()) return NotWritten(finished.message);
    const platform::Status committed = archive_.Commit();
    if (!committed.ok()) return NotWritten(committed.message);
    const uint64_t entries = sources_.size() - temporaries;
    console_.Line(WrittenLine(console_.Shown(options_.archive), packed, entries,
                              options_.base.empty() ? std::nullopt : std::optional(unchanged)));
    return packed == entries ? kPackSuccess : kPackIncomplete;
  }

 private:
  enum class Ahead { kNo, kWhole, kInParts };

  // An entry's line shows its progress text before the work (on a
  // terminal at once); when quiet, only an entry that did not go in gets
  // its line, whole, after the work.
  void BeginEntry(const std::string& progress) {
    if (options_.quiet) {
      progress_ = progress;
      return;
    }
    console_.Write(progress);
    console_.FlushIfTerminal();
  }

  void EndEntry(const EntryResult& result) {
    if (!options_.quiet) {
      console_.Line(result.text);
    } else if (result.kind != EntryResult::kPacked && result.kind != EntryResult::kUnchanged &&
               result.kind != EntryResult::kTemporary) {
      // A leftover of ours left out is no failure: quiet leaves it unsaid.
      console_.Line(progress_ + result.text);
    }
  }

  // How one entry is packed.
  struct Plan {
    Ahead ahead = Ahead::kNo;
    // The old entry of its name, when files may be taken from there.
    BaseEntry base;
    // A big file's comparison with `base`, before its parts: its place in
    // the queue, then whether the old entry holds the file.
    size_t comparison = QueuedFile::kNoGate;
    bool unchanged = false;
  };

  // With zlib, files are compressed ahead, on worker threads where there
  // are any, while this thread writes the archive: whole when small enough
  // to hold, else in parts. A file the format cannot hold is not.
  Ahead CompressedAhead(const PackSource& source) const {
    if (options_.method != pak::kMethodZlib || source.kind != EntryKind::kFile ||
        source.size == 0 || source.size > kMaxEntrySize || !NameGoesIn(source) ||
        IsLeftoverTemporary(source)) {
      return Ahead::kNo;
    }
    return source.size <= limits_.whole_file_bytes ? Ahead::kWhole : Ahead::kInParts;
  }

  void PlanEntries() {
    plans_.resize(sources_.size());
    for (size_t i = 0; i < sources_.size(); ++i) {
      const PackSource& source = sources_[i];
      plans_[i].ahead = CompressedAhead(source);
      if (!use_base_ || source.kind != EntryKind::kFile || IsLeftoverTemporary(source)) continue;
      const BaseEntry base{&base_.bytes(), base_.method(), base_.Find(source.name)};
      // A file of another size is packed without a look at the old entry.
      if (MayHold(base, source.size)) plans_[i].base = base;
    }
  }

  void StartCompressingAhead() {
    std::vector<QueuedFile> files;
    // Big files are compared first: their results take no memory while
    // they wait, and their parts, which wait for them, find them done.
    for (size_t i = 0; i < sources_.size(); ++i) {
      Plan& plan = plans_[i];
      if (plan.ahead == Ahead::kInParts && plan.base.item != nullptr) {
        plan.comparison = files.size();
        QueuedFile comparison{&sources_[i].path, sources_[i].size};
        comparison.base = plan.base;
        comparison.compare_only = true;
        files.push_back(comparison);
      }
    }
    for (size_t i = 0; i < sources_.size(); ++i) {
      const PackSource& source = sources_[i];
      const Plan& plan = plans_[i];
      switch (plan.ahead) {
        case Ahead::kNo:
          break;
        case Ahead::kWhole: {
          QueuedFile whole{&source.path, source.size};
          whole.base = plan.base;
          files.push_back(whole);
          break;
        }
        case Ahead::kInParts:
          for (uint64_t offset = 0; offset < source.size; offset += limits_.part_bytes) {
            const uint64_t size = std::min(limits_.part_bytes, source.size - offset);
            QueuedFile part{&source.path, source.size, offset, static_cast<size_t>(size)};
            part.gate = plan.comparison;
            files.push_back(part);
          }
          break;
      }
    }
    if (files.empty()) return;
    queue_ = std::make_unique<CompressionQueue>(std::move(files), options_.level, limits_);
    for (Plan& plan : plans_) {
      if (plan.comparison != QueuedFile::kNoGate) {
        plan.unchanged = queue_->Take().outcome.Is(FileOutcomeKind::kUnchanged);
      }
    }
  }

  FileOutcome PackFileOf(const PackSource& source, const Plan& plan, pak::ArchiveWriter& writer) {
    FileOutcome outcome{FileOutcomeKind::kPending};
    const size_t parts = PartCount(source.size, limits_.part_bytes);
    switch (plan.ahead) {
      case Ahead::kNo:
        break;
      case Ahead::kWhole: {
        const CompressedFile file = queue_->Take();
        outcome = file.outcome.Is(FileOutcomeKind::kUnchanged)
                      ? CopyBaseEntry(plan.base, source.name, writer, buffers_)
                      : AppendCompressedFile(file, source.name, writer);
        break;
      }
      case Ahead::kInParts:
        if (plan.unchanged) {
          for (size_t i = 0; i < parts; ++i) queue_->Take();  // none was compressed
          outcome = CopyBaseEntry(plan.base, source.name, writer, buffers_);
          break;
        }
        outcome = AppendFileInParts(
            source.name, options_.level, source.size, parts, [this] { return queue_->Take(); },
            writer);
        break;
    }
    if (!outcome.Is(FileOutcomeKind::kPending)) return outcome;
    return PackFile(source.path, source.name, options_.method, options_.level, writer, buffers_,
                    plan.base);
  }

  EntryResult PackEntry(const PackSource& source, const Plan& plan, pak::ArchiveWriter& writer) {
    if (IsLeftoverTemporary(source)) return {EntryResult::kTemporary, kTemporaryFile};
    if (!source.name_fits) return LeftOut(kNotInCodePage);
    if (!platform::IsPortableEntryName(source.name)) return LeftOut(kUnsafeName);
    switch (source.kind) {
      case EntryKind::kLink:
        return LeftOut(kSymbolicLink);
      case EntryKind::kOther:
        return LeftOut(kNotAFile);
      case EntryKind::kFolder:
        if (!source.error.empty()) return LeftOut(kCannotRead + source.error);
        writer.AddItem(pak::MakeItem(source.name, 0, 0, 0));
        return {EntryResult::kPacked, kEntryDone};
      case EntryKind::kFile:
        break;
    }
    return FromFileOutcome(PackFileOf(source, plan, writer));
  }

  PackExitCode NotWritten(const std::string& reason) {
    archive_.Discard();
    console_.Line(NotWrittenLine(console_.Shown(options_.archive), reason));
    return kPackNotWritten;
  }

  const PackOptions& options_;
  console::Console& console_;
  const CompressionLimits limits_;
  std::vector<PackSource> sources_;
  std::vector<Plan> plans_;  // one per source
  BaseArchive base_;
  bool use_base_ = false;
  platform::ReplacingFile archive_;
  PackBuffers buffers_;
  std::string progress_;  // when quiet: the entry's progress text
  // After sources_ and base_: its workers read their paths and the old
  // archive.
  std::unique_ptr<CompressionQueue> queue_;
};

int RunPackerOrReaderGone(const PackOptions& options, console::Console& console,
                          const CompressionLimits& limits) {
  switch (options.action) {
    case Action::kHelp:
      console.Write(HelpText());
      return kPackSuccess;
    case Action::kVersion:
      console.Line(VersionLine());
      return kPackSuccess;
    case Action::kUsageError:
      console.Line(UsageErrorLine(console.Shown(options.error)));
      console.Write(HelpText());
      return kPackNotWritten;
    case Action::kDiff:
      // A comparison's lines are for pipelines: this system's line end.
      console.UseSystemLineEnd();
      return RunDiff(options, console, limits);
    case Action::kPack:
      break;
  }
  try {
    return Packer(options, console, limits).Run();
  } catch (const std::bad_alloc&) {
    console.Line(NotWrittenLine(console.Shown(options.archive), kOutOfMemory));
    return kPackNotWritten;
  }
}

}  // namespace

int RunPacker(const std::vector<std::string>& arguments, console::Console& console,
              console::Console& errors, const CompressionLimits& limits) {
  const PackOptions options = ParsePackOptions(arguments);
  errors.UseSystemLineEnd();
  try {
    const int code = RunPackerOrReaderGone(options, console, limits);
    console.Flush();
    return code;
  } catch (const console::ReaderGoneError& gone) {
    // The archive under way, if any, was discarded as the run unwound.
    console::ReportReaderGone(errors, "quorvane-pack", gone.reason);
    if (options.action == Action::kDiff) return kDiffIncomplete;
    return kPackNotWritten;
  }
}

int RunPacker(const std::vector<std::string>& arguments, console::Console& console,
              const CompressionLimits& limits) {
  return RunPackerOrReaderGone(ParsePackOptions(arguments), console, limits);
}

}  // namespace packer
