// The packer's model check, shared by its cases: laying a scene out on
// disk, and holding a run's outcome against the prediction.
#ifndef QUORVANE_TESTS_MODEL_PACK_MODEL_CHECK_H_
#define QUORVANE_TESTS_MODEL_PACK_MODEL_CHECK_H_

#include <string>

#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/model/model_packer.h"

namespace model {

// Makes the scene's tree under `root` (which ends in "/"): files, folders,
// links, named pipes, permissions 000 where the scene says, and, for a run
// as an ordinary user, every other folder open to all. "" or what failed.
std::string LayOutPackScene(const PackScene& scene, const std::string& root);

// What differs between the prediction and a run whose working folder is
// `after` afterwards; "" for nothing.
std::string PackDifferences(const PackOutcome& expected, const e2e::RunResult& run,
                            const e2e::Tree& after);

// What differs between the archive the model expects and `file`.
std::string ArchiveDifferences(const PackOutcome& expected, const std::string& file);

}  // namespace model

#endif  // QUORVANE_TESTS_MODEL_PACK_MODEL_CHECK_H_
