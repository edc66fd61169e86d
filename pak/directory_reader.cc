#include "pak/directory_reader.h"

#include <new>

#include "pak/little_endian.h"
#include "pak/name_scramble.h"
#include "pak/sequential_reader.h"

namespace pak {

namespace {

constexpr uint32_t kMaxNameLen = 0x7FFFFFFF;

DirectoryResult Damaged() {
  DirectoryResult result;
  result.status = DirectoryStatus::kDamaged;
  return result;
}

DirectoryResult Fatal(platform::FaultKind kind, const void* address) {
  DirectoryResult result;
  result.status = DirectoryStatus::kFatal;
  result.fault = {kind, address};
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
  if (!ReadLE32(reader, raw_count)) return Damaged();
  const int32_t count = static_cast<int32_t>(raw_count);
  if (count < 0 || count > kMaxEntryCount) {
    return Fatal(platform::FaultKind::kRangeError, platform::CallSiteAddress());
  }
  if (static_cast<uint64_t>(count) * kMinEntrySize > reader.Remaining()) return Damaged();

  DirectoryResult result;
  try {
    result.items.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return Fatal(platform::FaultKind::kOutOfMemory, platform::CallSiteAddress());
  }
  for (uint32_t i = 0; i < raw_count; ++i) {
    TPAKItem& item = result.items[i];
    if (!ReadLE32(reader, item.NameLen)) return Damaged();
    if (item.NameLen > kMaxNameLen) {
      return Fatal(platform::FaultKind::kRangeError, platform::CallSiteAddress());
    }
    if (uint64_t{item.NameLen} + 12 > reader.Remaining()) return Damaged();
    try {
      item.Name.resize(item.NameLen);
    } catch (const std::bad_alloc&) {
      return Fatal(platform::FaultKind::kOutOfMemory, platform::CallSiteAddress());
    }
    uint8_t fields[12];
    if (!reader.Read(reinterpret_cast<uint8_t*>(item.Name.data()), item.NameLen) ||
        !reader.Read(fields, sizeof fields)) {
      return Damaged();
    }
    UnscrambleName(item.Name, i);
    item.Offset = LoadLE32(fields);
    item.Size = LoadLE32(fields + 4);
    item.PackedSize = LoadLE32(fields + 8);
  }
  return result;
}

}  // namespace pak
