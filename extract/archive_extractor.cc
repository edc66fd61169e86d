#include "extract/archive_extractor.h"

#include <algorithm>

#include "codec/entry_data.h"
#include "codec/entry_sink.h"
#include "codec/inflate_entry.h"
#include "extract/folder_maker.h"
#include "extract/output_file.h"
#include "extract/read_ahead.h"
#include "extract/run_archives.h"
#include "platform/entry_names.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/replacing_file.h"

namespace extract {

namespace {

// Standard output takes the bytes as they come; they cannot be taken back.
class StdoutSink : public codec::EntrySink {
 public:
  explicit StdoutSink(StdoutFilter* filter) : filter_(filter) {}

  bool Write(const uint8_t* data, size_t count) override {
    if (filter_ == nullptr)
      return platform::KeepReason(platform::WriteStdoutData(data, count), error_);
    return WriteText(filter_->Next(std::string_view(reinterpret_cast<const char*>(data), count)));
  }
  // Writes what the filter held back for the entry's end.
  bool End() { return filter_ == nullptr || WriteText(filter_->End()); }
  const platform::Status& error() const { return error_; }

 private:
  bool WriteText(const std::string& text) {
    return platform::KeepReason(platform::WriteStdoutData(text.data(), text.size()), error_);
  }

  StdoutFilter* filter_;
  platform::Status error_;
};

// Only checks: the bytes go nowhere.
class DiscardingSink : public codec::EntrySink {
 public:
  bool Write(const uint8_t*, size_t) override { return true; }
};

}  // namespace

namespace {

CopyEnd CompleteIf(bool complete) { return complete ? CopyEnd::kComplete : CopyEnd::kIncomplete; }

CopyResult CopyStored(pak::ByteSource& archive, const pak::TPAKItem& item, codec::EntrySink& sink,
                      std::vector<uint8_t>& buffer) {
  // Only the first Size bytes are the file's; a PackedSize smaller than
  // Size leaves the rest unknown, and nothing is made up for it.
  const uint64_t wanted = std::min(item.Size, item.PackedSize);
  codec::EntryData data(archive, item.Offset, wanted);
  CopyResult result{CopyEnd::kIncomplete};
  while (const size_t n = data.Next(buffer.data(), buffer.size())) {
    if (!sink.Write(buffer.data(), n)) {
      result.end = CopyEnd::kSinkFailed;
      return result;
    }
    result.bytes += n;
  }
  result.end = CompleteIf(result.bytes == item.Size);
  return result;
}

CopyResult CopyInflated(pak::ByteSource& archive, const pak::TPAKItem& item, codec::EntrySink& sink,
                        codec::ExtractBuffers& buffers) {
  codec::EntryData data(archive, item.Offset, item.PackedSize);
  const codec::InflateOutcome inflated =
      codec::InflateEntry(data, item.Size, sink, buffers.input, buffers.output);
  CopyResult result{
      CompleteIf(inflated.Is(codec::InflateEnd::kCleanEnd) && inflated.bytes == item.Size)};
  if (inflated.Is(codec::InflateEnd::kSinkFailed)) result.end = CopyEnd::kSinkFailed;
  if (inflated.Is(codec::InflateEnd::kOutOfMemory)) result.end = CopyEnd::kOutOfMemory;
  result.bytes = inflated.bytes;
  result.fault_address = inflated.fault_address;
  return result;
}

// Writes what the workers inflated ahead for entry `index`.
CopyResult CopyDecoded(DecodeAhead& decode, size_t index, const pak::TPAKItem& item,
                       codec::EntrySink& sink) {
  CopyResult result{CopyEnd::kIncomplete};
  const uint8_t* data = nullptr;
  size_t size = 0;
  for (;;) {
    switch (decode.Next(index, data, size)) {
      case DecodeAhead::Take::kPiece:
        if (size != 0 && !sink.Write(data, size)) {
          result.end = CopyEnd::kSinkFailed;
          return result;
        }
        result.bytes += size;
        break;
      case DecodeAhead::Take::kRedo:
        result.end = CopyEnd::kRedo;
        return result;
      case DecodeAhead::Take::kEnd:
        result.end = CompleteIf(decode.Ended(index).stream_end && result.bytes == item.Size);
        return result;
    }
  }
}

// What follows the path's last separator.
std::string LastComponent(const std::string& path) {
  const size_t separator = path.find_last_of(platform::PathSeparators());
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The entry could not be written, for `reason` (the system's, with its
// error number, where the system refused).
EntryOutcome WriteError(platform::Status reason) {
  return platform::WithReasonOf(EntryEnd::kWriteError, std::move(reason));
}

// Tells the workers the writer is done with an entry, however it ends.
class FinishedWith {
 public:
  FinishedWith(DecodeAhead* decode, size_t index) : decode_(decode), index_(index) {}
  ~FinishedWith() {
    if (decode_ != nullptr) decode_->Finish(index_);
  }
  FinishedWith(const FinishedWith&) = delete;
  FinishedWith& operator=(const FinishedWith&) = delete;

 private:
  DecodeAhead* decode_;
  size_t index_;
};

EntryOutcome OutOfMemory(const CopyResult& copy) {
  EntryOutcome outcome{EntryEnd::kOutOfMemory};
  outcome.fault_address = copy.fault_address;
  return outcome;
}

// Done or damaged, for a copy that neither failed nor ran out of memory.
EntryOutcome CopiedOutcome(const CopyResult& copy) {
  EntryOutcome outcome{copy.Is(CopyEnd::kComplete) ? EntryEnd::kDone : EntryEnd::kDamaged};
  outcome.bytes = copy.bytes;
  return outcome;
}

}  // namespace

// Copies an entry's bytes to `sink`: from the workers when `decode` has
// them, else read and inflated here, as also when the workers give up part
// way; then `start_again` must first make the sink fresh.
template <typename StartAgain>
CopyResult ArchiveExtractor::CopyEntry(size_t index, DecodeAhead* decode, codec::EntrySink& sink,
                                       StartAgain start_again) {
  const pak::TPAKItem& item = items_[index];
  if (decode != nullptr) {
    CopyResult copy = CopyDecoded(*decode, index, item, sink);
    if (!copy.Is(CopyEnd::kRedo)) return copy;
    if (!start_again()) {
      copy.end = CopyEnd::kSinkFailed;
      return copy;
    }
  }
  // Stored archives are read through the read-ahead.
  pak::ByteSource& archive = read_ahead_ != nullptr ? *read_ahead_ : archive_;
  return method_ == pak::kMethodZlib ? CopyInflated(archive, item, sink, buffers_)
                                     : CopyStored(archive, item, sink, buffers_.output);
}

// Writes the file of an entry whose folders are made.
EntryOutcome ArchiveExtractor::WriteEntryFile(size_t index, DecodeAhead* decode,
                                              const std::string& path) {
  const FinishedWith finished(decode, index);
  // Never written through whatever is at the path, nor leaving it half
  // replaced: see output_file.h.
  OutputFile file(compare_buffer_, settings_.back_up_old);
  const platform::Outcome<OutputFile::Opened> opened =
      file.Open(path, settings_.keep_existing, settings_.archives);
  switch (opened.end) {
    case OutputFile::Opened::kKept:
      return {EntryEnd::kExists};
    case OutputFile::Opened::kArchive:
      return WriteError(platform::Failed(kRunArchiveReason));
    case OutputFile::Opened::kFailed:
      return WriteError(platform::WithReasonOf(platform::Ended::kFailed, opened));
    case OutputFile::Opened::kOpened:
      break;
  }
  const CopyResult copy = CopyEntry(index, decode, file, [&] { return file.Restart(); });
  if (copy.Is(CopyEnd::kOutOfMemory)) {
    file.Discard();
    return OutOfMemory(copy);
  }
  if (copy.Is(CopyEnd::kSinkFailed)) {
    file.Discard();
    return WriteError(file.error());
  }
  // A damaged entry never replaces what is there, which may be the whole
  // file from a sound copy of the archive; where nothing was, its file
  // holds what could be had.
  if (!copy.Is(CopyEnd::kComplete) && file.SomethingWasThere()) {
    file.Discard();
    EntryOutcome outcome = CopiedOutcome(copy);
    outcome.end = EntryEnd::kDamagedOldKept;
    return outcome;
  }
  const platform::Status committed = file.Commit();
  if (!committed.ok()) return WriteError(committed);
  EntryOutcome outcome = CopiedOutcome(copy);
  if (outcome.Is(EntryEnd::kDone) && !file.backup_path().empty()) {
    outcome.end = EntryEnd::kDoneBackedUp;
    outcome.message = LastComponent(file.backup_path());
  }
  return outcome;
}

// Writes an entry's bytes to standard output, read and inflated here: what
// is written there cannot be taken back for a second try.
EntryOutcome ArchiveExtractor::WriteEntryToStdout(size_t index) {
  StdoutSink sink(settings_.stdout_filter);
  const CopyResult copy = CopyEntry(index, nullptr, sink, [] { return false; });
  if (copy.Is(CopyEnd::kOutOfMemory)) return OutOfMemory(copy);
  if (copy.Is(CopyEnd::kSinkFailed) || !sink.End()) return WriteError(sink.error());
  return CopiedOutcome(copy);
}

// Reads and inflates an entry as extracting it would, writing nothing.
EntryOutcome ArchiveExtractor::TestEntry(size_t index, DecodeAhead* decode) {
  const FinishedWith finished(decode, index);
  DiscardingSink sink;
  const CopyResult copy = CopyEntry(index, decode, sink, [] { return true; });
  if (copy.Is(CopyEnd::kOutOfMemory)) return OutOfMemory(copy);
  return CopiedOutcome(copy);
}

ArchiveExtractor::ArchiveExtractor(pak::ByteSource& archive, uint8_t method,
                                   const pak::TPAKDirectory& items, std::string prefix,
                                   unsigned workers, DecodeLimits limits, ExtractSettings settings)
    : archive_(archive),
      method_(method),
      items_(items),
      prefix_(std::move(prefix)),
      settings_(settings),
      folders_(std::make_unique<FolderMaker>()) {
  // Bytes sent to standard output cannot be taken back if the workers give
  // up part way: there the writer reads and inflates every entry itself.
  if (settings_.destination == Destination::kStdout) workers = 0;
  if (method_ == pak::kMethodZlib) {
    decode_ = std::make_unique<DecodeAhead>(archive_, items_, workers, limits);
  } else {
    read_ahead_ = std::make_unique<ReadAhead>(archive_);
  }
}

ArchiveExtractor::~ArchiveExtractor() = default;

EntryOutcome ArchiveExtractor::ExtractEntry(size_t index) {
  const pak::TPAKItem& item = items_[index];
  if (platform::IsUnsafeEntryName(item.Name)) return {EntryEnd::kUnsafePath};
  DecodeAhead* decode = decode_ != nullptr && decode_->Decodes(index) ? decode_.get() : nullptr;
  if (settings_.destination != Destination::kFiles) {
    if (pak::IsFolderEntry(item)) return {EntryEnd::kFolder};
    return settings_.destination == Destination::kStdout ? WriteEntryToStdout(index)
                                                         : TestEntry(index, decode);
  }
  const std::string path = prefix_ + platform::WrittenPath(item.Name);
  const FolderMaker::PathFolders folders = folders_->MakePathDirs(path);
  if (pak::IsFolderEntry(item)) {
    if (!folders.standing) return WriteError(folders.Failure());
    return {EntryEnd::kFolder};
  }
  if (!folders.standing) {
    if (decode != nullptr) decode->Finish(index);
    return WriteError(folders.Failure());
  }
  if (compare_buffer_.empty()) compare_buffer_.resize(codec::ExtractBuffers::kOutputChunk);
  return WriteEntryFile(index, decode, path);
}

}  // namespace extract
