// Writes an archive front to back without holding its data in memory: room
// for the header, then each entry's data as it comes, then the directory,
// and last the header, once the directory's offset is known.
#ifndef QUORVANE_PAK_ARCHIVE_WRITER_H_
#define QUORVANE_PAK_ARCHIVE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pak/pak_types.h"
#include "platform/outcome.h"

namespace pak {

// Where the archive's bytes go.
class ArchiveSink {
 public:
  virtual ~ArchiveSink() = default;
  // Appends; fails with the system's reason.
  virtual platform::Status Write(const void* data, size_t count) = 0;
  // Overwrites bytes already written.
  virtual platform::Status WriteAt(uint64_t position, const void* data, size_t count) = 0;
};

// Offsets and the directory's position are 32-bit, and a reader that takes
// the file's size as 32 bits must see the directory inside it: an archive
// stays below 4 GiB.
inline constexpr uint64_t kMaxArchiveSize = 0xFFFFFFFFu;

// The directory as stored: count, then each entry with its name scrambled.
Bytes EncodeDirectory(const std::vector<TPAKItem>& items);

// The bytes the directory takes for entries with these names.
uint64_t DirectorySize(const std::vector<std::string>& names);

// How adding to the archive ended: kFailed with the system's reason, or
// kTooLarge, with nothing written, when the archive would reach its most.
enum class WriteEnd { kDone, kFailed, kTooLarge };
using WriteOutcome = platform::Outcome<WriteEnd>;

class ArchiveWriter {
 public:
  ArchiveWriter(ArchiveSink& sink, uint8_t method, uint64_t max_size = kMaxArchiveSize);

  // Writes the header's room; call once, first.
  platform::Status Begin();
  // Where the next data byte goes: an entry's Offset.
  uint64_t position() const { return position_; }
  // Appends entry data; kTooLarge, before writing, when the data would
  // leave no room for the directory of the entries added so far.
  WriteOutcome AppendData(const void* data, size_t count);
  // Adds a directory record, made by MakeItem.
  void AddItem(const TPAKItem& item);
  // Writes the directory and then the header.
  WriteOutcome Finish();

 private:
  ArchiveSink& sink_;
  uint8_t method_;
  uint64_t max_size_;
  uint64_t position_ = 0;
  uint64_t directory_size_;
  std::vector<TPAKItem> items_;
};

}  // namespace pak

#endif  // QUORVANE_PAK_ARCHIVE_WRITER_H_
