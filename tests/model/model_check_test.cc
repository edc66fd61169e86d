// Runs quorvane on generated cases and holds the whole outcome against the
// model's prediction: the exit code, standard output and error byte for
// byte, the working folder afterwards file by file, and the files that
// must have been left alone (same file, times and permissions).
//
// QUORVANE_MODEL_SEED sets the first seed (a fixed one by default),
// QUORVANE_MODEL_CASES the cases per shard, QUORVANE_MODEL_SECONDS runs
// fresh seeds for that long instead; QUORVANE_MODEL_ONE=SEED runs one case.
// QUORVANE_MODEL_SHOWN is how many disagreements are printed in full.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "core/archive.h"
#include "core/extract_entries.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/model/case_generator.h"
#include "tests/model/differences.h"
#include "tests/model/lay_out.h"
#include "tests/model/model_command_line.h"
#include "tests/model/model_outcome.h"
#include "tests/temp_dir.h"

namespace model {
namespace {

using e2e::kFolder;
using testing_support::TempDir;

constexpr uint64_t kDefaultSeed = 20261216;
constexpr uint64_t kCasesPerShard = 400;
constexpr uint64_t kCasesShownInFull = 20;  // QUORVANE_MODEL_SHOWN overrides it

uint64_t FromEnvironment(const char* name, uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : otherwise;
}

struct Identity {
  ino_t inode;
  mode_t mode;
  int64_t mtime_ns;
};

Identity IdentityOf(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return {0, 0, 0};
  return {info.st_ino, info.st_mode,
          static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The extract operation has no one to tell here.
class NoListener : public core::ExtractListener {
 public:
  void BeginEntry(const pak::TPAKItem&, size_t, size_t) override {}
  bool EndEntry(const core::EntryRecord&) override { return true; }
};

// The extract operation beneath the programs and the library on the same
// case, where the command line is one the library can be given:
// extracting one archive, named as it is (no mask), from the working
// folder into its own folder there; its tree must be the model's too. ""
// when it is, or when the case is none of these.
std::string CheckCore(const Case& c, const Outcome& expected) {
  const Options options = ParseCommandLine(
      c.scene.arguments, [&](const std::string& name) { return c.scene.before.count(name) != 0; });
  if (!options.error.empty() || options.list || options.json || options.test || options.to_stdout ||
      !options.folder.empty() || options.names.size() != 1) {
    return "";
  }
  const std::string& name = options.names[0];
  const auto at = c.scene.before.find(name);
  if (name.find_first_of("*?/\\") != std::string::npos || at == c.scene.before.end() ||
      at->second == kFolder || at->second.compare(0, 12, "<symlink to ") == 0) {
    return "";
  }
  const std::string stem = name.substr(0, name.rfind('.'));
  // Where the program picks another folder (".d" after the whole name).
  if (stem.empty() || stem == "." || stem == ".." || stem == name) return "";
  TempDir dir;
  Materialize(c, dir.path());
  core::ExtractSettings settings;
  settings.prefix = (dir / stem) + "/";
  settings.keep_existing = options.keep;
  settings.back_up_old = options.backup;
  settings.workers = 2;
  extract::RunArchives run_archives;
  run_archives.Add("", dir / name);
  settings.archives = &run_archives;
  core::EntrySelection selection({options.includes, options.excludes, options.cp1252});
  NoListener listener;
  // Not an archive, or a damaged directory: nothing is extracted.
  core::Archive archive;
  if (core::OpenArchive(dir / name, archive).Is(core::OpenEnd::kOpened) &&
      core::ReadEntries(archive).Is(pak::DirectoryStatus::kLoaded)) {
    (void)core::ExtractEntries(*archive.bytes, archive.header.Method, std::move(archive.entries),
                               selection, settings, listener);
  }
  const e2e::Tree after = e2e::SnapshotTree(dir.path());
  if (after == expected.after) return "";
  return c.description + "\n  the core's extract: tree" + TreeDifference(expected.after, after);
}

// Runs one case: "" when the program did what the model says, else what
// differs.
std::string CheckCase(uint64_t seed) {
  const Case c = GenerateCase(seed);
  Outcome expected;
  try {
    expected = Predict(c.scene);
  } catch (const std::exception& e) {
    return c.description + "\n  the model cannot predict this case: " + e.what();
  }
  TempDir dir;
  Materialize(c, dir.path());
  std::map<std::string, Identity> identities;
  for (const std::string& path : expected.left_alone) identities[path] = IdentityOf(dir / path);

  e2e::RunOptions options;
  options.stdout_terminal = c.scene.stdout_terminal;
  options.time_limit = std::chrono::milliseconds(30000);
  const e2e::RunResult run = e2e::RunQuorvane(dir.path(), c.scene.arguments, options);

  std::string differences;
  if (run.exit_code != expected.exit_code) {
    differences += "\n  exit code " + std::to_string(run.exit_code) + ", model " +
                   std::to_string(expected.exit_code) +
                   (run.signal != 0 ? " (signal " + std::to_string(run.signal) + ")" : "");
  }
  if (expected.usage_error) {
    if (run.out.compare(0, expected.out.size(), expected.out) != 0 ||
        run.out.find("\r\nUsage: quorvane") == std::string::npos) {
      differences += "\n  stdout " + FirstDifference(expected.out, run.out);
    }
  } else if (run.out != expected.out) {
    differences += "\n  stdout " + FirstDifference(expected.out, run.out);
  }
  if (run.err != expected.err)
    differences += "\n  stderr " + FirstDifference(expected.err, run.err);
  const e2e::Tree after = e2e::SnapshotTree(dir.path());
  if (after != expected.after) differences += "\n  tree" + TreeDifference(expected.after, after);
  for (const auto& [path, before] : identities) {
    const Identity now = IdentityOf(dir / path);
    if (now.inode != before.inode || now.mode != before.mode || now.mtime_ns != before.mtime_ns) {
      differences += "\n  " + Quoted(path) + " was not left alone (file, time or permissions)";
    }
  }
  if (differences.empty()) return CheckCore(c, expected);
  std::string decisions;
  for (const std::string& d : expected.decisions) decisions += " " + d;
  return c.description +
         "\n  the prediction rests on the decisions:" + (decisions.empty() ? " none" : decisions) +
         differences;
}

void RunShard(uint64_t shard) {
  if (const char* one = std::getenv("QUORVANE_MODEL_ONE")) {
    if (shard == 0) {
      const std::string found = CheckCase(std::strtoull(one, nullptr, 10));
      std::printf("%s\n", found.c_str());
      EXPECT_EQ(found, "");
    }
    return;
  }
  const uint64_t seconds = FromEnvironment("QUORVANE_MODEL_SECONDS", 0);
  const uint64_t cases = FromEnvironment("QUORVANE_MODEL_CASES", kCasesPerShard);
  uint64_t seed = FromEnvironment("QUORVANE_MODEL_SEED", kDefaultSeed) + shard * 100000000ull;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const uint64_t shown = FromEnvironment("QUORVANE_MODEL_SHOWN", kCasesShownInFull);
  uint64_t ran = 0, failed = 0;
  for (;; ++seed) {
    if (seconds == 0 ? ran == cases : std::chrono::steady_clock::now() >= end) break;
    ++ran;
    std::string found;
    try {
      found = CheckCase(seed);
    } catch (const std::exception& e) {
      found = "seed " + std::to_string(seed) + ": the check itself failed: " + e.what();
    }
    if (found.empty()) continue;
    ++failed;
    // The first disagreements are printed in full, so that each can become
    // an end-to-end table row; after that only their seeds, so that a
    // program far from the model does not flood the log.
    if (failed <= shown) {
      ADD_FAILURE() << "The program disagrees with the model. " << found;
    } else {
      ADD_FAILURE() << "The program disagrees with the model. seed " << seed;
    }
  }
  std::printf("model check: %llu cases from seed %llu, %llu disagreements\n",
              static_cast<unsigned long long>(ran), static_cast<unsigned long long>(seed - ran),
              static_cast<unsigned long long>(failed));
}

TEST(ModelCheck, Shard0) { RunShard(0); }
TEST(ModelCheck, Shard1) { RunShard(1); }
TEST(ModelCheck, Shard2) { RunShard(2); }
TEST(ModelCheck, Shard3) { RunShard(3); }

}  // namespace
}  // namespace model
