// Fuzz target: the whole extraction of one archive in a scratch folder.
// Any harm found (see ExtractInScratch) stops the fuzzer with the reason;
// crashes, leaks and undefined behaviour are the sanitizers' to catch.
#include <cstdio>
#include <cstdlib>

#include "fuzz/extract_in_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = fuzz::ExtractInScratch(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "extraction did harm: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
