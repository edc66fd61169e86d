/*
 * Writes an archive front to back: Begin leaves room for the header, AppendData adds the entries'
 * bytes, AddItem records each entry, and Finish writes the directory and then fills in the header.
 * The running position and directory size let the size limit be checked before bytes go out.
 */
#include "pak/archive_writer.h"

#include <utility>

#include "pak/little_endian.h"
#include "pak/name_scramble.h"

namespace pak {

namespace {

constexpr uint64_t kCountSize = 4;

// Must agree with what EncodeDirectory appends for an entry, or the limit is checked against a
// wrong total.
uint64_t RecordSize(const std::string& name) { return kMinEntrySize + name.size(); }

// The system's failure, as a write's outcome.
WriteOutcome Written(platform::Status written) {
  if (written.ok()) return {WriteEnd::kDone};
  return platform::WithReasonOf(WriteEnd::kFailed, std::move(written));
}

}  // namespace

uint64_t DirectorySize(const std::vector<std::string>& names) {
  uint64_t size = kCountSize;
  for (const std::string& name : names) size += RecordSize(name);
  return size;
}

ArchiveWriter::ArchiveWriter(ArchiveSink& sink, uint8_t method, uint64_t max_size)
    : sink_(sink), method_(method), max_size_(max_size), directory_size_(kCountSize) {}

platform::Status ArchiveWriter::Begin() {
  const uint8_t room[kHeaderSize] = {};
  platform::Status written = sink_.Write(room, sizeof room);
  if (written.ok()) position_ = kHeaderSize;
  return written;
}

WriteOutcome ArchiveWriter::AppendData(const void* data, size_t count) {
  // Room for the directory so far is kept back: at position 90 with a directory of 20 and a limit
  // of 120, 10 more bytes fit and 11 do not.
  if (position_ + count + directory_size_ > max_size_) return {WriteEnd::kTooLarge};
  platform::Status written = sink_.Write(data, count);
  if (written.ok()) position_ += count;
  return Written(std::move(written));
}

void ArchiveWriter::AddItem(const TPAKItem& item) {
  items_.push_back(item);
  directory_size_ += RecordSize(item.Name);
}

WriteOutcome ArchiveWriter::Finish() {
  // Checked again because AddItem grows the directory without a check.
  if (position_ + directory_size_ > max_size_) return {WriteEnd::kTooLarge};
  const Bytes directory = EncodeDirectory(items_);
  platform::Status written = sink_.Write(directory.data(), directory.size());
  if (!written.ok()) return Written(std::move(written));
  uint8_t header[kHeaderSize];
  header[0] = method_;
  // position_ was not moved past the directory, so it is still the directory's offset.
  StoreLE32(header + 1, static_cast<uint32_t>(position_));
  return Written(sink_.WriteAt(0, header, sizeof header));
}

Bytes EncodeDirectory(const std::vector<TPAKItem>& items) {
  Bytes out;
  AppendLE32(out, static_cast<uint32_t>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    std::string name = items[i].Name;
    // Works on a copy, leaving the item's name as it was. The index takes part, so an entry's
    // place in the list matters.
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
