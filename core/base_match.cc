#include "core/base_match.h"

#include <algorithm>
#include <cstring>

#include "codec/adler32.h"
#include "codec/entry_data.h"
#include "codec/entry_sink.h"
#include "codec/extract_buffers.h"
#include "codec/fast_inflate.h"
#include "codec/inflate_entry.h"

namespace core {

namespace {

// A zlib stream's two header bytes and four checksum bytes.
constexpr uint64_t kZlibFrameBytes = 6;
// Files are read in pieces of this size when not held whole.
constexpr size_t kPieceBytes = 256 * 1024;

uint8_t* Room(std::vector<uint8_t>& buffer, size_t size) {
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

// Takes inflated bytes only while they go on being the file's, and no
// more of them than it has.
class MatchingSink : public codec::EntrySink {
 public:
  MatchingSink(pak::ByteSource& file, uint64_t size) : file_(file), size_(size) {}

  bool Write(const uint8_t* data, size_t count) override {
    while (count != 0) {
      const size_t n = std::min(count, expected_.size());
      if (n > size_ - position_) return false;
      if (file_.ReadAt(position_, expected_.data(), n) != n) {
        unreadable_ = true;
        return false;
      }
      if (std::memcmp(data, expected_.data(), n) != 0) return false;
      position_ += n;
      data += n;
      count -= n;
    }
    return true;
  }

  bool unreadable() const { return unreadable_; }

 private:
  pak::ByteSource& file_;
  const uint64_t size_;
  uint64_t position_ = 0;
  std::vector<uint8_t> expected_ = std::vector<uint8_t>(kPieceBytes);
  bool unreadable_ = false;
};

// zlib streams the entry into the sink: the reference for what a stream
// holds, and the way to compare one too big to hold.
BaseMatch InflatesToFile(const BaseEntry& entry, pak::ByteSource& file, uint64_t size) {
  codec::EntryData stored(*entry.archive, entry.item->Offset, entry.item->PackedSize);
  MatchingSink sink(file, size);
  codec::ExtractBuffers buffers;
  const codec::InflateOutcome outcome =
      codec::InflateEntry(stored, size, sink, buffers.input, buffers.output);
  if (sink.unreadable()) return BaseMatch::kFileUnreadable;
  if (outcome.Is(codec::InflateEnd::kOutOfMemory)) return BaseMatch::kOutOfMemory;
  const bool same = outcome.Is(codec::InflateEnd::kCleanEnd) && outcome.bytes == size;
  return same ? BaseMatch::kSame : BaseMatch::kDifferent;
}

// The fast inflater first, where the build has one: a clean end with every
// byte the file's is what zlib gives too. On anything else zlib decides,
// from the start.
BaseMatch InflatesToFileFast(const BaseEntry& entry, pak::ByteSource& file, uint64_t size) {
  {
    codec::EntryData stored(*entry.archive, entry.item->Offset, entry.item->PackedSize);
    MatchingSink sink(file, size);
    codec::ExtractBuffers buffers;
    codec::StreamInflater inflater;
    const codec::InflateOutcome outcome =
        inflater.Inflate(stored, size, sink, buffers.input, buffers.output);
    if (sink.unreadable()) return BaseMatch::kFileUnreadable;
    if (outcome.Is(codec::InflateEnd::kCleanEnd) && outcome.bytes == size) return BaseMatch::kSame;
  }
  return InflatesToFile(entry, file, size);
}

BaseMatch StoredBytesAreFile(const BaseEntry& entry, pak::ByteSource& file, uint64_t size) {
  std::vector<uint8_t> old_piece(kPieceBytes);
  std::vector<uint8_t> file_piece(kPieceBytes);
  for (uint64_t position = 0; position < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPieceBytes, size - position));
    if (file.ReadAt(position, file_piece.data(), n) != n) return BaseMatch::kFileUnreadable;
    if (entry.archive->ReadAt(entry.item->Offset + position, old_piece.data(), n) != n ||
        std::memcmp(old_piece.data(), file_piece.data(), n) != 0) {
      return BaseMatch::kDifferent;
    }
    position += n;
  }
  return BaseMatch::kSame;
}

}  // namespace

bool MayHold(const BaseEntry& entry, uint64_t size) {
  if (entry.item == nullptr) return false;
  const pak::TPAKItem& item = *entry.item;
  if (pak::IsFolderEntry(item) || item.Size != size) return false;
  if (entry.method == pak::kMethodStore) return item.PackedSize == item.Size;
  // Incompressible bytes grow by an eighth at most, in blocks of fixed
  // codes; in other blocks by less.
  return item.PackedSize > kZlibFrameBytes && item.PackedSize <= size + size / 8 + 1024;
}

bool ChecksumMayMatch(const BaseEntry& entry, uint32_t checksum) {
  uint8_t trailer[4];
  const uint64_t at = uint64_t{entry.item->Offset} + entry.item->PackedSize - sizeof trailer;
  if (entry.archive->ReadAt(at, trailer, sizeof trailer) != sizeof trailer) return false;
  const uint32_t stored = static_cast<uint32_t>(trailer[0]) << 24 |
                          static_cast<uint32_t>(trailer[1]) << 16 |
                          static_cast<uint32_t>(trailer[2]) << 8 | trailer[3];
  return stored == checksum;
}

platform::Outcome<BaseMatch> HoldsInMemory(const BaseEntry& entry, const uint8_t* file, size_t size,
                                           codec::WholeInflater& inflater,
                                           std::vector<uint8_t>& packed,
                                           std::vector<uint8_t>& unpacked) {
  const auto same_if = [](bool same) { return same ? BaseMatch::kSame : BaseMatch::kDifferent; };
  if (!MayHold(entry, size)) return {BaseMatch::kDifferent};
  const bool zlib = entry.method == pak::kMethodZlib;
  if (zlib && !ChecksumMayMatch(entry, codec::Adler32Of(file, size))) {
    return {BaseMatch::kDifferent};
  }
  const size_t packed_size = entry.item->PackedSize;
  uint8_t* stream = Room(packed, packed_size);
  if (entry.archive->ReadAt(entry.item->Offset, stream, packed_size) != packed_size) {
    return {BaseMatch::kDifferent};
  }
  if (!zlib) return {same_if(std::memcmp(stream, file, size) == 0)};
  size_t produced = 0;
  uint8_t* out = Room(unpacked, size);
  if (inflater.Inflate(stream, packed_size, out, size, produced)) {
    return {same_if(produced == size && std::memcmp(out, file, size) == 0)};
  }
  // Not a clean end for the fast inflater (or no memory for it): zlib
  // decides.
  pak::MemoryView stream_bytes(stream, packed_size);
  pak::MemoryView file_bytes(file, size);
  const pak::TPAKItem in_memory_item =
      pak::MakeItem("", 0, entry.item->Size, entry.item->PackedSize);
  const BaseEntry in_memory{&stream_bytes, entry.method, &in_memory_item};
  return {InflatesToFile(in_memory, file_bytes, size)};
}

platform::Outcome<BaseMatch> HoldsStreamed(const BaseEntry& entry, pak::ByteSource& file,
                                           uint64_t size) {
  if (!MayHold(entry, size)) return {BaseMatch::kDifferent};
  if (entry.method == pak::kMethodStore) return {StoredBytesAreFile(entry, file, size)};
  std::vector<uint8_t> piece(kPieceBytes);
  uint32_t checksum = codec::kAdler32Start;
  for (uint64_t position = 0; position < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPieceBytes, size - position));
    if (file.ReadAt(position, piece.data(), n) != n) return {BaseMatch::kFileUnreadable};
    checksum = codec::Adler32(checksum, piece.data(), n);
    position += n;
  }
  if (!ChecksumMayMatch(entry, checksum)) return {BaseMatch::kDifferent};
  return {InflatesToFileFast(entry, file, size)};
}

}  // namespace core
