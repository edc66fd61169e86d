/*
 * Carries out a run of the packer, from the arguments to the exit code. To pack, it lists the
 * folder, drops the archive itself from the list, opens the new archive and queues the files that
 * zlib can compress ahead. It then goes through the list once more, taking results from the queue
 * in the order they were put in, so both passes must choose the same files. An entry left out
 * costs only its line and the full count; a failed write to the archive ends the run. The archive
 * is committed after the writer has finished.
 */
#include "pack/pack_run.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "console/shared_texts.h"
#include "pack/compressed_file.h"
#include "pack/compression_queue.h"
#include "pack/entry_packer.h"
#include "pack/pack_options.h"
#include "pack/pack_transcript.h"
#include "pack/source_tree.h"
#include "pak/archive_writer.h"
#include "pak/pak_types.h"
#include "platform/entry_names.h"
#include "platform/file_system.h"
#include "platform/replacing_file.h"

namespace pack {

namespace {

using platform::EntryKind;

// Passes the archive writer's output on to the replacing file. It keeps only a reference, so the
// file must outlive it.
class ReplacingFileSink : public pak::ArchiveSink {
 public:
  explicit ReplacingFileSink(platform::ReplacingFile& file) : file_(file) {}
  bool Write(const void* data, size_t count, std::string& error) override {
    return file_.Write(data, count, error);
  }
  bool WriteAt(uint64_t position, const void* data, size_t count, std::string& error) override {
    return file_.WriteAt(position, data, count, error);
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
    const bool packable_file =
        source.kind == EntryKind::kFile && source.size != 0 && source.size <= kMaxEntrySize;
    // A folder adds a directory record but no data; empty files, oversized files and links add
    // neither. A folder, a 10-byte file and an empty file give 10 bytes of data and two names.
    if (source.kind == EntryKind::kFolder || packable_file) {
      names.push_back(source.name);
      if (packable_file) data += source.size;
    }
  }
  return pak::kHeaderSize + data + pak::DirectorySize(names);
}

// What became of one entry, and the text that ends its line.
struct EntryResult {
  // kPacked counts towards the total, kLeftOut lets the run go on, kArchiveFailed ends it.
  enum Kind { kPacked, kLeftOut, kArchiveFailed } kind;
  std::string text;
};

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first, because the subtraction would wrap round for a text shorter than
  // `end`.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

EntryResult LeftOut(std::string text) { return {EntryResult::kLeftOut, std::move(text)}; }

EntryResult FromFileOutcome(const FileOutcome& outcome) {
  switch (outcome.kind) {
    case FileOutcomeKind::kPacked:
      return {EntryResult::kPacked, kEntryDone};
    case FileOutcomeKind::kEmpty:
      return LeftOut(kEmptyFile);
    case FileOutcomeKind::kTooLarge:
      return LeftOut(kTooLarge);
    case FileOutcomeKind::kNotAFile:
      return LeftOut(kNotAFile);
    case FileOutcomeKind::kCannotRead:
      return LeftOut(kCannotRead + outcome.reason);
    case FileOutcomeKind::kArchiveError:
      break;
  }
  return {EntryResult::kArchiveFailed, kWriteError + outcome.reason};
}

// The state of one run; Run is called once. The options and the console are held by reference and
// must outlive it.
class Packer {
 public:
  Packer(const PackOptions& options, console::Console& console, const CompressionLimits& limits)
      : options_(options), console_(console), limits_(limits) {}

  PackExitCode Run() {
    console_.Line(PackBannerLine());
    console_.Line(PackArchiveLine(console_.Shown(options_.archive), options_.method));
    std::string error;
    if (!CollectSources(options_.folder, sources_, error)) {
      return NotWritten("cannot read " + console_.Shown(options_.folder) + ". " + error);
    }
    // Comes before the size check and the count, so that the old archive adds to neither, and
    // before the queue, which keeps pointers to the paths in `sources_`: erasing elements later
    // would move them.
    LeaveOutTheArchiveItself();
    // Only stored sizes are known ahead; with zlib the final size depends on the data.
    if (options_.method == pak::kMethodStore &&
        StoredArchiveSize(sources_) > pak::kMaxArchiveSize) {
      return NotWritten(pak::kArchiveTooLarge);
    }
    if (!archive_.Create(options_.archive, error)) return NotWritten(error);
    ReplacingFileSink sink(archive_);
    pak::ArchiveWriter writer(sink, options_.method);
    if (!writer.Begin(error)) return NotWritten(error);
    // Waits until the archive is open and begun, so that no file is compressed for a run that
    // cannot write. From here on `sources_` must not change.
    StartCompressingAhead();

    uint64_t packed = 0;
    const int64_t count = static_cast<int64_t>(sources_.size());
    for (int64_t i = 0; i < count; ++i) {
      const PackSource& source = sources_[static_cast<size_t>(i)];
      console_.Write(console::ProgressText(i + 1, count, console_.Shown(source.name)));
      // Lets a terminal show the entry's name while it is being packed, not just with its outcome.
      console_.FlushIfTerminal();
      const EntryResult result = PackEntry(source, writer);
      console_.Line(result.text);
      if (result.kind == EntryResult::kArchiveFailed) return NotWritten("");
      if (result.kind == EntryResult::kPacked) ++packed;
    }
    // The order matters: Commit is reached only when Finish has succeeded.
    if (!writer.Finish(error) || !archive_.Commit(error)) return NotWritten(error);
    console_.Line(WrittenLine(console_.Shown(options_.archive), packed, sources_.size()));
    // One entry left out is enough for kPackIncomplete, though the archive is written; an empty
    // list counts as success.
    return packed == sources_.size() ? kPackSuccess : kPackIncomplete;
  }

 private:
  // An old archive inside the packed folder is not packed into the new one.
  void LeaveOutTheArchiveItself() {
    const std::string& archive = options_.archive;
    // Without a separator, find_last_of gives npos, and adding 1 wraps to 0, so "a.pak" is kept
    // whole; "out/a.pak" gives "a.pak".
    const std::string base_name = archive.substr(archive.find_last_of("/\\") + 1);
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                  [&](const PackSource& source) {
                                    // The name test spares most files the look at the file system.
                                    // It also lets "data.pak" through for "a.pak", so SameFile
                                    // decides.
                                    return source.kind == EntryKind::kFile &&
                                           EndsWith(source.name, base_name) &&
                                           platform::SameFile(source.path, archive);
                                  }),
                   sources_.end());
  }

  enum class Ahead { kNo, kWhole, kInParts };

  // With zlib, files are compressed ahead, on worker threads where there
  // are any, while this thread writes the archive: whole when small enough
  // to hold, else in parts. A file the format cannot hold is not.
  Ahead CompressedAhead(const PackSource& source) const {
    // Asked once when queueing and again when packing, and the answers must agree or Take would
    // return another file's result. So it depends only on values fixed for the run. The name test
    // is here because PackEntry refuses such names without taking anything from the queue.
    if (options_.method != pak::kMethodZlib || source.kind != EntryKind::kFile ||
        source.size == 0 || source.size > kMaxEntrySize ||
        !platform::IsPortableEntryName(source.name)) {
      return Ahead::kNo;
    }
    return source.size <= limits_.whole_file_bytes ? Ahead::kWhole : Ahead::kInParts;
  }

  void StartCompressingAhead() {
    std::vector<QueuedFile> files;
    for (const PackSource& source : sources_) {
      switch (CompressedAhead(source)) {
        case Ahead::kNo:
          break;
        case Ahead::kWhole:
          files.push_back({&source.path, source.size});
          break;
        case Ahead::kInParts:
          // A file of 10 bytes with parts of 4 gives offsets 0, 4 and 8 with sizes 4, 4 and 2.
          // `part_bytes` must not be 0, or the offset would never advance.
          for (uint64_t offset = 0; offset < source.size; offset += limits_.part_bytes) {
            const uint64_t size = std::min(limits_.part_bytes, source.size - offset);
            files.push_back({&source.path, source.size, offset, static_cast<size_t>(size)});
          }
          break;
      }
    }
    // With nothing to compress, no threads start and `queue_` stays null; PackFileOf uses it only
    // for files that were queued.
    if (!files.empty()) {
      queue_ = std::make_unique<CompressionQueue>(std::move(files), options_.level, limits_);
    }
  }

  FileOutcome PackFileOf(const PackSource& source, pak::ArchiveWriter& writer) {
    std::optional<FileOutcome> outcome;
    switch (CompressedAhead(source)) {
      case Ahead::kNo:
        break;
      case Ahead::kWhole:
        outcome = AppendCompressedFile(queue_->Take(), source.name, writer);
        break;
      case Ahead::kInParts:
        // The part count must match the number of parts queued for this file, since Take goes by
        // position alone and knows nothing of file boundaries.
        outcome = AppendFileInParts(
            source.name, options_.level, source.size, PartCount(source.size, limits_.part_bytes),
            [this] { return queue_->Take(); }, writer);
        break;
    }
    if (outcome) return *outcome;
    // Packs the file on this thread when no outcome was set above, as with --store.
    return PackFile(source.path, source.name, options_.method, options_.level, writer, buffers_);
  }

  EntryResult PackEntry(const PackSource& source, pak::ArchiveWriter& writer) {
    if (!platform::IsPortableEntryName(source.name)) return LeftOut(kUnsafeName);
    switch (source.kind) {
      case EntryKind::kLink:
        return LeftOut(kSymbolicLink);
      case EntryKind::kOther:
        return LeftOut(kNotAFile);
      case EntryKind::kFolder:
        if (!source.error.empty()) return LeftOut(kCannotRead + source.error);
        // A folder is only a directory record, with no data written for it.
        writer.AddItem(pak::MakeItem(source.name, 0, 0, 0));
        return {EntryResult::kPacked, kEntryDone};
      case EntryKind::kFile:
        break;
    }
    return FromFileOutcome(PackFileOf(source, writer));
  }

  PackExitCode NotWritten(const std::string& reason) {
    // Failures before Create come through here too, so Discard is also called on a file that was
    // never created.
    archive_.Discard();
    console_.Line(NotWrittenLine(console_.Shown(options_.archive), reason));
    return kPackNotWritten;
  }

  const PackOptions& options_;
  console::Console& console_;
  const CompressionLimits limits_;
  std::vector<PackSource> sources_;
  platform::ReplacingFile archive_;
  PackBuffers buffers_;
  std::unique_ptr<CompressionQueue> queue_;  // after sources_: its workers read their paths
};

}  // namespace

PackExitCode RunPacker(const std::vector<std::string>& arguments, console::Console& console,
                       const CompressionLimits& limits) {
  const PackOptions options = ParsePackOptions(arguments);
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
    case Action::kPack:
      break;
  }
  try {
    return Packer(options, console, limits).Run();
  } catch (const std::bad_alloc&) {
    // By now unwinding has destroyed the Packer, which joined the queue's workers and freed its
    // buffers, so there is memory again for this line.
    console.Line(NotWrittenLine(console.Shown(options.archive), "out of memory"));
    return kPackNotWritten;
  }
}

}  // namespace pack
