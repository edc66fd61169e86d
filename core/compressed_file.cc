/*
 * Turns a file, or one part of it, into a finished stream in memory, and later writes such streams
 * to the archive with their directory record. The compressing functions touch only the
 * `CompressorState` handed to them, so threads with a state each share nothing here; the two
 * append functions use the one `ArchiveWriter` and belong to the thread that writes the archive. A
 * failure travels as the result's outcome: the append functions either pass it on or turn it into
 * kPending, which tells the caller to get the file's data another way. A directory record is added
 * only after the last byte of its data is written, so a file that fails midway has none.
 */
#include "core/compressed_file.h"

#include <algorithm>
#include <array>

#include "codec/adler32.h"
#include "codec/stored_blocks.h"
#include "platform/file_system.h"

namespace core {

namespace {

FileOutcome Outcome(FileOutcomeKind kind, std::string reason = {}) {
  return FileOutcome{kind, std::move(reason)};
}

// At least `size` bytes; a buffer never shrinks here, so that it is not
// filled again each time.
uint8_t* Room(std::vector<uint8_t>& buffer, size_t size) {
  // Growing may move the buffer, so a pointer from an earlier call on the same buffer is no longer
  // valid after this.
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

// What `slot` holds, made with `arguments` if it holds nothing yet.
template <typename T, typename... Arguments>
T& MadeOnce(std::unique_ptr<T>& slot, Arguments... arguments) {
  // The arguments count only on the first call: a deflater keeps the level it was made with, even
  // if `state.level` were changed later.
  if (!slot) slot = std::make_unique<T>(arguments...);
  return *slot;
}

void LetGoIfOver(std::vector<uint8_t>& buffer, size_t keep_bytes) {
  if (buffer.capacity() > keep_bytes) buffer = {};
}

// The bytes appended, or why the archive could not take them.
template <typename Bytes>
FileOutcome Append(const Bytes& bytes, pak::ArchiveWriter& writer) {
  pak::WriteOutcome appended = writer.AppendData(bytes.data(), bytes.size());
  if (!appended.ok()) return WriteFailure(std::move(appended));
  return Outcome(FileOutcomeKind::kPacked);
}

// Not compressed ahead: packed in pieces instead.
bool LeftToPieces(const CompressedFile& file) {
  return file.outcome.Is(FileOutcomeKind::kNeedsPieces) ||
         file.outcome.Is(FileOutcomeKind::kOutOfMemory);
}

// Files smaller than this are compressed whatever they hold: the test would
// cost about as much as compressing them.
constexpr size_t kStoreTestFrom = 64 * 1024;

// Whether data deflate cannot shrink is kept in stored blocks, a stream's
// header written as for the state's level.
bool Stored(const uint8_t* data, size_t size, CompressorState& state) {
  // The order matters: the test object is made only for data that gets this far. At level 6, 65536
  // bytes are tested and 65535 are not; at level 0 the deflater is left to do the storing.
  return state.level != 0 && size >= kStoreTestFrom &&
         MadeOnce(state.incompressible).LooksIncompressible(data, size);
}

}  // namespace

void CompressionBuffers::Trim(size_t keep_bytes) {
  LetGoIfOver(input, keep_bytes);
  LetGoIfOver(output, keep_bytes);
  LetGoIfOver(base, keep_bytes);
}

CompressedFile CompressWholeFile(const std::string& path, uint64_t most_bytes,
                                 const BaseEntry& base, CompressorState& state) {
  codec::WholeDeflater& deflater = MadeOnce(state.whole, state.level);
  CompressionBuffers& buffers = state.buffers;
  platform::InputFile file;
  FileOutcome opened = OpenToPack(path, file);
  if (!opened.Is(FileOutcomeKind::kPending)) return NotCompressed(std::move(opened));
  CompressedFile compressed;
  compressed.size = file.Size();
  // Checked before the buffer is sized, so that a big file never makes it grow past `most_bytes`.
  if (file.Size() > most_bytes) {
    compressed.outcome = Outcome(FileOutcomeKind::kNeedsPieces);
    return compressed;
  }
  if (!deflater.ready()) {
    compressed.outcome = Outcome(FileOutcomeKind::kOutOfMemory);
    return compressed;
  }
  const size_t size = static_cast<size_t>(file.Size());
  uint8_t* input = Room(buffers.input, size);
  if (file.ReadAt(0, input, size) != size) {
    compressed.outcome = Outcome(FileOutcomeKind::kChangedWhileRead);
    return compressed;
  }
  if (base.item != nullptr) {
    // The comparison may use `buffers.output` because nothing is compressed into it yet; `input`
    // is kept out of it, as its bytes are still needed if the entry differs.
    switch (HoldsInMemory(base, input, size, MadeOnce(state.inflater), buffers.base, buffers.output)
                .end) {
      case BaseMatch::kSame:
        // Copied from the old archive when its turn comes, rather than held
        // here meanwhile.
        compressed.outcome = Outcome(FileOutcomeKind::kUnchanged);
        return compressed;
      case BaseMatch::kOutOfMemory:
        compressed.outcome = Outcome(FileOutcomeKind::kOutOfMemory);
        return compressed;
      case BaseMatch::kDifferent:
      // The file's bytes are already in `input`, so this is no reason to leave the file out: it is
      // compressed as if the entry differed.
      case BaseMatch::kFileUnreadable:
        break;
    }
  }
  return CompressWholeBytes(input, size, state);
}

// `data` must not lie in `state.buffers.output`, which is written here. Success leaves the outcome
// at its default, which AppendCompressedFile has to read as kPacked.
CompressedFile CompressWholeBytes(const uint8_t* data, size_t size, CompressorState& state) {
  codec::WholeDeflater& deflater = MadeOnce(state.whole, state.level);
  CompressedFile compressed;
  compressed.size = size;
  if (Stored(data, size, state)) {
    codec::StoredZlibStream(data, size, state.level, compressed.stream);
    return compressed;
  }
  const size_t room = deflater.Bound(size);
  uint8_t* output = Room(state.buffers.output, room);
  const size_t produced = deflater.ready() ? deflater.Deflate(data, size, output, room) : 0;
  // Within the library's own bound, only memory can run short.
  if (produced == 0) {
    compressed.outcome = Outcome(FileOutcomeKind::kOutOfMemory);
    return compressed;
  }
  // Copied at its exact length, so that a waiting result holds only its stream and the worst-case
  // room stays with the thread for the next file.
  compressed.stream.assign(output, output + produced);
  return compressed;
}

CompressedFile CompressPart(const std::string& path, uint64_t file_size, uint64_t offset,
                            size_t size, CompressorState& state) {
  codec::PartDeflater& deflater = MadeOnce(state.part, state.level);
  CompressionBuffers& buffers = state.buffers;
  platform::InputFile file;
  FileOutcome opened = OpenToPack(path, file);
  const bool left_out = !opened.Is(FileOutcomeKind::kPending);
  const bool as_listed = !left_out && file.Size() == file_size;
  // Only the part at offset 0 reports why the file cannot be opened. Later parts come when earlier
  // ones may already be written, so for them a failed opening and a changed size both end as
  // kChangedWhileRead.
  if (offset == 0 && left_out) return NotCompressed(std::move(opened));
  CompressedFile part;
  if (offset == 0 && !as_listed) {
    // Packed in pieces at the size it has now.
    part.outcome = Outcome(FileOutcomeKind::kNeedsPieces);
    return part;
  }
  if (!as_listed) {
    part.outcome = Outcome(FileOutcomeKind::kChangedWhileRead);
    return part;
  }
  if (!deflater.ready()) {
    part.outcome = Outcome(FileOutcomeKind::kOutOfMemory);
    return part;
  }
  // The minimum is taken in 64 bits, before the cast. The first part has no history, and a part at
  // offset 10 has at most 10 bytes of it.
  const size_t history = static_cast<size_t>(std::min<uint64_t>(offset, codec::kPartHistoryBytes));
  uint8_t* input = Room(buffers.input, history + size);
  if (file.ReadAt(offset - history, input, history + size) != history + size) {
    part.outcome = Outcome(FileOutcomeKind::kChangedWhileRead);
    return part;
  }
  // With a file of 2500 bytes and parts of 1000, the part at 2000 has 500 bytes and is the last,
  // as 2000 + 500 = 2500.
  return CompressPartBytes(input, history, size, offset + size == file_size, state);
}

CompressedFile CompressPartBytes(const uint8_t* data, size_t history, size_t size, bool last,
                                 CompressorState& state) {
  codec::PartDeflater& deflater = MadeOnce(state.part, state.level);
  CompressedFile part;
  const uint8_t* input = data + history;
  if (Stored(input, size, state)) {
    codec::AppendStoredBlocks(input, size, last, part.stream);
  } else {
    size_t produced = 0;
    if (!deflater.ready() ||
        !deflater.Deflate(data, history, input, size, last, state.buffers.output, produced)) {
      part.outcome = Outcome(FileOutcomeKind::kOutOfMemory);
      return part;
    }
    part.stream.assign(state.buffers.output.data(), state.buffers.output.data() + produced);
  }
  part.size = size;
  // Without the history, which the part before has already counted; otherwise the combined
  // checksum would cover those bytes twice.
  part.checksum = codec::Adler32Of(input, size);
  part.last = last;
  return part;
}

size_t PartCount(uint64_t file_size, uint64_t part_bytes) {
  // Rounds up: 2500 bytes in parts of 1000 give 3499 / 1000 = 3, and 2000 give 2999 / 1000 = 2. An
  // empty file has no parts, and `part_bytes` must not be 0.
  return static_cast<size_t>((file_size + part_bytes - 1) / part_bytes);
}

FileOutcome AppendCompressedFile(const CompressedFile& file, const std::string& name,
                                 pak::ArchiveWriter& writer) {
  if (LeftToPieces(file) || file.outcome.Is(FileOutcomeKind::kUnchanged)) {
    return Outcome(FileOutcomeKind::kPending);
  }
  if (!file.outcome.Is(FileOutcomeKind::kPacked)) return file.outcome;
  // Taken before appending, since writing moves the position on.
  const uint64_t offset = writer.position();
  FileOutcome appended = Append(file.stream, writer);
  if (!appended.Is(FileOutcomeKind::kPacked)) return appended;
  AddFileItem(name, offset, file.size, file.stream.size(), writer);
  return file.outcome;
}

FileOutcome AppendFileInParts(const std::string& name, int level,
                              const std::function<CompressedFile()>& next_part,
                              pak::ArchiveWriter& writer) {
  const CompressedFile first = next_part();
  if (!first.outcome.Is(FileOutcomeKind::kPacked)) {
    // The remaining parts are taken and dropped, so that the next call gets the next file's
    // result. Only `last` ends this loop, so `next_part` must mark the final part even when it
    // failed.
    for (bool last = first.last; !last;) last = next_part().last;
    if (LeftToPieces(first)) return Outcome(FileOutcomeKind::kPending);
    return first.outcome;
  }
  if (first.size > kMaxEntrySize) return Outcome(FileOutcomeKind::kTooLarge);
  const uint64_t offset = writer.position();
  FileOutcome appended = Append(codec::ZlibHeader(level), writer);
  if (appended.Is(FileOutcomeKind::kPacked)) appended = Append(first.stream, writer);
  if (!appended.Is(FileOutcomeKind::kPacked)) return appended;
  uint64_t size = first.size;
  uint32_t checksum = first.checksum;
  FileOutcome outcome = first.outcome;
  for (bool last = first.last; !last;) {
    const CompressedFile part = next_part();
    last = part.last;
    if (!outcome.Is(FileOutcomeKind::kPacked)) continue;  // left out: the rest only taken
    // Only the first part can find the file no longer as listed.
    if (LeftToPieces(part)) return Outcome(FileOutcomeKind::kOutOfMemory);
    if (!part.outcome.Is(FileOutcomeKind::kPacked)) {
      // What is written of it stays unused; nothing refers to it.
      outcome = part.outcome;
      continue;
    }
    size += part.size;
    // Checked before the part is written. If the first part counts 100 bytes less than the limit,
    // a second of 1000 ends the file here.
    if (size > kMaxEntrySize) return Outcome(FileOutcomeKind::kTooLarge);
    appended = Append(part.stream, writer);
    if (!appended.Is(FileOutcomeKind::kPacked)) return appended;
    // The length of the later part is needed to join two Adler-32 values, and the parts must be
    // joined in file order.
    checksum = codec::CombineChecksums(checksum, part.checksum, part.size);
  }
  if (!outcome.Is(FileOutcomeKind::kPacked)) return outcome;
  appended = Append(codec::ZlibTrailer(checksum), writer);
  if (!appended.Is(FileOutcomeKind::kPacked)) return appended;
  // The packed size is measured from the writer's position, so it takes in the zlib header and
  // trailer as well as the parts.
  AddFileItem(name, offset, size, writer.position() - offset, writer);
  return outcome;
}

}  // namespace core
