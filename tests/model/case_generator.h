// Seeded cases for the model check: hostile archives, a tree already in
// the working folder, and a command line.
#ifndef QUORVANE_TESTS_MODEL_CASE_GENERATOR_H_
#define QUORVANE_TESTS_MODEL_CASE_GENERATOR_H_

#include <cstdint>
#include <set>
#include <string>

#include "tests/model/model_outcome.h"

namespace model {

struct Case {
  uint64_t seed = 0;
  Scene scene;
  // Files of scene.before made read-only.
  std::set<std::string> read_only;
  // Enough to write the case down as an end-to-end table row.
  std::string description;
};

Case GenerateCase(uint64_t seed);

// A name as C source would spell it.
std::string Quoted(const std::string& bytes);

}  // namespace model

#endif  // QUORVANE_TESTS_MODEL_CASE_GENERATOR_H_
