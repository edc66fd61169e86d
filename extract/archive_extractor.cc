#include "extract/archive_extractor.h"

#include <algorithm>

#include "codec/entry_sink.h"
#include "extract/file_makers.h"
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
  if (compare_buffer_.empty()) compare_buffer_.resize(codec::ExtractBuffers::kOutputChunk);
  OutputFile file(compare_buffer_, settings_.back_up_old);
  const platform::Outcome<OutputFile::Opened> opened =
      file.Open(path, settings_.keep_existing, settings_.archives);
  switch (opened.end) {
    case OutputFile::Opened::kKept:
      return {EntryEnd::kExists};
    case OutputFile::Opened::kArchive:
      return WriteError(platform::Failed(kRunArchiveReason));
    case OutputFile::Opened::kFailed:
    case OutputFile::Opened::kTaken:  // only OpenWhereNothingIs gives it
      return WriteError(platform::WithReasonOf(platform::Ended::kFailed, opened));
    case OutputFile::Opened::kOpened:
      break;
  }
  const CopyResult copy = CopyEntry(index, decode, file, [&] { return file.Restart(); });
  return EndEntryFile(file, copy);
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

namespace {

// Making files from more threads gains nothing: they wait for each other
// in the file system. (And each holds a file registered for interrupts,
// of which there are a few dozen slots.)
constexpr unsigned kMostFileMakers = 16;

}  // namespace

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
  if (settings_.make_ahead && settings_.destination == Destination::kFiles && workers != 0) {
    makers_ = std::make_unique<FileMakers>(
        archive_, std::min(std::max(workers, 2u) - 1, kMostFileMakers),
        [this](size_t index, const std::string& path, MakerSpace& space) {
          return MakeAhead(index, path, space);
        });
    if (!makers_->started()) makers_.reset();
  }
  if (makers_ != nullptr) limits.left_to_file_makers = kSmallInflated;
  if (method_ == pak::kMethodZlib) {
    decode_ = std::make_unique<DecodeAhead>(archive_, items_, workers, limits);
  } else {
    read_ahead_ = std::make_unique<ReadAhead>(archive_);
  }
}

ArchiveExtractor::~ArchiveExtractor() = default;

EntryOutcome ArchiveExtractor::ExtractEntry(size_t index) {
  if (makers_ == nullptr) return ExtractHere(index);
  TakeAhead();
  Taken taken = std::move(taken_.front());
  taken_.pop_front();
  EntryOutcome outcome = AtTurn(taken);
  if (taken.place) under_way_.Remove(*taken.place);
  return outcome;
}

EntryOutcome ArchiveExtractor::ExtractHere(size_t index) {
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
  return WriteEntryFile(index, decode, path);
}

namespace {

// At most this many entries are taken ahead of their turn, and more are
// taken once no more than half of them are left: so the makers get jobs of
// many entries, and what is held stays bounded.
constexpr size_t kMostTakenAhead = 1024;
// A job ends at this many entries, or bytes to copy, or where the folder
// of its entries' files changes.
constexpr size_t kJobEntries = 64;
constexpr uint64_t kJobBytes = 1 << 20;

// The length of the folder part of `path`, its separator left out.
size_t FolderLength(const std::string& path) {
  const size_t separator = platform::FindLastSeparator(path, platform::PathSeparators());
  return separator == std::string::npos ? 0 : separator;
}

}  // namespace

void ArchiveExtractor::TakeAhead() {
  if (!taken_.empty() && taken_.size() > kMostTakenAhead / 2) return;
  std::shared_ptr<FileJob> job;
  while (!alone_taken_ && next_to_take_ < items_.size() && taken_.size() < kMostTakenAhead) {
    if (!TakeOne(next_to_take_, job)) break;
    ++next_to_take_;
    if (job != nullptr && (job->size() >= kJobEntries || job->bytes() >= kJobBytes)) {
      makers_->Hand(std::move(job));
      job = nullptr;
    }
  }
  if (job != nullptr) makers_->Hand(std::move(job));
}

bool ArchiveExtractor::TakeOne(size_t index, std::shared_ptr<FileJob>& job) {
  const pak::TPAKItem& item = items_[index];
  Taken taken;
  taken.index = index;
  if (platform::IsUnsafeEntryName(item.Name)) {
    taken.outcome = {EntryEnd::kUnsafePath};
    taken_.push_back(std::move(taken));
    return true;
  }
  const std::string written = platform::WrittenPath(item.Name);
  PlaceKeys keys;
  FolderMaker::PathFolders folders;
  if (PlaceKeysOf(written, platform::PathSeparators(), keys)) {
    if (under_way_.MustWait(keys)) return false;
    taken.path = prefix_ + written;
    folders = folders_->MakePathDirs(taken.path, prefix_.size());
  } else {
    folders.link_ahead = true;  // its place is not told by its bytes: alone too
  }
  if (folders.link_ahead) {
    // Alone: once every entry before it is done, and nothing after it
    // until it is.
    if (!taken_.empty()) return false;
    taken.kind = Taken::Kind::kAlone;
    alone_taken_ = true;
    taken_.push_back(std::move(taken));
    return true;
  }
  const bool decoded = decode_ != nullptr && decode_->Decodes(index);
  if (pak::IsFolderEntry(item) || (!folders.standing && !decoded)) {
    taken.outcome =
        folders.standing ? EntryOutcome{EntryEnd::kFolder} : WriteError(folders.Failure());
    taken_.push_back(std::move(taken));
    return true;
  }
  taken.place = keys.place;
  under_way_.Add(keys.place);
  if (!folders.standing) {
    // The workers inflating ahead are told at its turn, in order.
    taken.kind = Taken::Kind::kAtTurn;
    taken.outcome = WriteError(folders.Failure());
    taken.path.clear();
  } else if (decoded || !MadeAhead(item)) {
    taken.kind = Taken::Kind::kAtTurn;
  } else {
    // A job's files are made in one folder.
    const std::string_view folder(taken.path.data(), FolderLength(taken.path));
    if (job != nullptr && job->folder() != folder) {
      makers_->Hand(std::move(job));
      job = nullptr;
    }
    if (job == nullptr) job = std::make_shared<FileJob>(std::string(folder), kJobEntries);
    taken.kind = Taken::Kind::kHanded;
    taken.job = job;
    taken.at = job->size();
    job->Add(index, std::move(taken.path), std::min(item.Size, item.PackedSize));
  }
  taken_.push_back(std::move(taken));
  return true;
}

EntryOutcome ArchiveExtractor::AtTurn(Taken& taken) {
  switch (taken.kind) {
    case Taken::Kind::kDecided:
      break;
    case Taken::Kind::kHanded: {
      std::optional<EntryOutcome> made = makers_->Take(*taken.job, taken.at);
      const std::shared_ptr<FileJob> job = std::move(taken.job);
      if (made) return std::move(*made);
      return WriteEntryFile(taken.index, nullptr, job->path(taken.at));  // left to its turn
    }
    case Taken::Kind::kAtTurn: {
      DecodeAhead* decode =
          decode_ != nullptr && decode_->Decodes(taken.index) ? decode_.get() : nullptr;
      if (!taken.path.empty()) return WriteEntryFile(taken.index, decode, taken.path);
      if (decode != nullptr) decode->Finish(taken.index);  // its folders failed
      break;
    }
    case Taken::Kind::kAlone:
      alone_taken_ = false;
      return ExtractHere(taken.index);
  }
  return std::move(taken.outcome);
}

bool ArchiveExtractor::MadeAhead(const pak::TPAKItem& item) const {
  return method_ != pak::kMethodZlib ||
         (item.Size <= kSmallInflated && item.PackedSize <= kSmallInflated);
}

std::optional<EntryOutcome> ArchiveExtractor::MakeAhead(size_t index, const std::string& path,
                                                        MakerSpace& space) const {
  OutputFile file(space.compare_buffer);
  const platform::Outcome<OutputFile::Opened> opened = file.OpenWhereNothingIs(path);
  if (opened.Is(OutputFile::Opened::kTaken)) return std::nullopt;
  if (opened.Is(OutputFile::Opened::kFailed)) {
    return WriteError(platform::WithReasonOf(platform::Ended::kFailed, opened));
  }
  const pak::TPAKItem& item = items_[index];
  const CopyResult copy = method_ == pak::kMethodZlib
                              ? CopyInflated(space.read_ahead, item, file, space.buffers)
                              : CopyStored(space.read_ahead, item, file, space.buffers.output);
  if (copy.Is(CopyEnd::kOutOfMemory)) return std::nullopt;  // the file is discarded as it goes
  return EndEntryFile(file, copy);
}

}  // namespace extract
