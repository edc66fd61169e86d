// Reading an entry whole into memory.
#include <algorithm>
#include <new>
#include <utility>

#include "codec/extract_buffers.h"
#include "codec/fast_inflate.h"
#include "codec/worker_inflate.h"
#include "library/archive_state.h"
#include "library/entry_reading.h"
#include "quorvane/archive.h"

namespace quorvane {

namespace {

// Entries up to this size, stored and inflated, are read and inflated in
// one call; bigger ones in pieces, holding only their output.
constexpr uint64_t kWholeEntry = 4 << 20;
// No deflate stream inflates to more than about 1032 times its size.
constexpr uint64_t kMostInflatedPerByte = 1032;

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

struct Inflated {
  bool complete = false;
  bool out_of_memory = false;
};

// The first Size bytes of a stored entry, as many as the archive holds.
bool ReadStored(pak::ByteSource& archive, const pak::TPAKItem& item, std::vector<uint8_t>& bytes) {
  const uint64_t wanted = std::min(item.Size, item.PackedSize);
  bytes.resize(static_cast<size_t>(StoredBytesHeld(archive, item.Offset, wanted)));
  bytes.resize(archive.ReadAt(item.Offset, bytes.data(), bytes.size()));
  return bytes.size() == item.Size;
}

Inflated ReadInflated(const Archive::State& state, const pak::TPAKItem& item,
                      std::vector<uint8_t>& bytes) {
  pak::ByteSource& archive = *state.bytes;
  const uint64_t input_size = StoredBytesHeld(archive, item.Offset, item.PackedSize);
  codec::WorkerInflate inflate;
  if (item.Size <= kWholeEntry && input_size <= kWholeEntry) {
    std::vector<uint8_t> stored(static_cast<size_t>(input_size));
    stored.resize(archive.ReadAt(item.Offset, stored.data(), stored.size()));
    bytes.resize(item.Size);
    InflaterPool::Held inflater = state.inflaters.Take();
    inflate = codec::InflateHeld(inflater.get(), stored.data(), stored.size(), bytes.data(),
                                 bytes.size());
    bytes.resize(static_cast<size_t>(inflate.inflated.produced));
  } else {
    bytes.reserve(static_cast<size_t>(
        std::min<uint64_t>(item.Size, input_size * kMostInflatedPerByte + 1024)));
    GrowingSink sink(bytes);
    codec::StreamInflater inflater;
    codec::ExtractBuffers buffers;
    inflate = codec::InflateStreamed(inflater, archive, item.Offset, item.PackedSize, item.Size,
                                     sink, buffers.input, buffers.output);
  }
  Inflated inflated;
  inflated.out_of_memory = inflate.inflated.out_of_memory;
  inflated.complete = inflate.inflated.stream_end && inflate.inflated.produced == item.Size;
  return inflated;
}

}  // namespace

std::vector<uint8_t> Archive::Read(const Entry& entry) const {
  const pak::TPAKItem& item = ItemOf(*state_, entry);
  std::vector<uint8_t> bytes;
  if (pak::IsFolderEntry(item)) return bytes;
  Inflated read;
  try {
    if (state_->method == pak::kMethodZlib) {
      read = ReadInflated(*state_, item, bytes);
    } else {
      read.complete = ReadStored(*state_->bytes, item, bytes);
    }
  } catch (const std::bad_alloc&) {
    read.out_of_memory = true;
  }
  if (read.out_of_memory) throw OutOfMemory(entry.name + ": out of memory reading the entry");
  if (!read.complete) {
    const uint64_t recovered_size = bytes.size();
    ThrowDamaged(entry, std::move(bytes), recovered_size);
  }
  return bytes;
}

}  // namespace quorvane
