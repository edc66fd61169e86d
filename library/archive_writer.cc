// Writing an archive entry by entry, with the packer's own compression, so
// that the same bytes give the same archive as `quorvane-pack` makes of
// them.
#include "pak/archive_writer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "codec/adler32.h"
#include "codec/part_deflate.h"
#include "library/hidden_state.h"
#include "library/packer_settings.h"
#include "packer/base_archive.h"
#include "packer/base_match.h"
#include "packer/compressed_file.h"
#include "packer/compression_queue.h"
#include "packer/entry_packer.h"
#include "packer/pack_transcript.h"
#include "packer/replacing_file_sink.h"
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

struct QUORVANE_HIDDEN_STATE ArchiveWriter::State {
  State(const std::string& archive_path, const PackOptions& pack_options)
      : path(archive_path),
        options(pack_options),
        method(MethodByte(pack_options.method)),
        limits(PackerLimits(1)),
        compressor(PackerOptions(pack_options).level),
        sink(file),
        writer(sink, method, packer::kArchiveTooLarge) {}

  // Throws for an archive that can take no more entries.
  void CheckOpen() const {
    if (finished) throw WriteRefused(path + ": the archive is written already");
    if (failed) throw WriteRefused(path + ": writing failed before, and the archive is given up");
  }

  // Throws WriteRefused for a name the extractor would refuse, or Windows
  // take for something else.
  void CheckName(const std::string& name) const {
    if (name.empty() || !platform::IsPortableEntryName(name)) {
      throw WriteRefused(std::string(name) + ": " + packer::kUnsafeName);
    }
  }

  // Throws for an entry not added: writing the archive failed, or it
  // would pass 4 GiB.
  [[noreturn]] void Fail(const std::string& name, const std::string& error) {
    if (error == packer::kArchiveTooLarge) throw WriteRefused(name + ": " + error);
    failed = true;
    throw FileError(path + ": " + error);
  }

  void Check(const std::string& name, const packer::FileOutcome& outcome) {
    if (outcome.Is(packer::FileOutcomeKind::kArchiveError)) Fail(name, outcome.message);
    if (outcome.Is(packer::FileOutcomeKind::kOutOfMemory)) {
      throw OutOfMemory(name + ": out of memory");
    }
  }

  void Append(const std::string& name, const void* data, size_t size) {
    const platform::Status appended = writer.AppendData(data, size);
    if (!appended.ok()) Fail(name, appended.message);
  }

  // The old archive's entry named `name`, when it holds exactly these
  // bytes.
  packer::BaseEntry Unchanged(const std::string& name, const uint8_t* data, size_t size) {
    if (!use_base) return {};
    const packer::BaseEntry entry{&base.bytes(), base.method(), base.Find(name)};
    if (entry.item == nullptr || !packer::MayHold(entry, size)) return {};
    if (!inflater) inflater = std::make_unique<codec::WholeInflater>();
    switch (packer::HoldsInMemory(entry, data, size, *inflater, compressor.buffers.base,
                                  compressor.buffers.input)
                .end) {
      case packer::BaseMatch::kSame:
        return entry;
      case packer::BaseMatch::kOutOfMemory:
        throw OutOfMemory(name + ": out of memory");
      case packer::BaseMatch::kDifferent:
      case packer::BaseMatch::kFileUnreadable:
        break;
    }
    return {};
  }

  void AddBytes(const std::string& name, const uint8_t* data, size_t size) {
    const packer::BaseEntry unchanged = Unchanged(name, data, size);
    if (unchanged.item != nullptr) {
      const packer::FileOutcome copied = packer::CopyBaseEntry(unchanged, name, writer, buffers);
      Check(name, copied);
      // kPending: the old bytes could not be read after all.
      if (!copied.Is(packer::FileOutcomeKind::kPending)) return;
    }
    const uint64_t offset = writer.position();
    if (method == pak::kMethodStore) {
      Append(name, data, size);
      packer::AddFileItem(name, offset, size, size, writer);
      return;
    }
    if (size <= limits.whole_file_bytes) {
      const packer::CompressedFile compressed = packer::CompressWholeBytes(data, size, compressor);
      if (compressed.outcome.Is(packer::FileOutcomeKind::kOutOfMemory)) {
        throw OutOfMemory(name + ": out of memory");
      }
      Check(name, packer::AppendCompressedFile(compressed, name, writer));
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
    const uint64_t offset = writer.position();
    const size_t part_bytes = static_cast<size_t>(limits.part_bytes);
    const std::array<uint8_t, 2> header = codec::ZlibHeader(compressor.level);
    Append(name, header.data(), header.size());
    uint32_t checksum = codec::kAdler32Start;
    uint64_t size = 0;
    size_t history = 0;  // the bytes at the front of `window` that went before
    bool more = true;
    while (true) {
      // One byte past the part tells whether it is the last.
      if (more) more = ReadUpTo(read, window, history + part_bytes + 1);
      const size_t part_size = std::min(part_bytes, window.size() - history);
      const bool last = !more && history + part_size == window.size();
      const packer::CompressedFile part =
          packer::CompressPartBytes(window.data(), history, part_size, last, compressor);
      if (part.outcome.Is(packer::FileOutcomeKind::kOutOfMemory)) {
        throw OutOfMemory(name + ": out of memory");
      }
      size += part_size;
      if (size > packer::kMaxEntrySize) throw WriteRefused(name + ": " + packer::kTooLarge);
      Append(name, part.stream.data(), part.stream.size());
      checksum = size == part_size ? part.checksum
                                   : codec::CombineChecksums(checksum, part.checksum, part_size);
      const size_t used = history + part_size;
      history = std::min(used, codec::kPartHistoryBytes);
      window.erase(window.begin(), window.begin() + static_cast<ptrdiff_t>(used - history));
      if (last) break;
    }
    const std::array<uint8_t, 4> trailer = codec::ZlibTrailer(checksum);
    Append(name, trailer.data(), trailer.size());
    packer::AddFileItem(name, offset, size, writer.position() - offset, writer);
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
      if (size > packer::kMaxEntrySize) throw WriteRefused(name + ": " + packer::kTooLarge);
      Append(name, piece.data(), piece.size());
      piece.clear();
    }
    packer::AddFileItem(name, offset, size, size, writer);
  }

  const std::string path;
  const PackOptions options;
  const uint8_t method;
  const packer::CompressionLimits limits;
  packer::CompressorState compressor;
  packer::PackBuffers buffers;
  std::unique_ptr<codec::WholeInflater> inflater;  // for the old archive's entries
  packer::BaseArchive base;
  bool use_base = false;
  platform::ReplacingFile file;
  packer::ReplacingFileSink sink;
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
  if (size == 0) throw WriteRefused(entry_name + ": " + packer::kEmptyFile);
  if (size > packer::kMaxEntrySize) throw WriteRefused(entry_name + ": " + packer::kTooLarge);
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
    if (first.empty()) throw WriteRefused(entry_name + ": " + packer::kEmptyFile);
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
  platform::Status done = state_->writer.Finish();
  if (done.ok()) done = state_->file.Commit();
  if (!done.ok()) {
    state_->failed = true;
    if (done.message == packer::kArchiveTooLarge) {
      throw WriteRefused(state_->path + ": " + done.message);
    }
    throw FileError(state_->path + ": " + done.message);
  }
  state_->finished = true;
}

}  // namespace quorvane
