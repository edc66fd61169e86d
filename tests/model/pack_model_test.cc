// Runs quorvane-pack on generated cases and holds the whole outcome
// against the model's prediction: the exit code, standard output and
// error byte for byte, the archive written (read back by the model's own
// reader: names, order, sizes, what each entry inflates to, the old
// archive's packed bytes where an entry was taken from it, the layout byte
// for byte), and the rest of the working folder file by file.
//
// The environment variables are the model check's (model_check_test.cc):
// QUORVANE_MODEL_SEED, QUORVANE_MODEL_CASES, QUORVANE_MODEL_SECONDS,
// QUORVANE_MODEL_SHOWN, and QUORVANE_MODEL_PACK_ONE=SEED for one case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/model/case_generator.h"
#include "tests/model/model_archive.h"
#include "tests/model/pack_case_generator.h"
#include "tests/model/pack_model_check.h"
#include "tests/temp_dir.h"

namespace model {
namespace {

using testing_support::TempDir;

constexpr uint64_t kDefaultSeed = 20261217;
constexpr uint64_t kCasesPerShard = 200;
constexpr uint64_t kCasesShownInFull = 20;

uint64_t FromEnvironment(const char* name, uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : otherwise;
}

// Runs one case: "" when the packer did what the model says.
std::string CheckPackCase(uint64_t seed) {
  const PackCase c = GeneratePackCase(seed);
  PackOutcome expected;
  try {
    expected = PredictPack(c.scene);
  } catch (const std::exception& e) {
    return c.description + "\n  the model cannot predict this case: " + e.what();
  }
  TempDir dir;
  std::string laid_out = LayOutPackScene(c.scene, dir.path());
  if (!laid_out.empty()) return c.description + "\n  " + laid_out;
  e2e::RunOptions options;
  options.stdout_terminal = c.scene.stdout_terminal;
  options.as_ordinary_user = c.scene.as_ordinary_user;
  options.time_limit = std::chrono::milliseconds(30000);
  const e2e::RunResult run = e2e::RunPacker(dir.path(), c.scene.arguments, options);
  if (run.err == e2e::kCannotDropRoot) return "";  // no ordinary user here
  const std::string differences = PackDifferences(expected, run, e2e::SnapshotTree(dir.path()));
  return differences.empty() ? "" : c.description + differences;
}

void RunShard(uint64_t shard) {
  if (const char* one = std::getenv("QUORVANE_MODEL_PACK_ONE")) {
    if (shard == 0) {
      const std::string found = CheckPackCase(std::strtoull(one, nullptr, 10));
      std::printf("%s\n", found.c_str());
      EXPECT_EQ(found, "");
    }
    return;
  }
  const uint64_t seconds = FromEnvironment("QUORVANE_MODEL_SECONDS", 0);
  // Half the extractor's count: a packing case runs the program once too,
  // but lays out more.
  const uint64_t cases = FromEnvironment("QUORVANE_MODEL_CASES", kCasesPerShard * 2) / 2;
  uint64_t seed = FromEnvironment("QUORVANE_MODEL_SEED", kDefaultSeed) + shard * 100000000ull;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const uint64_t shown = FromEnvironment("QUORVANE_MODEL_SHOWN", kCasesShownInFull);
  uint64_t ran = 0, failed = 0;
  for (;; ++seed) {
    if (seconds == 0 ? ran == cases : std::chrono::steady_clock::now() >= end) break;
    ++ran;
    std::string found;
    try {
      found = CheckPackCase(seed);
    } catch (const std::exception& e) {
      found = "seed " + std::to_string(seed) + ": the check itself failed: " + e.what();
    }
    if (found.empty()) continue;
    ++failed;
    if (failed <= shown) {
      ADD_FAILURE() << "The packer disagrees with the model. " << found;
    } else {
      ADD_FAILURE() << "The packer disagrees with the model. seed " << seed;
    }
  }
  std::printf("model check (packer): %llu cases from seed %llu, %llu disagreements\n",
              static_cast<unsigned long long>(ran), static_cast<unsigned long long>(seed - ran),
              static_cast<unsigned long long>(failed));
}

TEST(ModelPack, Shard0) { RunShard(0); }
TEST(ModelPack, Shard1) { RunShard(1); }

}  // namespace
}  // namespace model
