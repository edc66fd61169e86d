#include "pak/directory_reader.h"

#include <new>

#include "pak/little_endian.h"
#include "pak/name_scramble.h"
#include "pak/sequential_reader.h"

namespace pak {

namespace {

constexpr uint32_t kMaxNameLen = 0x7FFFFFFF;

DirectoryResult Failed(DirectoryStatus status, uint64_t missing_bytes = 0) {
  DirectoryResult result;
  result.status = status;
  result.missing_bytes = missing_bytes;
  return result;
}

bool ReadLE32(SequentialReader& reader, uint32_t& value) {
  uint8_t bytes[4];
  if (!reader.Read(bytes, sizeof bytes)) return false;
  value = LoadLE32(bytes);
  return true;
}

// The directory read front to back, one entry at a time.
class DirectoryWalk {
 public:
  DirectoryWalk(ByteSource& archive, const TPAKHeader& header)
      : reader_(archive, header.DirOffset) {}

  // Reads the entry count. Every count and length is checked against the
  // bytes left in the file before anything is sized to it.
  DirectoryStatus Start(uint32_t& count) {
    const uint64_t remaining = reader_.Remaining();  // a failed read may take some
    if (!ReadLE32(reader_, count)) return Short(4, remaining);
    const int32_t signed_count = static_cast<int32_t>(count);
    if (signed_count < 0 || signed_count > kMaxEntryCount) return DirectoryStatus::kRangeError;
    count_ = count;
    if (uint64_t{count} * kMinEntrySize > reader_.Remaining()) {
      return Short(uint64_t{count} * kMinEntrySize, reader_.Remaining());
    }
    return DirectoryStatus::kLoaded;
  }

  // Reads the entry at `index` into `item`, its name restored; with
  // `keep_name` false the name is passed over and `item.Name` left as it is.
  DirectoryStatus Next(uint32_t index, TPAKItem& item, bool keep_name) {
    // The entries after this one need their least size each.
    const uint64_t after = uint64_t{count_ - index - 1} * kMinEntrySize;
    const uint64_t remaining = reader_.Remaining();  // a failed read may take some
    if (!ReadLE32(reader_, item.NameLen)) return Short(4 + 12 + after, remaining);
    if (item.NameLen > kMaxNameLen) return DirectoryStatus::kRangeError;
    if (uint64_t{item.NameLen} + 12 > reader_.Remaining()) {
      return Short(uint64_t{item.NameLen} + 12 + after, reader_.Remaining());
    }
    if (keep_name) {
      try {
        item.Name.resize(item.NameLen);
      } catch (const std::bad_alloc&) {
        return DirectoryStatus::kOutOfMemory;
      }
      if (!reader_.Read(reinterpret_cast<uint8_t*>(item.Name.data()), item.NameLen)) {
        return DirectoryStatus::kDamaged;
      }
      UnscrambleName(item.Name, index);
    } else if (!reader_.Skip(item.NameLen)) {
      return DirectoryStatus::kDamaged;
    }
    uint8_t fields[12];
    if (!reader_.Read(fields, sizeof fields)) return DirectoryStatus::kDamaged;
    item.Offset = LoadLE32(fields);
    item.Size = LoadLE32(fields + 4);
    item.PackedSize = LoadLE32(fields + 8);
    return DirectoryStatus::kLoaded;
  }

  // How many bytes the directory lacks at least, when kDamaged.
  uint64_t missing_bytes() const { return missing_bytes_; }

 private:
  // The directory needs `needed` bytes from a place where the file has
  // `remaining`.
  DirectoryStatus Short(uint64_t needed, uint64_t remaining) {
    missing_bytes_ = needed > remaining ? needed - remaining : 0;
    return DirectoryStatus::kDamaged;
  }

  SequentialReader reader_;
  uint32_t count_ = 0;
  uint64_t missing_bytes_ = 0;
};

}  // namespace

DirectoryResult ReadDirectory(ByteSource& archive, const TPAKHeader& header) {
  DirectoryWalk walk(archive, header);
  uint32_t count = 0;
  DirectoryStatus status = walk.Start(count);
  if (status != DirectoryStatus::kLoaded) return Failed(status, walk.missing_bytes());
  DirectoryResult result;
  try {
    result.items.resize(count);
  } catch (const std::bad_alloc&) {
    return Failed(DirectoryStatus::kOutOfMemory);
  }
  for (uint32_t i = 0; i < count; ++i) {
    status = walk.Next(i, result.items[i], true);
    if (status != DirectoryStatus::kLoaded) return Failed(status, walk.missing_bytes());
  }
  return result;
}

namespace {

// Walks the whole directory, one record at a time, handing each to `visit`
// until one cannot be read; names are kept for `visit` when `keep_names`.
template <typename Visit>
DirectoryStatus WalkEveryItem(DirectoryWalk& walk, bool keep_names, Visit visit) {
  uint32_t count = 0;
  DirectoryStatus status = walk.Start(count);
  TPAKItem item;
  for (uint32_t i = 0; i < count && status == DirectoryStatus::kLoaded; ++i) {
    status = walk.Next(i, item, keep_names);
    if (status == DirectoryStatus::kLoaded) visit(item);
  }
  return status;
}

}  // namespace

DirectoryStatus CheckDirectory(ByteSource& archive, const TPAKHeader& header,
                               uint64_t* missing_bytes) {
  DirectoryWalk walk(archive, header);
  const DirectoryStatus status = WalkEveryItem(walk, false, [](TPAKItem&) {});
  if (missing_bytes != nullptr) *missing_bytes = walk.missing_bytes();
  return status;
}

DirectoryStatus VisitDirectory(ByteSource& archive, const TPAKHeader& header,
                               const std::function<void(TPAKItem&)>& visit) {
  DirectoryWalk walk(archive, header);
  return WalkEveryItem(walk, true, visit);
}

uint32_t ClaimedEntryCount(ByteSource& archive, const TPAKHeader& header) {
  uint8_t bytes[4];
  if (archive.ReadAt(header.DirOffset, bytes, sizeof bytes) != sizeof bytes) return 0;
  const uint64_t room = (archive.Size() - header.DirOffset - sizeof bytes) / kMinEntrySize;
  const uint32_t claimed = LoadLE32(bytes);
  return claimed < room ? claimed : static_cast<uint32_t>(room);
}

}  // namespace pak
