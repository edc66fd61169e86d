/*
 * Collects file data and directory records in memory, then has an ArchiveWriter lay them out into
 * a byte vector. The data buffer begins with room for the header, so an index into it also serves
 * as the entry's archive offset. Finish changes nothing in the builder, so more entries can be
 * added after it and a longer archive made.
 */
#include "pak/pak_writer.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "pak/archive_writer.h"
#include "pak/little_endian.h"
#include "pak/name_scramble.h"

namespace pak {

TPAKItem MakeItem(const std::string& name, uint32_t offset, uint32_t size, uint32_t packed_size) {
  TPAKItem item;
  item.NameLen = static_cast<uint32_t>(name.size());
  item.Name = name;
  item.Offset = offset;
  item.Size = size;
  item.PackedSize = packed_size;
  return item;
}

// compressBound gives the worst-case length for the buffer; compress2 then sets size to the length
// it used, and the resize cuts off the rest.
Bytes CompressZlib(const Bytes& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  out.resize(size);
  return out;
}

ArchiveBuilder::ArchiveBuilder(uint8_t method, int zlib_level)
    : method_(method), zlib_level_(zlib_level), data_(kHeaderSize) {}

void ArchiveBuilder::AddFolder(const std::string& name) { AddItem(MakeItem(name, 0, 0, 0)); }

void ArchiveBuilder::AddFile(const std::string& name, const Bytes& content) {
  // Any method other than kMethodZlib stores the content unchanged, which makes Size and
  // PackedSize equal.
  const Bytes stored = method_ == kMethodZlib ? CompressZlib(content, zlib_level_) : content;
  const uint32_t offset = AppendData(stored);
  AddItem(MakeItem(name, offset, static_cast<uint32_t>(content.size()),
                   static_cast<uint32_t>(stored.size())));
}

// The offset is taken before the insert: after construction the first block gets 5, and if it
// holds 3 bytes the next gets 8.
uint32_t ArchiveBuilder::AppendData(const Bytes& data) {
  const uint32_t offset = static_cast<uint32_t>(data_.size());
  data_.insert(data_.end(), data.begin(), data.end());
  return offset;
}

void ArchiveBuilder::AddItem(const TPAKItem& item) {
  items_.push_back(item);
  items_.back().NameLen = static_cast<uint32_t>(item.Name.size());
}

namespace {

class MemorySink : public ArchiveSink {
 public:
  explicit MemorySink(Bytes& bytes) : bytes_(bytes) {}
  bool Write(const void* data, size_t count, std::string&) override {
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), begin, begin + count);
    return true;
  }
  // Overwrites bytes that Write has already appended; the vector does not grow here, so position +
  // count must lie within it.
  bool WriteAt(uint64_t position, const void* data, size_t count, std::string&) override {
    std::memcpy(bytes_.data() + position, data, count);
    return true;
  }

 private:
  Bytes& bytes_;
};

}  // namespace

Bytes ArchiveBuilder::Finish() const {
  Bytes archive;
  MemorySink sink(archive);
  ArchiveWriter writer(sink, method_);
  std::string error;
  writer.Begin(error);
  // The header's room is left out of what is passed on, since it only kept the offsets right.
  writer.AppendData(data_.data() + kHeaderSize, data_.size() - kHeaderSize, error);
  for (const TPAKItem& item : items_) writer.AddItem(item);
  if (!writer.Finish(error)) throw std::runtime_error(error);
  return archive;
}

Bytes EncodeDirectory(const std::vector<TPAKItem>& items) {
  Bytes out;
  AppendLE32(out, static_cast<uint32_t>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    std::string name = items[i].Name;
    UnscrambleName(name, static_cast<uint32_t>(i));
    AppendLE32(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    AppendLE32(out, items[i].Offset);
    AppendLE32(out, items[i].Size);
    AppendLE32(out, items[i].PackedSize);
  }
  return out;
}

}  // namespace pak
