// Fuzz target: the header test and the directory reader alone, in memory.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pak/byte_source.h"
#include "pak/directory_reader.h"
#include "pak/header.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "directory reader: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pak::MemoryByteSource archive(std::vector<uint8_t>(data, data + size));
  pak::TPAKHeader header;
  if (!pak::CheckHeader(archive, header)) return 0;
  if (header.Method > pak::kMethodZlib || header.DirOffset > size) Fail("accepted a non-archive");
  const pak::DirectoryResult directory = pak::ReadDirectory(archive, header);
  // A listing checks the directory and then reads it entry by entry: it
  // must find what the whole read finds.
  const pak::DirectoryStatus checked = pak::CheckDirectory(archive, header);
  if (checked != directory.status && directory.status != pak::DirectoryStatus::kOutOfMemory) {
    Fail("checking the directory differs from reading it");
  }
  if (directory.status == pak::DirectoryStatus::kLoaded) {
    size_t visited = 0;
    const pak::DirectoryStatus status =
        pak::VisitDirectory(archive, header, [&](const pak::TPAKItem& item) {
          if (visited == directory.items.size()) Fail("more entries visited than read");
          const pak::TPAKItem& read = directory.items[visited++];
          if (item.Name != read.Name || item.Offset != read.Offset || item.Size != read.Size ||
              item.PackedSize != read.PackedSize) {
            Fail("an entry visited differs from the one read");
          }
        });
    if (status != pak::DirectoryStatus::kLoaded || visited != directory.items.size()) {
      Fail("visiting the directory differs from reading it");
    }
  }
  if (directory.status != pak::DirectoryStatus::kLoaded) {
    if (!directory.items.empty()) Fail("entries kept from a directory that did not load");
    return 0;
  }
  // Every entry loaded took at least its fixed fields and its name from the
  // file: the list can never be larger than the bytes behind DirOffset.
  uint64_t used = 4;
  for (const pak::TPAKItem& item : directory.items) {
    if (item.Name.size() != item.NameLen) Fail("name length differs from NameLen");
    used += pak::kMinEntrySize + item.NameLen;
  }
  if (header.DirOffset + used > size) Fail("directory larger than the file");
  return 0;
}
