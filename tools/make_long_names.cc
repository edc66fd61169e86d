// make_long_names COUNT REPEATS UNIT OUT.pak: writes a stored archive of COUNT
// one-byte files, each named UNIT written REPEATS times and then "x" and the
// file's number (say "/" a million times: one long run of separators), for
// measuring how the extractor copes with long names.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pak/pak_types.h"
#include "tools/archive_builder.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_long_names COUNT REPEATS UNIT OUT.pak\n");
    return 2;
  }
  const long count = std::atol(argv[1]);
  const long repeats = std::atol(argv[2]);
  const std::string unit = argv[3];
  std::string run;
  run.reserve(unit.size() * static_cast<size_t>(repeats));
  for (long i = 0; i < repeats; ++i) run += unit;
  tools::ArchiveBuilder builder(pak::kMethodStore);
  for (long i = 0; i < count; ++i) builder.AddFile(run + "x" + std::to_string(i), {'1'});
  const pak::Bytes archive = builder.Finish();
  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(archive.data()),
            static_cast<std::streamsize>(archive.size()));
  return out ? 0 : 1;
}
