// Reading an entry whole into memory.
#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "codec/extract_buffers.h"
#include "codec/fast_inflate.h"
#include "codec/inflation_bound.h"
#include "codec/memory_sink.h"
#include "codec/worker_inflate.h"
#include "library/archive_state.h"
#include "library/entry_reading.h"
#include "platform/outcome.h"
#include "quorvane/archive.h"

namespace quorvane {

namespace {

// Entries up to this size, stored and inflated, are read and inflated in
// one call; bigger ones in pieces, holding only their output.
constexpr uint64_t kWholeEntry = 4 << 20;

// Collects a streamed entry's bytes; begins again whenever asked.
class GrowingSink : public codec::RestartableSink {
 public:
  explicit GrowingSink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool Write(const uint8_t* data, size_t count) override {
    bytes_.insert(bytes_.end(), data, data + count);
    return true;
  }
  bool Restart() override {
    bytes_.clear();
    return true;
  }

 private:
  std::vector<uint8_t>& bytes_;
};

// How reading an entry ended; `bytes` counts what it gave.
enum class ReadEnd { kComplete, kDamaged, kOutOfMemory };
using EntryRead = platform::Outcome<ReadEnd>;

EntryRead ReadOf(const codec::WorkerInflate& inflate, const pak::TPAKItem& item) {
  const codec::InflateOutcome& inflated = inflate.inflated;
  EntryRead read{ReadEnd::kDamaged};
  if (inflated.Is(codec::InflateEnd::kOutOfMemory)) read.end = ReadEnd::kOutOfMemory;
  if (inflated.Is(codec::InflateEnd::kCleanEnd) && inflated.bytes == item.Size) {
    read.end = ReadEnd::kComplete;
  }
  read.bytes = inflated.bytes;
  return read;
}

// The first Size bytes of a stored entry, as many as the archive holds,
// into `out`, which has room for them.
EntryRead ReadStored(pak::ByteSource& archive, const pak::TPAKItem& item, uint8_t* out) {
  const uint64_t wanted = std::min(item.Size, item.PackedSize);
  EntryRead read{ReadEnd::kDamaged};
  read.bytes = archive.ReadAt(item.Offset, out,
                              static_cast<size_t>(StoredBytesHeld(archive, item.Offset, wanted)));
  if (read.bytes == item.Size) read.end = ReadEnd::kComplete;
  return read;
}

bool InflatedWhole(pak::ByteSource& archive, const pak::TPAKItem& item) {
  return item.Size <= kWholeEntry &&
         StoredBytesHeld(archive, item.Offset, item.PackedSize) <= kWholeEntry;
}

// A compressed entry inflated into `out`, which has room for Size bytes:
// a small one in one call, a bigger one in pieces.
EntryRead ReadInflated(const Archive::State& state, const pak::TPAKItem& item, uint8_t* out) {
  pak::ByteSource& archive = *state.bytes;
  if (InflatedWhole(archive, item)) {
    std::vector<uint8_t> stored(
        static_cast<size_t>(StoredBytesHeld(archive, item.Offset, item.PackedSize)));
    stored.resize(archive.ReadAt(item.Offset, stored.data(), stored.size()));
    InflaterPool::Held inflater = state.inflaters.Take();
    return ReadOf(codec::InflateHeld(inflater.get(), stored.data(), stored.size(), out, item.Size),
                  item);
  }
  codec::MemorySink sink(out);
  codec::StreamInflater inflater;
  codec::ExtractBuffers buffers;
  return ReadOf(codec::InflateStreamed(inflater, archive, item.Offset, item.PackedSize, item.Size,
                                       sink, buffers.input, buffers.output),
                item);
}

// A big compressed entry into memory that grows with what it gives, never
// sized to a Size its stream cannot reach.
EntryRead ReadInflatedGrowing(const Archive::State& state, const pak::TPAKItem& item,
                              std::vector<uint8_t>& bytes) {
  pak::ByteSource& archive = *state.bytes;
  const uint64_t input_size = StoredBytesHeld(archive, item.Offset, item.PackedSize);
  bytes.reserve(
      static_cast<size_t>(std::min<uint64_t>(item.Size, codec::MostInflatedSize(input_size))));
  GrowingSink sink(bytes);
  codec::StreamInflater inflater;
  codec::ExtractBuffers buffers;
  return ReadOf(codec::InflateStreamed(inflater, archive, item.Offset, item.PackedSize, item.Size,
                                       sink, buffers.input, buffers.output),
                item);
}

std::string OutOfMemoryText(const Entry& entry) {
  return entry.name + ": out of memory reading the entry";
}

}  // namespace

std::vector<uint8_t> Archive::Read(const Entry& entry) const {
  const pak::TPAKItem& item = ItemOf(*state_, entry);
  std::vector<uint8_t> bytes;
  if (pak::IsFolderEntry(item)) return bytes;
  pak::ByteSource& archive = *state_->bytes;
  EntryRead read{ReadEnd::kDamaged};
  try {
    if (state_->method != pak::kMethodZlib) {
      bytes.resize(static_cast<size_t>(
          StoredBytesHeld(archive, item.Offset, std::min(item.Size, item.PackedSize))));
      read = ReadStored(archive, item, bytes.data());
    } else if (InflatedWhole(archive, item)) {
      bytes.resize(item.Size);
      read = ReadInflated(*state_, item, bytes.data());
    } else {
      read = ReadInflatedGrowing(*state_, item, bytes);
    }
    bytes.resize(static_cast<size_t>(read.bytes));
  } catch (const std::bad_alloc&) {
    read.end = ReadEnd::kOutOfMemory;
  }
  if (read.Is(ReadEnd::kOutOfMemory)) throw OutOfMemory(OutOfMemoryText(entry));
  if (!read.Is(ReadEnd::kComplete)) ThrowDamaged(entry, std::move(bytes), read.bytes);
  return bytes;
}

size_t Archive::ReadInto(const Entry& entry, void* out, size_t capacity) const {
  const pak::TPAKItem& item = ItemOf(*state_, entry);
  if (pak::IsFolderEntry(item)) return 0;
  if (capacity < item.Size) {
    throw Error(entry.name + ": room for " + std::to_string(item.Size) + " bytes needed, not " +
                std::to_string(capacity));
  }
  uint8_t* bytes = static_cast<uint8_t*>(out);
  EntryRead read{ReadEnd::kDamaged};
  try {
    read = state_->method == pak::kMethodZlib ? ReadInflated(*state_, item, bytes)
                                              : ReadStored(*state_->bytes, item, bytes);
  } catch (const std::bad_alloc&) {
    read.end = ReadEnd::kOutOfMemory;
  }
  if (read.Is(ReadEnd::kOutOfMemory)) throw OutOfMemory(OutOfMemoryText(entry));
  if (!read.Is(ReadEnd::kComplete)) ThrowDamaged(entry, {}, read.bytes);
  return static_cast<size_t>(read.bytes);
}

}  // namespace quorvane
