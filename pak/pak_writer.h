// Builds archives in memory: the mirror image of the reader. Used for the
// shipped samples and the test fixtures; entries may be given with any
// field values, so damaged archives can be built on purpose too.
#ifndef QUORVANE_PAK_PAK_WRITER_H_
#define QUORVANE_PAK_PAK_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pak/pak_types.h"

namespace pak {

using Bytes = std::vector<uint8_t>;

// A directory record with the fields as given and NameLen from the name.
TPAKItem MakeItem(const std::string& name, uint32_t offset, uint32_t size, uint32_t packed_size);

// One complete zlib stream (header, deflate data, Adler-32 trailer).
Bytes CompressZlib(const Bytes& data, int level);

class ArchiveBuilder {
 public:
  explicit ArchiveBuilder(uint8_t method, int zlib_level = 6);

  // Adds a folder entry: no data, Size and PackedSize 0.
  void AddFolder(const std::string& name);
  // Adds a file entry, stored or compressed as the archive's method says.
  void AddFile(const std::string& name, const Bytes& content);
  // Appends raw bytes to the data area and returns their offset.
  uint32_t AppendData(const Bytes& data);
  // Adds a directory record exactly as given (NameLen is taken from Name).
  void AddItem(const TPAKItem& item);

  // The whole archive: header, data, then the directory.
  Bytes Finish() const;

 private:
  uint8_t method_;
  int zlib_level_;
  Bytes data_;  // starts with the header's room
  std::vector<TPAKItem> items_;
};

// The directory as stored: count, then each entry with its name scrambled.
Bytes EncodeDirectory(const std::vector<TPAKItem>& items);

}  // namespace pak

#endif  // QUORVANE_PAK_PAK_WRITER_H_
