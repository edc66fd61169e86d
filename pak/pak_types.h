// Records of the PAK archive format.
//
// An archive is a 5-byte header (method byte, then the little-endian offset
// of the directory), the entries' data anywhere after it, and the directory:
// a signed 32-bit entry count followed by that many entries, each a 32-bit
// name length, the scrambled name bytes and three 32-bit fields.
#ifndef QUORVANE_PAK_PAK_TYPES_H_
#define QUORVANE_PAK_PAK_TYPES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace pak {

inline constexpr uint8_t kMethodStore = 0;
inline constexpr uint8_t kMethodZlib = 1;

inline constexpr size_t kHeaderSize = 5;
// NameLen before the name, Offset, Size and PackedSize after it.
inline constexpr uint64_t kMinEntrySize = 4 + 12;

struct TPAKHeader {
  uint8_t Method = 0;
  uint32_t DirOffset = 0;
};

struct TPAKItem {
  uint32_t NameLen = 0;
  std::string Name;  // restored bytes, exactly NameLen of them; may hold 0 bytes
  uint32_t Offset = 0;
  uint32_t Size = 0;
  uint32_t PackedSize = 0;
};

using TPAKDirectory = std::vector<TPAKItem>;

using Bytes = std::vector<uint8_t>;

// A directory record with the fields as given and NameLen from the name:
// every record the program makes comes from here, so the two stay in step.
TPAKItem MakeItem(const std::string& name, uint32_t offset, uint32_t size, uint32_t packed_size);

// An entry without data stands for a folder.
inline bool IsFolderEntry(const TPAKItem& item) { return item.Size == 0 || item.PackedSize == 0; }

}  // namespace pak

#endif  // QUORVANE_PAK_PAK_TYPES_H_
