/*
 * Collects a data area and directory records in memory, then replays them through
 * pak::ArchiveWriter into a byte buffer. AddFile appends the content and records where it landed,
 * while AppendData and AddItem do one of these steps each, so a record need not match any data.
 * Finish leaves the builder as it was, so more entries can be added and Finish called again.
 */
#include "tools/archive_builder.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "pak/archive_writer.h"

namespace tools {

using pak::TPAKItem;

Bytes CompressZlib(const Bytes& data, int level) {
  // compress2 takes size as the room available and sets it to the length used, which is why out is
  // cut afterwards.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  out.resize(size);
  return out;
}

// Because data_ starts with kHeaderSize placeholder bytes, its size is at any time the archive
// offset of the next bytes appended.
ArchiveBuilder::ArchiveBuilder(uint8_t method, int zlib_level)
    : method_(method), zlib_level_(zlib_level), data_(pak::kHeaderSize) {}

void ArchiveBuilder::AddFolder(const std::string& name) { AddItem(pak::MakeItem(name, 0, 0, 0)); }

void ArchiveBuilder::AddFile(const std::string& name, const Bytes& content) {
  const Bytes stored = method_ == pak::kMethodZlib ? CompressZlib(content, zlib_level_) : content;
  // If the first file is stored as 5 bytes, it gets offset kHeaderSize and the next one
  // kHeaderSize + 5. Without compression both sizes in the record are equal.
  const uint32_t offset = AppendData(stored);
  AddItem(pak::MakeItem(name, offset, static_cast<uint32_t>(content.size()),
                        static_cast<uint32_t>(stored.size())));
}

uint32_t ArchiveBuilder::AppendData(const Bytes& data) {
  const uint32_t offset = static_cast<uint32_t>(data_.size());
  data_.insert(data_.end(), data.begin(), data.end());
  return offset;
}

void ArchiveBuilder::AddItem(const TPAKItem& item) { items_.push_back(item); }

namespace {

class MemorySink : public pak::ArchiveSink {
 public:
  explicit MemorySink(Bytes& bytes) : bytes_(bytes) {}
  platform::Status Write(const void* data, size_t count) override {
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), begin, begin + count);
    return platform::Done();
  }
  // Overwrites in place, so the range must already have been written through Write; memcpy does
  // not extend the buffer.
  platform::Status WriteAt(uint64_t position, const void* data, size_t count) override {
    std::memcpy(bytes_.data() + position, data, count);
    return platform::Done();
  }

 private:
  Bytes& bytes_;
};

}  // namespace

Bytes ArchiveBuilder::Finish() const {
  Bytes archive;
  MemorySink sink(archive);
  // The placeholder is left out of the data handed over below, yet the recorded offsets count it,
  // so they are right only if the writer puts that data at kHeaderSize.
  pak::ArchiveWriter writer(sink, method_);
  (void)writer.Begin();
  (void)writer.AppendData(data_.data() + pak::kHeaderSize, data_.size() - pak::kHeaderSize);
  for (const TPAKItem& item : items_) writer.AddItem(item);
  const pak::WriteOutcome finished = writer.Finish();
  if (finished.Is(pak::WriteEnd::kTooLarge))
    throw std::runtime_error("the archive would be too large");
  if (!finished.ok()) throw std::runtime_error(finished.message);
  return archive;
}

}  // namespace tools
