/*
 * Packs a folder into an archive: lists and plans the entries, then writes them one by one in list
 * order and puts the new archive in place only after the last step succeeds. With zlib, a queue
 * compresses files ahead while this thread does the writing. Queue results carry no name here:
 * they are matched to entries purely by order, so the code that queues files and the code that
 * takes them must walk the same list by the same rules. When an old archive of the same method is
 * given, entries it already holds are copied from it instead of compressed again.
 */
#include "core/folder_packer.h"

#include <algorithm>
#include <memory>

#include "core/base_match.h"
#include "core/compressed_file.h"
#include "core/entry_packer.h"
#include "core/replacing_file_sink.h"
#include "pak/archive_writer.h"
#include "pak/pak_types.h"
#include "platform/entry_names.h"
#include "platform/file_system.h"
#include "platform/replacing_file.h"

namespace core {

namespace {

using platform::EntryKind;

// The archive's size if every file goes in stored: known before anything
// is written.
uint64_t StoredArchiveSize(const std::vector<PackSource>& sources) {
  // Files of 2000 and 3000 bytes give 5000 here, to which the header and the directory of their
  // two names are added.
  uint64_t data = 0;
  std::vector<std::string> names;
  for (const PackSource& source : sources) {
    // Empty files, files above the entry limit and leftover temporaries add neither data nor a
    // directory name.
    const bool packable_file = source.kind == EntryKind::kFile && source.size != 0 &&
                               source.size <= kMaxEntrySize && !IsLeftoverTemporary(source);
    if (source.kind == EntryKind::kFolder || packable_file) {
      names.push_back(source.name);
      if (packable_file) data += source.size;
    }
  }
  return pak::kHeaderSize + data + pak::DirectorySize(names);
}

EntryOutcome Ended(EntryEnd end, std::string reason = {}) { return {end, std::move(reason)}; }

// A write's failure as the run's end.
PackOutcome RunEnd(pak::WriteOutcome written) {
  // Only the size limit has an end of its own; any other failure keeps the system's reason in its
  // message.
  if (written.Is(pak::WriteEnd::kTooLarge)) return {PackEnd::kArchiveTooLarge};
  return platform::WithReasonOf(PackEnd::kWriteFailed, std::move(written));
}

// Serves one run: Run fills the lists, the plans and the queue, and nothing resets them for a
// second one.
class Packer {
 public:
  Packer(const PackSettings& settings, const CompressionLimits& limits, PackListener& listener)
      : options_(settings), limits_(limits), listener_(listener) {}

  PackResult Run() {
    // Without an old archive use_base_ stays false, so no plan gets an old entry.
    if (!options_.base.empty()) {
      const platform::Outcome<BaseArchive::Status> opened = base_.Open(options_.base);
      if (opened.Is(BaseArchive::Status::kOutOfMemory)) return NotWritten({PackEnd::kOutOfMemory});
      listener_.BaseOpened(opened, base_.method());
      if (!opened.Is(BaseArchive::Status::kOpened)) return NotWritten({PackEnd::kBaseRefused});
      // Entries of another method are packed afresh.
      use_base_ = base_.method() == options_.method;
    }
    platform::Status collected = CollectSources(options_.folder, sources_);
    if (!collected.ok()) {
      return NotWritten(platform::WithReasonOf(PackEnd::kFolderUnreadable, std::move(collected)));
    }
    // Both steps change the list or its names, so they come before PlanEntries, which pairs plans
    // with sources by index and looks old entries up by the stored name.
    LeaveOutArchive(options_.archive, sources_);
    if (options_.names_cp1252) StoreNamesInCodePage1252(sources_);
    PlanEntries();
    // Only a stored archive can be refused this early; a compressed one meets the limit while an
    // entry is being written.
    if (options_.method == pak::kMethodStore &&
        StoredArchiveSize(sources_) > options_.most_archive_bytes) {
      return NotWritten({PackEnd::kArchiveTooLarge});
    }
    platform::Status created = archive_.Create(options_.archive);
    if (!created.ok()) {
      return NotWritten(platform::WithReasonOf(PackEnd::kWriteFailed, std::move(created)));
    }
    ReplacingFileSink sink(archive_);
    pak::ArchiveWriter writer(sink, options_.method, options_.most_archive_bytes);
    platform::Status begun = writer.Begin();
    if (!begun.ok()) {
      return NotWritten(platform::WithReasonOf(PackEnd::kWriteFailed, std::move(begun)));
    }
    // Started only once the archive could be created and begun, so a run that fails there has
    // compressed nothing.
    StartCompressingAhead();

    PackCounts counts;
    uint64_t temporaries = 0;
    const int64_t count = static_cast<int64_t>(sources_.size());
    for (int64_t i = 0; i < count; ++i) {
      const size_t index = static_cast<size_t>(i);
      const PackSource& source = sources_[index];
      listener_.BeginEntry(i + 1, count, source);
      const uint64_t offset = writer.position();
      EntryOutcome outcome = PackEntry(source, plans_[index], writer);
      // Memory ran short: the run ends, the entry's record untold.
      if (outcome.Is(EntryEnd::kOutOfMemory)) return NotWritten({PackEnd::kOutOfMemory});
      if (outcome.Is(EntryEnd::kPacked) || outcome.Is(EntryEnd::kUnchanged)) {
        // The entry's packed size is how far the writer moved: from position 100 to 160 makes 60
        // bytes.
        outcome.bytes = writer.position() - offset;
      }
      // The record is told before the failure checks, so the listener learns which entry ended the
      // run; a write failure then outranks a kStop.
      const Next next = listener_.EndEntry(source, outcome);
      if (outcome.Is(EntryEnd::kWriteFailed) || outcome.Is(EntryEnd::kArchiveTooLarge)) {
        return NotWritten({PackEnd::kEntryFailed});
      }
      if (next == Next::kStop) return NotWritten({PackEnd::kStopped});
      if (WentIn(outcome.end)) ++counts.packed;
      if (outcome.Is(EntryEnd::kUnchanged)) ++counts.unchanged;
      if (outcome.Is(EntryEnd::kTemporaryFile)) ++temporaries;
    }
    // Nothing reads the old archive any more, which the new one may
    // replace.
    queue_.reset();
    // The queue has to be gone first, as its workers may still be reading these bytes.
    base_.Close();
    pak::WriteOutcome finished = writer.Finish();
    if (!finished.ok()) return NotWritten(RunEnd(std::move(finished)));
    platform::Status committed = archive_.Commit();
    if (!committed.ok()) {
      return NotWritten(platform::WithReasonOf(PackEnd::kWriteFailed, std::move(committed)));
    }
    PackResult result;
    // Seven sources with one leftover temporary count as six entries; other left-out ones stay in
    // the count.
    counts.entries = sources_.size() - temporaries;
    result.counts = counts;
    return result;
  }

 private:
  enum class Ahead { kNo, kWhole, kInParts };

  // How one entry is packed.
  struct Plan {
    Ahead ahead = Ahead::kNo;
    // The old entry of its name, when files may be taken from there.
    BaseEntry base;
    // A big file's comparison with `base`, before its parts: its place in
    // the queue, then whether the old entry holds the file.
    size_t comparison = QueuedFile::kNoGate;
    // Set only for a file in parts; for a whole file the queue's own result says whether it is
    // unchanged.
    bool unchanged = false;
  };

  // With zlib, files are compressed ahead, on worker threads where there
  // are any, while this thread writes the archive: whole when small enough
  // to hold, else in parts. A file the format cannot hold is not.
  Ahead CompressedAhead(const PackSource& source) const {
    // Whatever PackEntry leaves out unread must get kNo here. Otherwise its queued result would
    // never be taken, and the next file would receive it as its own.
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
      // Skipped entries keep an empty base, whose null item means there is nothing to compare with
      // or copy.
      if (!use_base_ || source.kind != EntryKind::kFile || IsLeftoverTemporary(source)) continue;
      const BaseEntry base{&base_.bytes(), base_.method(), base_.Find(source.name)};
      // A file of another size is packed without a look at the old entry.
      if (MayHold(base, source.size)) plans_[i].base = base;
    }
  }

  // Fixes the order in which results must be taken. For a big file A with an old entry and three
  // parts, then a small file B, the queue holds: comparison of A, A1, A2, A3, B. The comparisons
  // are taken here, the rest by PackFileOf.
  void StartCompressingAhead() {
    std::vector<QueuedFile> files;
    // Big files are compared first: their results take no memory while
    // they wait, and their parts, which wait for them, find them done.
    for (size_t i = 0; i < sources_.size(); ++i) {
      Plan& plan = plans_[i];
      if (plan.ahead == Ahead::kInParts && plan.base.item != nullptr) {
        // The index this comparison is about to get in the queue, which the file's parts use as
        // their gate.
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
          // A file of 10 bytes with parts of 4 gives offsets 0, 4 and 8 with sizes 4, 4 and 2.
          // PackFileOf takes PartCount results, so that count must agree with this loop.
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
    // Visits the plans in the order the comparisons were queued. Any outcome but kUnchanged, a
    // failed read included, leaves the file to be packed from its parts.
    for (Plan& plan : plans_) {
      if (plan.comparison != QueuedFile::kNoGate) {
        plan.unchanged = queue_->Take().outcome.Is(FileOutcomeKind::kUnchanged);
      }
    }
  }

  // Takes exactly the results queued for this entry. An outcome still kPending, as for a file not
  // queued at all, falls through to PackFile, which packs it on this thread.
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
          // The parts still hold places in the queue; left there, they would be handed to the next
          // file.
          for (size_t i = 0; i < parts; ++i) queue_->Take();  // none was compressed
          outcome = CopyBaseEntry(plan.base, source.name, writer, buffers_);
          break;
        }
        outcome = AppendFileInParts(
            source.name, options_.level,
            [this, parts, taken = size_t{0}]() mutable {
              CompressedFile part = queue_->Take();
              // Marks the final part, here the third of three, as the one that ends the file's
              // data.
              part.last = ++taken == parts;
              return part;
            },
            writer);
        break;
    }
    if (!outcome.Is(FileOutcomeKind::kPending)) return outcome;
    return PackFile(source.path, source.name, options_.method, options_.level, writer, buffers_,
                    plan.base);
  }

  EntryOutcome PackEntry(const PackSource& source, const Plan& plan, pak::ArchiveWriter& writer) {
    const EntryOutcome left_out = LeftOutBeforeReading(source);
    if (!left_out.Is(EntryEnd::kPacked)) return left_out;
    if (source.kind == EntryKind::kFolder) {
      writer.AddItem(pak::MakeItem(source.name, 0, 0, 0));
      return Ended(EntryEnd::kFolder);
    }
    return EntryOutcomeOf(PackFileOf(source, plan, writer));
  }

  // Every early end of Run passes through here, including those before the archive was created.
  PackResult NotWritten(PackOutcome outcome) {
    archive_.Discard();
    PackResult result;
    result.outcome = std::move(outcome);
    return result;
  }

  const PackSettings& options_;
  const CompressionLimits limits_;
  PackListener& listener_;
  // Must not change once the queue exists: queued files point at the path members of these
  // elements.
  std::vector<PackSource> sources_;
  std::vector<Plan> plans_;  // one per source
  BaseArchive base_;
  bool use_base_ = false;
  platform::ReplacingFile archive_{platform::ReplacingFile::Sync::kYes};
  PackBuffers buffers_;
  // After sources_ and base_: its workers read their paths and the old
  // archive.
  std::unique_ptr<CompressionQueue> queue_;
};

}  // namespace

PackResult PackFolder(const PackSettings& settings, const CompressionLimits& limits,
                      PackListener& listener) {
  return Packer(settings, limits, listener).Run();
}

}  // namespace core
