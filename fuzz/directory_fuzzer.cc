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
