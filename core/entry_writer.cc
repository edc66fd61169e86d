#include "core/entry_writer.h"

#include <algorithm>
#include <utility>

#include "codec/part_deflate.h"
#include "core/base_match.h"

namespace core {

namespace {

// A stream is read in pieces of this size.
constexpr size_t kStreamPiece = 256 * 1024;

// Reads from `read` onto the end of `bytes` until it holds `wanted` bytes
// or `read` gives 0; false when it did.
bool ReadUpTo(const ReadBytes& read, std::vector<uint8_t>& bytes, size_t wanted) {
  while (bytes.size() < wanted) {
    const size_t had = bytes.size();
    const size_t piece = std::min(kStreamPiece, wanted - had);
    bytes.resize(had + piece);
    const size_t got = std::min(read(bytes.data() + had, piece), piece);
    bytes.resize(had + got);
    if (got == 0) return false;
  }
  return true;
}

EntryOutcome Ended(EntryEnd end, std::string reason = {}) { return {end, std::move(reason)}; }

EntryOutcome AppendFailure(pak::WriteOutcome written) {
  if (written.Is(pak::WriteEnd::kTooLarge)) return Ended(EntryEnd::kArchiveTooLarge);
  return platform::WithReasonOf(EntryEnd::kWriteFailed, std::move(written));
}

CompressionLimits OneThread() {
  CompressionLimits limits;
  limits.worker_threads = 1;
  return limits;
}

}  // namespace

EntryWriter::EntryWriter(uint8_t method, int level)
    : method_(method),
      limits_(OneThread()),
      compressor_(level),
      sink_(file_),
      writer_(sink_, method) {}

platform::Outcome<BaseArchive::Status> EntryWriter::UseBase(const std::string& path) {
  platform::Outcome<BaseArchive::Status> opened = base_.Open(path);
  // Entries of another method are packed afresh.
  use_base_ = opened.Is(BaseArchive::Status::kOpened) && base_.method() == method_;
  return opened;
}

platform::Status EntryWriter::Begin(const std::string& path) {
  platform::Status begun = file_.Create(path);
  if (begun.ok()) begun = writer_.Begin();
  return begun;
}

EntryOutcome EntryWriter::Add(const std::string& name, const uint8_t* data, size_t size) {
  if (size == 0) return Ended(EntryEnd::kEmpty);
  if (size > kMaxEntrySize) return Ended(EntryEnd::kTooLarge);
  return AddBytes(name, data, size);
}

EntryOutcome EntryWriter::AddStream(const std::string& name, const ReadBytes& read) {
  // What fits in the most held whole is packed as Add packs it; a longer
  // stream goes on in parts, as the packer packs a big file.
  std::vector<uint8_t> first;
  const size_t whole = static_cast<size_t>(limits_.whole_file_bytes);
  if (!ReadUpTo(read, first, whole + 1)) return Add(name, first.data(), first.size());
  if (method_ == pak::kMethodStore) return AddStored(name, read, first);
  return AddInParts(name, read, std::move(first));
}

EntryOutcome EntryWriter::AddFolder(const std::string& name) {
  writer_.AddItem(pak::MakeItem(name, 0, 0, 0));
  return Ended(EntryEnd::kFolder);
}

pak::WriteOutcome EntryWriter::Finish() {
  // The new archive may take the old one's place: nothing holds it open.
  base_.Close();
  pak::WriteOutcome done = writer_.Finish();
  if (!done.ok()) return done;
  platform::Status committed = file_.Commit();
  if (!committed.ok()) return platform::WithReasonOf(pak::WriteEnd::kFailed, std::move(committed));
  return done;
}

EntryOutcome EntryWriter::FindUnchanged(const std::string& name, const uint8_t* data, size_t size,
                                        BaseEntry& unchanged) {
  if (!use_base_) return Ended(EntryEnd::kPacked);
  const BaseEntry entry{&base_.bytes(), base_.method(), base_.Find(name)};
  if (entry.item == nullptr || !MayHold(entry, size)) return Ended(EntryEnd::kPacked);
  if (!inflater_) inflater_ = std::make_unique<codec::WholeInflater>();
  switch (HoldsInMemory(entry, data, size, *inflater_, compressor_.buffers.base,
                        compressor_.buffers.input)
              .end) {
    case BaseMatch::kSame:
      unchanged = entry;
      break;
    case BaseMatch::kOutOfMemory:
      return Ended(EntryEnd::kOutOfMemory);
    case BaseMatch::kDifferent:
    case BaseMatch::kFileUnreadable:
      break;
  }
  return Ended(EntryEnd::kPacked);
}

EntryOutcome EntryWriter::AddBytes(const std::string& name, const uint8_t* data, size_t size) {
  BaseEntry unchanged;
  const EntryOutcome found = FindUnchanged(name, data, size, unchanged);
  if (!found.Is(EntryEnd::kPacked)) return found;
  if (unchanged.item != nullptr) {
    const FileOutcome copied = CopyBaseEntry(unchanged, name, writer_, buffers_);
    // kPending: the old bytes could not be read after all.
    if (!copied.Is(FileOutcomeKind::kPending)) return EntryOutcomeOf(copied);
  }
  const uint64_t offset = writer_.position();
  if (method_ == pak::kMethodStore) {
    pak::WriteOutcome appended = writer_.AppendData(data, size);
    if (!appended.ok()) return AppendFailure(std::move(appended));
    AddFileItem(name, offset, size, size, writer_);
    return Ended(EntryEnd::kPacked);
  }
  if (size <= limits_.whole_file_bytes) {
    const CompressedFile compressed = CompressWholeBytes(data, size, compressor_);
    if (compressed.outcome.Is(FileOutcomeKind::kOutOfMemory)) return Ended(EntryEnd::kOutOfMemory);
    return EntryOutcomeOf(AppendCompressedFile(compressed, name, writer_));
  }
  size_t position = 0;
  return AddInParts(name,
                    [&](void* out, size_t capacity) {
                      const size_t count = std::min(capacity, size - position);
                      std::copy(data + position, data + position + count,
                                static_cast<uint8_t*>(out));
                      position += count;
                      return count;
                    },
                    {});
}

// A zlib entry of more than the most held whole, compressed in the
// packer's parts as they come. `window` holds what was read already.
EntryOutcome EntryWriter::AddInParts(const std::string& name, const ReadBytes& read,
                                     std::vector<uint8_t> window) {
  const size_t part_bytes = static_cast<size_t>(limits_.part_bytes);
  size_t history = 0;  // the bytes at the front of `window` that went before
  bool more = true;
  bool out_of_memory = false;
  const auto next_part = [&] {
    CompressedFile part;
    // Once memory ran short, nothing more is read: the entry ends there.
    if (out_of_memory) {
      part.outcome.end = FileOutcomeKind::kOutOfMemory;
      part.last = true;
      return part;
    }
    // One byte past the part tells whether it is the last.
    if (more) more = ReadUpTo(read, window, history + part_bytes + 1);
    const size_t part_size = std::min(part_bytes, window.size() - history);
    const bool last = !more && history + part_size == window.size();
    part = CompressPartBytes(window.data(), history, part_size, last, compressor_);
    if (part.outcome.Is(FileOutcomeKind::kOutOfMemory)) {
      out_of_memory = true;
      part.last = true;
      return part;
    }
    const size_t used = history + part_size;
    history = std::min(used, codec::kPartHistoryBytes);
    window.erase(window.begin(), window.begin() + static_cast<ptrdiff_t>(used - history));
    return part;
  };
  const FileOutcome appended = AppendFileInParts(name, compressor_.level, next_part, writer_);
  if (out_of_memory) return Ended(EntryEnd::kOutOfMemory);
  return EntryOutcomeOf(appended);
}

// A stored entry read piece by piece.
EntryOutcome EntryWriter::AddStored(const std::string& name, const ReadBytes& read,
                                    const std::vector<uint8_t>& first) {
  const uint64_t offset = writer_.position();
  pak::WriteOutcome appended = writer_.AppendData(first.data(), first.size());
  if (!appended.ok()) return AppendFailure(std::move(appended));
  uint64_t size = first.size();
  std::vector<uint8_t> piece;
  for (bool more = true; more;) {
    more = ReadUpTo(read, piece, kStreamPiece);
    size += piece.size();
    if (size > kMaxEntrySize) return Ended(EntryEnd::kTooLarge);
    appended = writer_.AppendData(piece.data(), piece.size());
    if (!appended.ok()) return AppendFailure(std::move(appended));
    piece.clear();
  }
  AddFileItem(name, offset, size, size, writer_);
  return Ended(EntryEnd::kPacked);
}

}  // namespace core
