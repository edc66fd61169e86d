/*
 * Finds out whether a file on disk still has the bytes an old archive holds for it, compressing
 * nothing. The size is tested first; then a file of at most `most_bytes` is read whole into the
 * shared buffers, and a bigger one is compared as a stream. A file that differs comes back with
 * neither `unchanged` nor a failure set.
 */
#include "packer/compared_file.h"

#include <optional>
#include <utility>

#include "packer/entry_packer.h"
#include "platform/file_system.h"

namespace packer {

namespace {

class FileBytes : public pak::ByteSource {
 public:
  explicit FileBytes(platform::InputFile& file) : file_(file) {}
  uint64_t Size() const override { return file_.Size(); }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    return file_.ReadAt(position, out, count);
  }

 private:
  // Not owned: the opened file must outlive this adapter.
  platform::InputFile& file_;
};

}  // namespace

CompressedFile CompareFile(const std::string& path, uint64_t most_bytes, const BaseEntry& base,
                           codec::WholeInflater& inflater, CompressionBuffers& buffers) {
  CompressedFile compared;
  platform::InputFile file;
  if (std::optional<FileOutcome> left_out = OpenToPack(path, file)) {
    compared.outcome = std::move(*left_out);
    return compared;
  }
  compared.size = file.Size();
  // Another size is another file: nothing to read.
  if (!MayHold(base, file.Size())) return compared;
  if (file.Size() > most_bytes) {
    FileBytes bytes(file);
    switch (HoldsStreamed(base, bytes, file.Size())) {
      case StreamedMatch::kSame:
        compared.unchanged = true;
        break;
      case StreamedMatch::kDifferent:
        break;
      case StreamedMatch::kFileUnreadable:
        compared.outcome = FileOutcome{FileOutcomeKind::kCannotRead, kFileChanged};
        break;
    }
    return compared;
  }
  // The cast comes after the `most_bytes` test. The buffer may be longer than this file, left so
  // by an earlier one, so `size` and not the buffer's length says how much counts.
  const size_t size = static_cast<size_t>(file.Size());
  if (buffers.input.size() < size) buffers.input.resize(size);
  if (file.ReadAt(0, buffers.input.data(), size) != size) {
    compared.outcome = FileOutcome{FileOutcomeKind::kCannotRead, kFileChanged};
    return compared;
  }
  compared.unchanged =
      HoldsInMemory(base, buffers.input.data(), size, inflater, buffers.base, buffers.output);
  return compared;
}

}  // namespace packer
