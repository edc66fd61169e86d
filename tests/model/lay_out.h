// Laying an extractor case's working folder out on disk.
#ifndef QUORVANE_TESTS_MODEL_LAY_OUT_H_
#define QUORVANE_TESTS_MODEL_LAY_OUT_H_

#include <string>

#include "tests/model/case_generator.h"

namespace model {

// Lays the case's tree out under `root`: every file dated far back, so that
// a file written again shows in its time.
void Materialize(const Case& c, const std::string& root);

}  // namespace model

#endif  // QUORVANE_TESTS_MODEL_LAY_OUT_H_
