#include "pak/directory_reader.h"

#include <new>

#include "pak/little_endian.h"
#include "pak/name_scramble.h"
#include "pak/sequential_reader.h"

namespace pak {

namespace {

constexpr uint32_t kMaxNameLen = 0x7FFFFFFF;

DirectoryResult Failed(DirectoryStatus status) {
  DirectoryResult result;
  result.status = status;
  return result;
}

bool ReadLE32(SequentialReader& reader, uint32_t& value) {
  uint8_t bytes[4];
  if (!reader.Read(bytes, sizeof bytes)) return false;
  value = LoadLE32(bytes);
  return true;
}

}  // namespace

DirectoryResult ReadDirectory(ByteSource& archive, const TPAKHeader& header) {
  SequentialReader reader(archive, header.DirOffset);
  uint32_t raw_count;
  if (!ReadLE32(reader, raw_count)) return Failed(DirectoryStatus::kDamaged);
  const int32_t count = static_cast<int32_t>(raw_count);
  if (count < 0 || count > kMaxEntryCount) {
    return Failed(DirectoryStatus::kRangeError);
  }
  if (static_cast<uint64_t>(count) * kMinEntrySize > reader.Remaining())
    return Failed(DirectoryStatus::kDamaged);

  DirectoryResult result;
  try {
    result.items.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return Failed(DirectoryStatus::kOutOfMemory);
  }
  for (uint32_t i = 0; i < raw_count; ++i) {
    TPAKItem& item = result.items[i];
    if (!ReadLE32(reader, item.NameLen)) return Failed(DirectoryStatus::kDamaged);
    if (item.NameLen > kMaxNameLen) {
      return Failed(DirectoryStatus::kRangeError);
    }
    if (uint64_t{item.NameLen} + 12 > reader.Remaining()) return Failed(DirectoryStatus::kDamaged);
    try {
      item.Name.resize(item.NameLen);
    } catch (const std::bad_alloc&) {
      return Failed(DirectoryStatus::kOutOfMemory);
    }
    uint8_t fields[12];
    if (!reader.Read(reinterpret_cast<uint8_t*>(item.Name.data()), item.NameLen) ||
        !reader.Read(fields, sizeof fields)) {
      return Failed(DirectoryStatus::kDamaged);
    }
    UnscrambleName(item.Name, i);
    item.Offset = LoadLE32(fields);
    item.Size = LoadLE32(fields + 4);
    item.PackedSize = LoadLE32(fields + 8);
  }
  return result;
}

}  // namespace pak
