/*
 * Packs a file into the archive in pieces, or copies an old entry's packed bytes, and adds a
 * directory record once the data is complete. PackFile opens and checks the file, then ReadPieces
 * hands each piece to a consumer that either deflates it or appends it as it is while comparing it
 * with the old entry. The caller's PackBuffers serve all these steps. A step that fails returns
 * before the record is added, and EntryOutcomeOf turns the last outcome into the one recorded for
 * the entry.
 */
#include "core/entry_packer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "pak/pak_types.h"
#include "platform/file_system.h"

namespace core {

namespace {

constexpr size_t kInputChunk = 256 * 1024;
// Must not be smaller than kInputChunk: PackFile reads old bytes, as many as one input piece
// holds, into the output buffer to compare them.
constexpr size_t kOutputChunk = 256 * 1024;

FileOutcome Outcome(FileOutcomeKind kind, std::string reason = {}) {
  return FileOutcome{kind, std::move(reason)};
}

// Feeds the file to `consume` in pieces; the last piece is marked.
template <typename Consume>
FileOutcome ReadPieces(platform::InputFile& file, PackBuffers& buffers, Consume consume) {
  // The size is taken once and bounds the whole loop. An empty file would never reach `consume`,
  // so no piece would be marked last; OpenToPack turns such files away first.
  const uint64_t size = file.Size();
  uint64_t position = 0;
  while (position < size) {
    // A file of 600 KiB comes in pieces of 256, 256 and 88 KiB, and only the third brings
    // `position` to `size`.
    const size_t wanted =
        static_cast<size_t>(std::min<uint64_t>(buffers.input.size(), size - position));
    if (file.ReadAt(position, buffers.input.data(), wanted) != wanted) {
      return Outcome(FileOutcomeKind::kChangedWhileRead);
    }
    position += wanted;
    pak::WriteOutcome consumed = consume(buffers.input.data(), wanted, position == size);
    if (!consumed.ok()) return WriteFailure(std::move(consumed));
  }
  return Outcome(FileOutcomeKind::kPacked);
}

// Owns one zlib stream, good for a single file: pieces go in file order, and the one marked last
// finishes the stream.
class Deflater {
 public:
  explicit Deflater(int level) { ready_ = deflateInit(&stream_, level) == Z_OK; }
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  // A copy would share the zlib state, and both destructors would end it.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool ready() const { return ready_; }

  // Compresses one piece of input and appends what comes out.
  pak::WriteOutcome Consume(const uint8_t* data, size_t count, bool last,
                            std::vector<uint8_t>& output, pak::ArchiveWriter& writer) {
    // zlib may declare next_in without const, but deflate only reads the input.
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(count);
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    int status;
    // A full output buffer may mean that more is waiting, so deflate runs again until it leaves
    // room. On the last piece, room left is not enough: the loop goes on until zlib reports the
    // stream's end, or its tail would be missing.
    do {
      stream_.next_out = output.data();
      stream_.avail_out = static_cast<uInt>(output.size());
      status = deflate(&stream_, flush);
      // Z_BUF_ERROR is let through: it only means no progress was possible, as when the previous
      // call filled the buffer exactly and nothing was left.
      if (status == Z_STREAM_ERROR) return {pak::WriteEnd::kFailed, "compression failed"};
      const size_t produced = output.size() - stream_.avail_out;
      if (produced != 0) {
        pak::WriteOutcome appended = writer.AppendData(output.data(), produced);
        if (!appended.ok()) return appended;
      }
      packed_ += produced;
    } while (stream_.avail_out == 0 || (last && status != Z_STREAM_END));
    return {pak::WriteEnd::kDone};
  }

  uint64_t packed() const { return packed_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
  uint64_t packed_ = 0;
};

}  // namespace

FileOutcome WriteFailure(pak::WriteOutcome written) {
  if (written.Is(pak::WriteEnd::kTooLarge)) return Outcome(FileOutcomeKind::kArchiveTooLarge);
  return platform::WithReasonOf(FileOutcomeKind::kArchiveError, std::move(written));
}

PackBuffers::PackBuffers() : input(kInputChunk), output(kOutputChunk) {}

FileOutcome OpenToPack(const std::string& path, platform::InputFile& file) {
  platform::Outcome<platform::InputFile::OpenStatus> opened = file.Open(path);
  switch (opened.end) {
    case platform::InputFile::OpenStatus::kFailed:
      return platform::WithReasonOf(FileOutcomeKind::kCannotRead, std::move(opened));
    case platform::InputFile::OpenStatus::kNotAFile:
      return Outcome(FileOutcomeKind::kNotAFile);
    case platform::InputFile::OpenStatus::kOpened:
      break;
  }
  // The size checks come after the open, so they judge the file actually opened. A size of
  // 4294967295 bytes still passes; one byte more is kTooLarge.
  if (file.Size() == 0) return Outcome(FileOutcomeKind::kEmpty);
  if (file.Size() > kMaxEntrySize) return Outcome(FileOutcomeKind::kTooLarge);
  return Outcome(FileOutcomeKind::kPending);
}

void AddFileItem(const std::string& name, uint64_t offset, uint64_t size, uint64_t packed,
                 pak::ArchiveWriter& writer) {
  writer.AddItem(pak::MakeItem(name, static_cast<uint32_t>(offset), static_cast<uint32_t>(size),
                               static_cast<uint32_t>(packed)));
}

// The record is added last, so a file that fails midway never gets one. Only the stored path can
// give kUnchanged; a deflated file is not compared here.
FileOutcome PackFile(const std::string& path, const std::string& name, uint8_t method,
                     int zlib_level, pak::ArchiveWriter& writer, PackBuffers& buffers,
                     const BaseEntry& base) {
  platform::InputFile file;
  FileOutcome opened = OpenToPack(path, file);
  if (!opened.Is(FileOutcomeKind::kPending)) return opened;

  // Taken before anything is appended, since the writer's position moves on with each piece.
  const uint64_t offset = writer.position();
  uint64_t packed = 0;
  FileOutcome outcome;
  if (method == pak::kMethodZlib) {
    Deflater deflater(zlib_level);
    // zlib fails to start only for memory.
    if (!deflater.ready()) return Outcome(FileOutcomeKind::kOutOfMemory);
    outcome = ReadPieces(file, buffers, [&](const uint8_t* data, size_t count, bool last) {
      return deflater.Consume(data, count, last, buffers.output, writer);
    });
    packed = deflater.packed();
  } else {
    // Reading the old entry alongside costs less than a second pass.
    bool same = method == base.method && MayHold(base, file.Size());
    uint64_t position = 0;
    outcome = ReadPieces(file, buffers, [&](const uint8_t* data, size_t count, bool) {
      // Once a piece differs or the old bytes cannot be read in full, `same` stays false and the
      // old entry is not read again. That never fails the file, whose own bytes are appended
      // either way.
      if (same) {
        same = base.archive->ReadAt(base.item->Offset + position, buffers.output.data(), count) ==
                   count &&
               std::memcmp(buffers.output.data(), data, count) == 0;
      }
      position += count;
      return writer.AppendData(data, count);
    });
    packed = file.Size();
    // Matching pieces prove nothing if the read stopped early, so only a fully packed file becomes
    // kUnchanged.
    if (same && outcome.Is(FileOutcomeKind::kPacked)) outcome.end = FileOutcomeKind::kUnchanged;
  }
  if (!outcome.Is(FileOutcomeKind::kPacked) && !outcome.Is(FileOutcomeKind::kUnchanged)) {
    return outcome;
  }
  AddFileItem(name, offset, file.Size(), packed, writer);
  return outcome;
}

FileOutcome CopyBaseEntry(const BaseEntry& base, const std::string& name,
                          pak::ArchiveWriter& writer, PackBuffers& buffers) {
  const pak::TPAKItem& item = *base.item;
  const uint64_t offset = writer.position();
  for (uint64_t position = 0; position < item.PackedSize;) {
    const size_t count =
        static_cast<size_t>(std::min<uint64_t>(buffers.input.size(), item.PackedSize - position));
    // A short read ends the copy before a record is added, so the caller can still pack the file
    // under the same name.
    if (base.archive->ReadAt(item.Offset + position, buffers.input.data(), count) != count) {
      return Outcome(FileOutcomeKind::kPending);
    }
    pak::WriteOutcome appended = writer.AppendData(buffers.input.data(), count);
    if (!appended.ok()) return WriteFailure(std::move(appended));
    position += count;
  }
  // Both sizes come from the old record, as the bytes were copied without inflating them; only the
  // name and offset are new.
  AddFileItem(name, offset, item.Size, item.PackedSize, writer);
  return Outcome(FileOutcomeKind::kUnchanged);
}

// The reason text is carried over only for kCannotRead and for the write failure at the end; the
// other kinds explain themselves.
EntryOutcome EntryOutcomeOf(FileOutcome outcome) {
  switch (outcome.end) {
    case FileOutcomeKind::kPacked:
      return EntryOutcome(EntryEnd::kPacked);
    case FileOutcomeKind::kUnchanged:
      return EntryOutcome(EntryEnd::kUnchanged);
    case FileOutcomeKind::kEmpty:
      return EntryOutcome(EntryEnd::kEmpty);
    case FileOutcomeKind::kTooLarge:
      return EntryOutcome(EntryEnd::kTooLarge);
    case FileOutcomeKind::kNotAFile:
      return EntryOutcome(EntryEnd::kNotAFile);
    case FileOutcomeKind::kCannotRead:
      return platform::WithReasonOf(EntryEnd::kCannotRead, std::move(outcome));
    case FileOutcomeKind::kChangedWhileRead:
      return EntryOutcome(EntryEnd::kChangedWhileRead);
    case FileOutcomeKind::kOutOfMemory:
      return EntryOutcome(EntryEnd::kOutOfMemory);
    case FileOutcomeKind::kArchiveTooLarge:
      return EntryOutcome(EntryEnd::kArchiveTooLarge);
    case FileOutcomeKind::kArchiveError:
    case FileOutcomeKind::kPending:  // PackFile settles every file
    case FileOutcomeKind::kNeedsPieces:
      break;
  }
  return platform::WithReasonOf(EntryEnd::kWriteFailed, std::move(outcome));
}

}  // namespace core
