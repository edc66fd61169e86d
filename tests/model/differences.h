// How a disagreement with the model is shown: briefly, where it starts.
#ifndef QUORVANE_TESTS_MODEL_DIFFERENCES_H_
#define QUORVANE_TESTS_MODEL_DIFFERENCES_H_

#include <string>

#include "tests/e2e/tree.h"

namespace model {

// Where two texts first differ, and a stretch of each from a little before.
std::string FirstDifference(const std::string& expected, const std::string& actual);

// The paths missing, unexpected or different in `actual`, one a line.
std::string TreeDifference(const e2e::Tree& expected, const e2e::Tree& actual);

}  // namespace model

#endif  // QUORVANE_TESTS_MODEL_DIFFERENCES_H_
