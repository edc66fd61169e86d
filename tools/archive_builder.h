// Builds archives in memory, all at once, for the shipped samples, the
// measuring tools and the test fixtures; entries may be given with any field
// values, so damaged archives can be built on purpose too. The program
// itself writes archives with the streaming pak::ArchiveWriter, which this
// builder also goes through, so the format is encoded in one place.
#ifndef QUORVANE_TOOLS_ARCHIVE_BUILDER_H_
#define QUORVANE_TOOLS_ARCHIVE_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pak/pak_types.h"

namespace tools {

using pak::Bytes;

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
  // Adds a directory record exactly as given.
  void AddItem(const pak::TPAKItem& item);

  // The whole archive: header, data, then the directory.
  Bytes Finish() const;

 private:
  uint8_t method_;
  int zlib_level_;
  Bytes data_;  // starts with the header's room
  std::vector<pak::TPAKItem> items_;
};

}  // namespace tools

#endif  // QUORVANE_TOOLS_ARCHIVE_BUILDER_H_
