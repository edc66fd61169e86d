// The benchmark corpora as plans: which folders, and which files of
// what kind, size and seed. Writing a plan out gives its corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/content.h"

namespace bench {

struct PlannedFile {
  std::string path;  // relative to the corpus's own folder, '/' between folders
  Content kind;
  uint64_t size;
  uint64_t seed;
};

struct CorpusPlan {
  std::vector<std::string> folders;  // parents before children; some stay empty
  std::vector<PlannedFile> files;
};

// The names PlanCorpus knows.
const std::vector<std::string>& CorpusNames();

// The plan of corpus `name` ("game", "small", "huge" or "media"). `percent` scales
// file counts and sizes down from the real corpus (100), for trying the
// benchmark out quickly. Returns false for an unknown name.
bool PlanCorpus(const std::string& name, uint64_t percent, CorpusPlan& plan);

}  // namespace bench
