// make_many_entries COUNT store|zlib OUT.pak: writes an archive of COUNT tiny
// files (16 to 79 bytes each) spread over folders of 1000 files, for
// measuring how the extractor copes with many entries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "pak/pak_types.h"
#include "tools/archive_builder.h"

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[2], "store") != 0 && std::strcmp(argv[2], "zlib") != 0)) {
    std::fprintf(stderr, "usage: make_many_entries COUNT store|zlib OUT.pak\n");
    return 2;
  }
  const long count = std::atol(argv[1]);
  const uint8_t method = std::strcmp(argv[2], "zlib") == 0 ? pak::kMethodZlib : pak::kMethodStore;
  tools::ArchiveBuilder builder(method, 1);
  for (long i = 0; i < count; ++i) {
    if (i % 1000 == 0) builder.AddFolder("d" + std::to_string(i / 1000) + "/");
    const std::string content = "entry " + std::to_string(i) + " " + std::string(10 + i % 64, 'x');
    builder.AddFile("d" + std::to_string(i / 1000) + "/f" + std::to_string(i) + ".txt",
                    pak::Bytes(content.begin(), content.end()));
  }
  const pak::Bytes archive = builder.Finish();
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(archive.data()),
            static_cast<std::streamsize>(archive.size()));
  return out ? 0 : 1;
}
