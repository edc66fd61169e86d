// The model's prediction of a whole run of quorvane on Linux: from the
// tree in the working folder, the command line and whether standard output
// is a terminal, what the tree is afterwards, what reaches standard output
// and standard error, and the exit code.
#ifndef QUORVANE_TESTS_MODEL_MODEL_OUTCOME_H_
#define QUORVANE_TESTS_MODEL_MODEL_OUTCOME_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/tree.h"

namespace model {

struct Scene {
  e2e::Tree before;  // the working folder, archives included
  std::vector<std::string> arguments;
  bool stdout_terminal = false;
  // A file of `before` that has another name there (a hard link): the
  // other name, which holds the same bytes.
  std::map<std::string, std::string> other_names;
};

struct Outcome {
  int exit_code = 0;
  std::string out;
  std::string err;
  // For a wrong command line only the error line is predicted: `out`
  // starts with it and the usage text follows.
  bool usage_error = false;
  e2e::Tree after;
  // The regular files of `before` that the run must leave as they were:
  // the same file, times and permissions, not only the same bytes.
  std::set<std::string> left_alone;
  // The decisions of this round ("D1" to "D6") on whose new behaviour the
  // prediction depends: shown with a disagreement, to tell a program not
  // yet mended from a new finding. It changes nothing in the check.
  std::set<std::string> decisions;
};

Outcome Predict(const Scene& scene);

}  // namespace model

#endif  // QUORVANE_TESTS_MODEL_MODEL_OUTCOME_H_
