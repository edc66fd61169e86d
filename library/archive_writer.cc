// Writing an archive entry by entry, with the packer's own compression, so
// that the same bytes give the same archive as `quorvane-pack` makes of
// them.
#include "pak/archive_writer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "codec/part_deflate.h"
#include "console/pack_words.h"
#include "core/base_archive.h"
#include "core/base_match.h"
#include "core/compressed_file.h"
#include "core/compression_queue.h"
#include "core/entry_packer.h"
#include "core/replacing_file_sink.h"
#include "library/packer_settings.h"
#include "platform/entry_names.h"
#include "platform/replacing_file.h"
#include "quorvane/pack.h"

namespace quorvane {

namespace {

// A stream is read in pieces of this size.
constexpr size_t kStreamPiece = 256 * 1024;

// Reads from `read` onto the end of `bytes` until it holds `wanted` bytes
// or `read` gives 0; false when it did.
bool ReadUpTo(const std::function<size_t(void*, size_t)>& read, std::vector<uint8_t>& bytes,
              size_t wanted) {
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

}  // namespace

struct ArchiveWriter::State {
  State(const std::string& archive_path, const PackOptions& pack_options)
      : path(archive_path),
        options(pack_options),
        method(MethodByte(pack_options.method)),
        limits(PackerLimits(1)),
        compressor(PackerOptions(pack_options).level),
        sink(file),
        writer(sink, method) {}

  // Throws for an archive that can take no more entries.
  void CheckOpen() const {
    if (finished) throw WriteRefused(path + ": the archive is written already");
    if (failed) throw WriteRefused(path + ": writing failed before, and the archive is given up");
  }

  // Throws WriteRefused for a name the extractor would refuse, or Windows
  // take for something else.
  void CheckName(const std::string& name) const {
    if (name.empty() || !platform::IsPortableEntryName(name)) {
      throw WriteRefused(std::string(name) + ": " + console::kUnsafeName);
    }
  }

  // Throws for an entry not added: writing the archive failed, or it
  // would pass 4 GiB.
  [[noreturn]] void Fail(const std::string& name, const pak::WriteOutcome& written) {
    if (written.Is(pak::WriteEnd::kTooLarge)) {
      throw WriteRefused(name + ": " + console::kArchiveTooLarge);
    }
    failed = true;
    throw FileError(path + ": " + written.message);
  }

  void Check(const std::string& name, const core::FileOutcome& outcome) {
    switch (outcome.end) {
      case core::FileOutcomeKind::kArchiveError:
        Fail(name, {pak::WriteEnd::kFailed, outcome.message});
      case core::FileOutcomeKind::kArchiveTooLarge:
        Fail(name, {pak::WriteEnd::kTooLarge});
      case core::FileOutcomeKind::kTooLarge:
        throw WriteRefused(name + ": " + console::kTooLarge);
      case core::FileOutcomeKind::kOutOfMemory:
        throw OutOfMemory(name + ": " + console::kOutOfMemory);
      case core::FileOutcomeKind::kPacked:
      case core::FileOutcomeKind::kUnchanged:
      case core::FileOutcomeKind::kPending:
      // Never from bytes in memory:
      case core::FileOutcomeKind::kEmpty:
      case core::FileOutcomeKind::kNotAFile:
      case core::FileOutcomeKind::kCannotRead:
      case core::FileOutcomeKind::kChangedWhileRead:
      case core::FileOutcomeKind::kNeedsPieces:
        break;
    }
  }

  void Append(const std::string& name, const void* data, size_t size) {
    const pak::WriteOutcome appended = writer.AppendData(data, size);
    if (!appended.ok()) Fail(name, appended);
  }

  // The old archive's entry named `name`, when it holds exactly these
  // bytes.
  core::BaseEntry Unchanged(const std::string& name, const uint8_t* data, size_t size) {
    if (!use_base) return {};
    const core::BaseEntry entry{&base.bytes(), base.method(), base.Find(name)};
    if (entry.item == nullptr || !core::MayHold(entry, size)) return {};
    if (!inflater) inflater = std::make_unique<codec::WholeInflater>();
    switch (core::HoldsInMemory(entry, data, size, *inflater, compressor.buffers.base,
                                compressor.buffers.input)
                .end) {
      case core::BaseMatch::kSame:
        return entry;
      case core::BaseMatch::kOutOfMemory:
        throw OutOfMemory(name + ": out of memory");
      case core::BaseMatch::kDifferent:
      case core::BaseMatch::kFileUnreadable:
        break;
    }
    return {};
  }

  void AddBytes(const std::string& name, const uint8_t* data, size_t size) {
    const core::BaseEntry unchanged = Unchanged(name, data, size);
    if (unchanged.item != nullptr) {
      const core::FileOutcome copied = core::CopyBaseEntry(unchanged, name, writer, buffers);
      Check(name, copied);
      // kPending: the old bytes could not be read after all.
      if (!copied.Is(core::FileOutcomeKind::kPending)) return;
    }
    const uint64_t offset = writer.position();
    if (method == pak::kMethodStore) {
      Append(name, data, size);
      core::AddFileItem(name, offset, size, size, writer);
      return;
    }
    if (size <= limits.whole_file_bytes) {
      const core::CompressedFile compressed = core::CompressWholeBytes(data, size, compressor);
      if (compressed.outcome.Is(core::FileOutcomeKind::kOutOfMemory)) {
        throw OutOfMemory(name + ": out of memory");
      }
      Check(name, core::AppendCompressedFile(compressed, name, writer));
      return;
    }
    size_t position = 0;
    AddInParts(name, [&](void* out, size_t capacity) {
      const size_t count = std::min(capacity, size - position);
      std::copy(data + position, data + position + count, static_cast<uint8_t*>(out));
      position += count;
      return count;
    });
  }

  // A zlib entry of more than the most held whole, compressed in the
  // packer's parts as they come. `window` holds what was read already.
  void AddInParts(const std::string& name, const std::function<size_t(void*, size_t)>& read,
                  std::vector<uint8_t> window = {}) {
    const size_t part_bytes = static_cast<size_t>(limits.part_bytes);
    size_t history = 0;  // the bytes at the front of `window` that went before
    bool more = true;
    const auto next_part = [&] {
      // One byte past the part tells whether it is the last.
      if (more) more = ReadUpTo(read, window, history + part_bytes + 1);
      const size_t part_size = std::min(part_bytes, window.size() - history);
      const bool last = !more && history + part_size == window.size();
      core::CompressedFile part =
          core::CompressPartBytes(window.data(), history, part_size, last, compressor);
      if (part.outcome.Is(core::FileOutcomeKind::kOutOfMemory)) {
        throw OutOfMemory(name + ": " + console::kOutOfMemory);
      }
      const size_t used = history + part_size;
      history = std::min(used, codec::kPartHistoryBytes);
      window.erase(window.begin(), window.begin() + static_cast<ptrdiff_t>(used - history));
      return part;
    };
    Check(name, core::AppendFileInParts(name, compressor.level, next_part, writer));
  }

  // A stored entry read piece by piece.
  void AddStored(const std::string& name, const std::function<size_t(void*, size_t)>& read,
                 const std::vector<uint8_t>& first) {
    const uint64_t offset = writer.position();
    Append(name, first.data(), first.size());
    uint64_t size = first.size();
    std::vector<uint8_t> piece;
    for (bool more = true; more;) {
      more = ReadUpTo(read, piece, kStreamPiece);
      size += piece.size();
      if (size > core::kMaxEntrySize) throw WriteRefused(name + ": " + console::kTooLarge);
      Append(name, piece.data(), piece.size());
      piece.clear();
    }
    core::AddFileItem(name, offset, size, size, writer);
  }

  const std::string path;
  const PackOptions options;
  const uint8_t method;
  const core::CompressionLimits limits;
  core::CompressorState compressor;
  core::PackBuffers buffers;
  std::unique_ptr<codec::WholeInflater> inflater;  // for the old archive's entries
  core::BaseArchive base;
  bool use_base = false;
  platform::ReplacingFile file;
  core::ReplacingFileSink sink;
  pak::ArchiveWriter writer;
  bool finished = false;
  bool failed = false;
};

ArchiveWriter::ArchiveWriter(const std::string& path, const PackOptions& options)
    : state_(std::make_unique<State>(path, options)) {
  if (!options.base.empty()) {
    OldArchiveOpening opening;
    opening.Heard(state_->base.Open(options.base));
    opening.ThrowIfRefused(options.base);
    // Entries of another method are packed afresh.
    state_->use_base = state_->base.method() == state_->method;
  }
  platform::Status begun = state_->file.Create(path);
  if (begun.ok()) begun = state_->writer.Begin();
  if (!begun.ok()) throw FileError(path + ": " + begun.message);
}

ArchiveWriter::ArchiveWriter(ArchiveWriter&&) noexcept = default;
ArchiveWriter& ArchiveWriter::operator=(ArchiveWriter&&) noexcept = default;
ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::Add(std::string_view name, const void* data, size_t size) {
  state_->CheckOpen();
  const std::string entry_name(name);
  state_->CheckName(entry_name);
  if (size == 0) throw WriteRefused(entry_name + ": " + console::kEmptyFile);
  if (size > core::kMaxEntrySize) throw WriteRefused(entry_name + ": " + console::kTooLarge);
  state_->AddBytes(entry_name, static_cast<const uint8_t*>(data), size);
}

void ArchiveWriter::AddStream(std::string_view name,
                              const std::function<size_t(void* out, size_t capacity)>& read) {
  state_->CheckOpen();
  const std::string entry_name(name);
  state_->CheckName(entry_name);
  // What fits in the most held whole is packed as Add packs it; a longer
  // stream goes on in parts, as the packer packs a big file.
  std::vector<uint8_t> first;
  const size_t whole = static_cast<size_t>(state_->limits.whole_file_bytes);
  const bool longer = ReadUpTo(read, first, whole + 1);
  if (!longer) {
    if (first.empty()) throw WriteRefused(entry_name + ": " + console::kEmptyFile);
    state_->AddBytes(entry_name, first.data(), first.size());
  } else if (state_->method == pak::kMethodStore) {
    state_->AddStored(entry_name, read, first);
  } else {
    state_->AddInParts(entry_name, read, std::move(first));
  }
}

void ArchiveWriter::AddFolder(std::string_view name) {
  state_->CheckOpen();
  std::string entry_name(name);
  if (!entry_name.empty() && entry_name.back() != '/') entry_name += '/';
  // A folder needs a name of its own: "/" would be none.
  state_->CheckName(entry_name == "/" ? "" : entry_name);
  state_->writer.AddItem(pak::MakeItem(entry_name, 0, 0, 0));
}

void ArchiveWriter::Finish() {
  state_->CheckOpen();
  // The new archive may take the old one's place: nothing holds it open.
  state_->base.Close();
  pak::WriteOutcome done = state_->writer.Finish();
  if (done.ok()) {
    platform::Status committed = state_->file.Commit();
    if (!committed.ok()) done = {pak::WriteEnd::kFailed, std::move(committed.message)};
  }
  if (!done.ok()) {
    state_->failed = true;
    if (done.Is(pak::WriteEnd::kTooLarge)) {
      throw WriteRefused(state_->path + ": " + console::kArchiveTooLarge);
    }
    throw FileError(state_->path + ": " + done.message);
  }
  state_->finished = true;
}

}  // namespace quorvane
