// Writes the sample archives: make_samples FOLDER
#include <cstdio>
#include <string>

#include "pak/pak_types.h"
#include "tools/sample_archives.h"

namespace {

// Buffered bytes may reach the file only on closing, so fclose must succeed too. It stands first
// in the condition so that the file is closed even after a short write.
bool WriteFile(const std::string& path, const pak::Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

// FOLDER must exist already, since fopen does not create it. If the first sample fails, the second
// is not tried.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  if (!WriteFile(folder + "sample-store.pak", tools::SampleArchive(pak::kMethodStore)) ||
      !WriteFile(folder + "sample-zlib.pak", tools::SampleArchive(pak::kMethodZlib))) {
    std::perror("make_samples");
    return 1;
  }
  return 0;
}
