// Seeded cases for the packer's model check: a folder to pack with every
// kind of thing a folder holds, old archives sound, damaged or missing,
// and a command line.
#ifndef QUORVANE_TESTS_MODEL_PACK_CASE_GENERATOR_H_
#define QUORVANE_TESTS_MODEL_PACK_CASE_GENERATOR_H_

#include <cstdint>
#include <string>

#include "tests/model/model_packer.h"

namespace model {

struct PackCase {
  uint64_t seed = 0;
  PackScene scene;
  std::string description;
};

PackCase GeneratePackCase(uint64_t seed);

}  // namespace model

#endif  // QUORVANE_TESTS_MODEL_PACK_CASE_GENERATOR_H_
