/*
 * Tells whether a file on disk still equals an old archive's entry, without compressing it.
 * CompareFile opens the file, drops out early if the sizes rule a match out, compares in memory or
 * in pieces, and translates the match into a file outcome.
 */
#include "core/compared_file.h"

#include <utility>

#include "core/entry_packer.h"
#include "platform/file_system.h"

namespace core {

namespace {

// Lets the streamed comparison read an open InputFile as a ByteSource. It only borrows the file,
// which must outlive it.
class FileBytes : public pak::ByteSource {
 public:
  explicit FileBytes(platform::InputFile& file) : file_(file) {}
  uint64_t Size() const override { return file_.Size(); }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    return file_.ReadAt(position, out, count);
  }

 private:
  platform::InputFile& file_;
};

}  // namespace

CompressedFile CompareFile(const std::string& path, uint64_t most_bytes, const BaseEntry& base,
                           codec::WholeInflater& inflater, CompressionBuffers& buffers) {
  platform::InputFile file;
  FileOutcome opened = OpenToPack(path, file);
  if (!opened.Is(FileOutcomeKind::kPending)) return NotCompressed(std::move(opened));
  CompressedFile compared;
  compared.size = file.Size();
  // Another size is another file: nothing to read.
  if (!MayHold(base, file.Size())) return compared;
  BaseMatch match = BaseMatch::kDifferent;
  // A file of exactly `most_bytes` is still held whole; one byte more and it is streamed.
  if (file.Size() > most_bytes) {
    FileBytes bytes(file);
    match = HoldsStreamed(base, bytes, file.Size()).end;
  } else {
    const size_t size = static_cast<size_t>(file.Size());
    // The buffer only grows, so it may be longer than this file; `size` is what bounds the read
    // and the comparison.
    if (buffers.input.size() < size) buffers.input.resize(size);
    match = file.ReadAt(0, buffers.input.data(), size) != size
                ? BaseMatch::kFileUnreadable
                : HoldsInMemory(base, buffers.input.data(), size, inflater, buffers.base,
                                buffers.output)
                      .end;
  }
  switch (match) {
    case BaseMatch::kSame:
      compared.outcome = FileOutcome{FileOutcomeKind::kUnchanged};
      break;
    case BaseMatch::kDifferent:
      // Leaves the outcome as CompressedFile starts out, the same result as the early return on
      // size.
      break;
    case BaseMatch::kFileUnreadable:
      compared.outcome = FileOutcome{FileOutcomeKind::kChangedWhileRead};
      break;
    case BaseMatch::kOutOfMemory:
      compared.outcome = FileOutcome{FileOutcomeKind::kOutOfMemory};
      break;
  }
  return compared;
}

}  // namespace core
