// make_bench_corpus [--scale PERCENT] FOLDER [game|small|huge|media]...: writes
// the benchmark's corpora into FOLDER/game/, FOLDER/small/ and FOLDER/huge/
// (all three when none is named). The same arguments give the same bytes on
// every machine. A corpus folder that already exists is refused, so that
// nothing is mixed with an older corpus: remove it first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/content.h"
#include "bench/corpus_plan.h"

namespace {

namespace fs = std::filesystem;

// The most of a file held in memory at once: a file of 2.5 MiB goes out as pieces of 1 MiB, 1 MiB
// and 0.5 MiB.
constexpr uint64_t kPieceSize = 1024 * 1024;

// An empty file never enters the loop but is still created by fopen. The caller passes the same
// buffer for every file, so its capacity can be reused.
bool WriteFile(const fs::path& path, const bench::PlannedFile& file, std::string& buffer) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool written = true;
  for (uint64_t offset = 0; written && offset < file.size; offset += kPieceSize) {
    buffer.clear();
    bench::AppendContent(file.kind, file.seed, offset,
                         static_cast<size_t>(std::min(kPieceSize, file.size - offset)), buffer);
    written = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
  }
  // fclose comes first in the condition so that the file is closed after a failed write too. Its
  // result counts, since buffered bytes may reach the disk only here.
  return std::fclose(out) == 0 && written;
}

bool WriteCorpus(const fs::path& root, const bench::CorpusPlan& plan) {
  std::error_code error;
  // create_directory makes one level only, so the parent must exist. For a directory that is
  // already there it returns false with no error set, which is how the message below tells the two
  // cases apart.
  if (!fs::create_directory(root, error)) {
    std::fprintf(stderr, "make_bench_corpus: cannot make %s: %s\n", root.c_str(),
                 error ? error.message().c_str() : "it exists already");
    return false;
  }
  for (const std::string& folder : plan.folders) {
    fs::create_directories(root / folder, error);
    if (error) {
      std::fprintf(stderr, "make_bench_corpus: %s: %s\n", folder.c_str(), error.message().c_str());
      return false;
    }
  }
  std::string buffer;
  uint64_t bytes = 0;
  for (const bench::PlannedFile& file : plan.files) {
    if (!WriteFile(root / file.path, file, buffer)) {
      std::perror(("make_bench_corpus: " + (root / file.path).string()).c_str());
      return false;
    }
    bytes += file.size;
  }
  std::printf("%s: %zu files in %zu folders, %llu bytes\n", root.filename().c_str(),
              plan.files.size(), plan.folders.size(), static_cast<unsigned long long>(bytes));
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_bench_corpus [--scale PERCENT] FOLDER [game|small|huge|media]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  uint64_t percent = 100;
  if (args.size() >= 2 && args[0] == "--scale") {
    percent = std::strtoull(args[1].c_str(), nullptr, 10);
    args.erase(args.begin(), args.begin() + 2);
    // strtoull gives 0 for text that does not begin with a number, so the test for 0 refuses that
    // as well.
    if (percent == 0 || percent > 100) return Usage();
  }
  if (args.empty()) return Usage();
  const fs::path folder = args[0];
  std::vector<std::string> names(args.begin() + 1, args.end());
  if (names.empty()) names = bench::CorpusNames();
  // Each corpus is planned and written before the next name is looked at. A name given twice fails
  // the second time, since its folder exists by then.
  for (const std::string& name : names) {
    bench::CorpusPlan plan;
    if (!bench::PlanCorpus(name, percent, plan)) return Usage();
    if (!WriteCorpus(folder / name, plan)) return 1;
  }
  return 0;
}
