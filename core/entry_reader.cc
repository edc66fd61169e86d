#include "core/entry_reader.h"

#include <algorithm>
#include <new>
#include <vector>

#include "codec/entry_data.h"
#include "codec/entry_inflater.h"

namespace core {

struct EntryReaders::State {
  explicit State(pak::ByteSource& source) : archive(source) {}
  pak::ByteSource& archive;
};

EntryReaders::EntryReaders(pak::ByteSource& archive, ReaderLimits)
    : state_(std::make_unique<State>(archive)) {}

EntryReaders::~EntryReaders() = default;

uint64_t EntryReaders::MemoryHeld() const { return 0; }

ReadOutcome EntryReaders::ReadAt(size_t, const pak::TPAKItem& item, uint8_t method, uint64_t offset,
                                 uint8_t* out, size_t count) {
  ReadOutcome outcome{ReadEnd::kDone};
  if (pak::IsFolderEntry(item) || count == 0) return outcome;
  const uint64_t size = item.Size;
  const uint64_t end = std::min<uint64_t>(size, offset + count);
  const uint64_t stored_length =
      method == pak::kMethodZlib ? item.PackedSize : std::min(item.Size, item.PackedSize);
  codec::EntryData data(state_->archive, item.Offset, stored_length);
  std::vector<uint8_t> input(64 << 10);
  std::vector<uint8_t> piece(256 << 10);
  std::unique_ptr<codec::EntryInflater> inflater;
  if (method == pak::kMethodZlib)
    inflater = std::make_unique<codec::EntryInflater>(data, size, input);
  uint64_t position = 0;
  for (;;) {
    const size_t made = inflater ? inflater->Next(piece.data(), piece.size())
                                 : data.Next(piece.data(), piece.size());
    if (made == 0) break;
    const uint64_t from = std::max(position, offset);
    const uint64_t to = std::min(position + made, end);
    if (from < to) {
      std::copy_n(piece.data() + (from - position), to - from, out + (from - offset));
      outcome.bytes += to - from;
    }
    position += made;
    if (position >= end && end < size) return outcome;
  }
  if (inflater && inflater->outcome().Is(codec::InflateEnd::kOutOfMemory)) {
    return {ReadEnd::kOutOfMemory};
  }
  const bool clean =
      position == size && (!inflater || inflater->outcome().Is(codec::InflateEnd::kCleanEnd));
  if (offset + count < size && position >= offset + count) return outcome;
  if (!clean) outcome.end = ReadEnd::kDamaged;
  return outcome;
}

}  // namespace core
