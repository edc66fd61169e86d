#include "extract/entry_extractor.h"

#include <algorithm>

#include "extract/entry_data.h"
#include "extract/entry_path.h"
#include "extract/entry_sink.h"
#include "extract/inflate_entry.h"
#include "platform/replacing_file.h"

namespace extract {

namespace {

constexpr size_t kInputChunk = 64 * 1024;
constexpr size_t kOutputChunk = 256 * 1024;

class FileSink : public EntrySink {
 public:
  explicit FileSink(platform::ReplacingFile& file) : file_(file) {}
  bool Write(const uint8_t* data, size_t count) override {
    return file_.Write(data, count, error_);
  }
  const std::string& error() const { return error_; }

 private:
  platform::ReplacingFile& file_;
  std::string error_;
};

struct CopyResult {
  uint64_t written = 0;
  bool complete = false;  // every byte wanted was written
  bool sink_failed = false;
  bool out_of_memory = false;
  const void* fault_address = nullptr;
};

CopyResult CopyStored(pak::ByteSource& archive, const pak::TPAKItem& item, EntrySink& sink,
                      std::vector<uint8_t>& buffer) {
  // Only the first Size bytes are the file's; a PackedSize smaller than
  // Size leaves the rest unknown, and nothing is made up for it.
  const uint64_t wanted = std::min(item.Size, item.PackedSize);
  EntryData data(archive, item.Offset, wanted);
  CopyResult result;
  while (const size_t n = data.Next(buffer.data(), buffer.size())) {
    if (!sink.Write(buffer.data(), n)) {
      result.sink_failed = true;
      return result;
    }
    result.written += n;
  }
  result.complete = result.written == item.Size;
  return result;
}

CopyResult CopyInflated(pak::ByteSource& archive, const pak::TPAKItem& item, EntrySink& sink,
                        ExtractBuffers& buffers) {
  EntryData data(archive, item.Offset, item.PackedSize);
  const InflateOutcome inflated =
      InflateEntry(data, item.Size, sink, buffers.input, buffers.output);
  CopyResult result;
  result.written = inflated.produced;
  result.complete = inflated.stream_end && inflated.produced == item.Size;
  result.sink_failed = inflated.sink_failed;
  result.out_of_memory = inflated.out_of_memory;
  result.fault_address = inflated.fault_address;
  return result;
}

EntryOutcome WriteError(std::string reason) {
  EntryOutcome outcome;
  outcome.kind = EntryOutcomeKind::kWriteError;
  outcome.reason = std::move(reason);
  return outcome;
}

}  // namespace

ExtractBuffers::ExtractBuffers() : input(kInputChunk), output(kOutputChunk) {}

EntryOutcome ExtractEntry(pak::ByteSource& archive, uint8_t method, const pak::TPAKItem& item,
                          const std::string& prefix, ExtractBuffers& buffers) {
  EntryOutcome outcome;
  if (IsUnsafeEntryName(item.Name)) {
    outcome.kind = EntryOutcomeKind::kUnsafePath;
    return outcome;
  }
  const std::string path = prefix + item.Name;
  MakePathDirs(path);
  if (pak::IsFolderEntry(item)) {
    outcome.kind = EntryOutcomeKind::kFolder;
    return outcome;
  }

  // The entry is written beside its final path and renamed over it once
  // written, so an old file there is never lost to a failed write, and a
  // link or pipe in its place is replaced rather than written through.
  platform::ReplacingFile file;
  std::string error;
  if (!file.Create(path, error)) return WriteError(error);
  FileSink sink(file);
  const CopyResult copy = method == pak::kMethodZlib
                              ? CopyInflated(archive, item, sink, buffers)
                              : CopyStored(archive, item, sink, buffers.output);
  if (copy.out_of_memory) {
    file.Discard();
    outcome.kind = EntryOutcomeKind::kFatal;
    outcome.fault = {platform::FaultKind::kOutOfMemory, copy.fault_address};
    return outcome;
  }
  if (copy.sink_failed) {
    file.Discard();
    return WriteError(sink.error());
  }
  // A damaged entry is committed too: its file holds what could be had.
  if (!file.Commit(error)) return WriteError(error);
  outcome.kind = copy.complete ? EntryOutcomeKind::kDone : EntryOutcomeKind::kDamaged;
  outcome.written = copy.written;
  return outcome;
}

}  // namespace extract
