/*
 * Turns files into zlib streams in memory, whole or part by part, and appends the finished streams
 * to the archive. The compressing functions return a CompressedFile that holds data, a failure, or
 * a flag asking the caller for another way; the Append functions act on it and write. Compressors
 * and buffers live in CompressorState and are reused from call to call, so two calls running at
 * once need a state each. Parts may be compressed independently, but must be handed to
 * AppendFileInParts in file order.
 */
#include "packer/compressed_file.h"

#include <algorithm>
#include <array>
#include <new>

#include "codec/adler32.h"
#include "codec/stored_blocks.h"
#include "platform/file_system.h"

namespace packer {

namespace {

FileOutcome Outcome(FileOutcomeKind kind, std::string reason = {}) {
  return FileOutcome{kind, std::move(reason)};
}

// At least `size` bytes; a buffer never shrinks here, so that it is not
// filled again each time.
uint8_t* Room(std::vector<uint8_t>& buffer, size_t size) {
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

// What `slot` holds, made with `arguments` if it holds nothing yet.
template <typename T, typename... Arguments>
T& MadeOnce(std::unique_ptr<T>& slot, Arguments... arguments) {
  // The arguments count only the first time. A level changed in the state later would not reach a
  // deflater already made.
  if (!slot) slot = std::make_unique<T>(arguments...);
  return *slot;
}

void LetGoIfOver(std::vector<uint8_t>& buffer, size_t keep_bytes) {
  if (buffer.capacity() > keep_bytes) buffer = {};
}

bool Append(const std::vector<uint8_t>& bytes, pak::ArchiveWriter& writer, std::string& error) {
  return writer.AppendData(bytes.data(), bytes.size(), error);
}

template <size_t kSize>
bool Append(const std::array<uint8_t, kSize>& bytes, pak::ArchiveWriter& writer,
            std::string& error) {
  return writer.AppendData(bytes.data(), bytes.size(), error);
}

// Files smaller than this are compressed whatever they hold: the test would
// cost about as much as compressing them.
constexpr size_t kStoreTestFrom = 64 * 1024;

// Whether data deflate cannot shrink is kept in stored blocks, a stream's
// header written as for the state's level.
bool Stored(const uint8_t* data, size_t size, CompressorState& state) {
  // Level 0 is left to the deflater, which writes stored blocks anyway. The tests run in this
  // order so that the detector is made only once a big enough piece needs it.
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
  CompressedFile compressed;
  platform::InputFile file;
  if (std::optional<FileOutcome> left_out = OpenToPack(path, file)) {
    compressed.outcome = std::move(*left_out);
    return compressed;
  }
  compressed.size = file.Size();
  // The size is tested before it is narrowed to size_t and before any buffer grows. Too big a file
  // and a deflater without memory get the same answer: no data, and the caller is asked to pack in
  // pieces.
  if (file.Size() > most_bytes || !deflater.ready()) {
    compressed.needs_pieces = true;
    return compressed;
  }
  const size_t size = static_cast<size_t>(file.Size());
  uint8_t* input = Room(buffers.input, size);
  if (file.ReadAt(0, input, size) != size) {
    compressed.outcome = Outcome(FileOutcomeKind::kCannotRead, kFileChanged);
    return compressed;
  }
  // The comparison gets the base and output buffers to work in, never the input, so the bytes read
  // are still there to compress when they differ from the old ones.
  if (base.item != nullptr &&
      HoldsInMemory(base, input, size, MadeOnce(state.inflater), buffers.base, buffers.output)) {
    // Copied from the old archive when its turn comes, rather than held
    // here meanwhile.
    compressed.unchanged = true;
    return compressed;
  }
  return CompressWholeBytes(input, size, state);
}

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
    compressed.needs_pieces = true;
    return compressed;
  }
  // Copied out at its exact size: the output buffer is as big as the worst case and is used again
  // for the next file.
  compressed.stream.assign(output, output + produced);
  return compressed;
}

CompressedFile CompressPart(const std::string& path, uint64_t file_size, uint64_t offset,
                            size_t size, CompressorState& state) {
  codec::PartDeflater& deflater = MadeOnce(state.part, state.level);
  CompressionBuffers& buffers = state.buffers;
  CompressedFile part;
  platform::InputFile file;
  // Each part opens the file anew, so the file may have changed between parts. Only the part at
  // offset 0 passes on why the file is left out, or asks for pieces when the size is another,
  // because nothing of the file has been written yet. A later part that finds either reports the
  // file as changed.
  const std::optional<FileOutcome> left_out = OpenToPack(path, file);
  const bool as_listed = !left_out && file.Size() == file_size;
  if (offset == 0 && left_out) {
    part.outcome = *left_out;
    return part;
  }
  if (offset == 0 && !as_listed) {
    part.needs_pieces = true;  // packed in pieces at the size it has now
    return part;
  }
  if (!as_listed) {
    part.outcome = Outcome(FileOutcomeKind::kCannotRead, kFileChanged);
    return part;
  }
  if (!deflater.ready()) {
    part.needs_pieces = true;
    return part;
  }
  // Part 0 has no history. A part at offset 1048576 has 32768 bytes of it, so the read starts at
  // 1015808 and the part's own bytes begin at `input + history`.
  const size_t history = static_cast<size_t>(std::min<uint64_t>(offset, codec::kPartHistoryBytes));
  uint8_t* input = Room(buffers.input, history + size);
  if (file.ReadAt(offset - history, input, history + size) != history + size) {
    part.outcome = Outcome(FileOutcomeKind::kCannotRead, kFileChanged);
    return part;
  }
  return CompressPartBytes(input, history, size, offset + size == file_size, state);
}

CompressedFile CompressPartBytes(const uint8_t* data, size_t history, size_t size, bool last,
                                 CompressorState& state) {
  codec::PartDeflater& deflater = MadeOnce(state.part, state.level);
  CompressedFile part;
  const uint8_t* input = data + history;
  // Only the part's own bytes are judged. Storing one part does not disturb the next, whose
  // history is the file's bytes however they were packed.
  if (Stored(input, size, state)) {
    codec::AppendStoredBlocks(input, size, last, part.stream);
  } else {
    size_t produced = 0;
    if (!deflater.ready() ||
        !deflater.Deflate(data, history, input, size, last, state.buffers.output, produced)) {
      part.needs_pieces = true;
      return part;
    }
    part.stream.assign(state.buffers.output.data(), state.buffers.output.data() + produced);
  }
  part.size = size;
  // The history is left out of both size and checksum, since it belongs to the part before;
  // counting it again would spoil the combined Adler-32.
  part.checksum = codec::Adler32Of(input, size);
  return part;
}

size_t PartCount(uint64_t file_size, uint64_t part_bytes) {
  // Rounds up: 10 bytes in parts of 4 make (10 + 3) / 4 = 3 parts. An empty file has none, and
  // `part_bytes` must not be 0.
  return static_cast<size_t>((file_size + part_bytes - 1) / part_bytes);
}

std::optional<FileOutcome> AppendCompressedFile(const CompressedFile& file, const std::string& name,
                                                pak::ArchiveWriter& writer) {
  // No outcome means that nothing was written and the entry is still to be dealt with: packed in
  // pieces, or copied from the old archive.
  if (file.needs_pieces || file.unchanged) return std::nullopt;
  if (file.outcome.kind != FileOutcomeKind::kPacked) return file.outcome;
  const uint64_t offset = writer.position();
  std::string error;
  if (!Append(file.stream, writer, error)) return Outcome(FileOutcomeKind::kArchiveError, error);
  // The item is added only after its data is written, so a failed append leaves no entry that
  // points at incomplete data.
  AddFileItem(name, offset, file.size, file.stream.size(), writer);
  return file.outcome;
}

std::optional<FileOutcome> AppendFileInParts(const std::string& name, int level, uint64_t file_size,
                                             size_t part_count,
                                             const std::function<CompressedFile()>& next_part,
                                             pak::ArchiveWriter& writer) {
  // The first part is looked at before anything is written, which is what makes it possible to
  // turn back and leave the archive untouched.
  const CompressedFile first = next_part();
  if (first.needs_pieces || first.outcome.kind != FileOutcomeKind::kPacked) {
    // The other parts are still taken, one call each, so that the source of parts is not left
    // holding results of a file given up.
    for (size_t i = 1; i < part_count; ++i) next_part();
    if (first.needs_pieces) return std::nullopt;
    return first.outcome;
  }
  const uint64_t offset = writer.position();
  std::string error;
  if (!Append(codec::ZlibHeader(level), writer, error) || !Append(first.stream, writer, error)) {
    return Outcome(FileOutcomeKind::kArchiveError, error);
  }
  uint32_t checksum = first.checksum;
  FileOutcome outcome = first.outcome;
  for (size_t i = 1; i < part_count; ++i) {
    const CompressedFile part = next_part();
    if (outcome.kind != FileOutcomeKind::kPacked) continue;  // left out: the rest only taken
    // The header and earlier parts are in the archive by now, so packing in pieces is no longer a
    // way out; lack of memory is thrown instead of returned.
    if (part.needs_pieces) throw std::bad_alloc();
    if (part.outcome.kind != FileOutcomeKind::kPacked) {
      // What is written of it stays unused; nothing refers to it.
      outcome = part.outcome;
      continue;
    }
    if (!Append(part.stream, writer, error)) return Outcome(FileOutcomeKind::kArchiveError, error);
    // Combining depends on order: the running checksum covers all bytes before this part, and the
    // part's size says how far they are shifted.
    checksum = codec::CombineChecksums(checksum, part.checksum, part.size);
  }
  if (outcome.kind != FileOutcomeKind::kPacked) return outcome;
  if (!Append(codec::ZlibTrailer(checksum), writer, error)) {
    return Outcome(FileOutcomeKind::kArchiveError, error);
  }
  // The packed size is what the position has moved since `offset`, so it takes in the two header
  // bytes and the four of the trailer.
  AddFileItem(name, offset, file_size, writer.position() - offset, writer);
  return outcome;
}

}  // namespace packer
