// The model check's cases again, with standard output failing: its reader
// gone at a generated point, /dev/full, a regular file under a file-size
// limit, or closed before the run starts. Where the point a write fails
// depends on buffering, what is held against the model are the rules that
// hold whatever the point:
// - a failed write stops the run; standard error gets one line,
//   "PROGRAM: standard output closed (Broken pipe)" for a reader gone,
//   "PROGRAM: cannot write to standard output (REASON)" otherwise, after
//   (with -p and -0, whose transcript is there) a prefix of the normal one;
// - standard output holds a prefix of what a normal run writes there;
// - quorvane exits with 2; every file is as a normal run leaves it or as it
//   was before, and no temporary file is left;
// - quorvane-pack: exit 1 with the old archive as it was and no new one,
//   or, failing at the last line (after the new archive took the old one's
//   place), the archive written in full and the normal exit code; --diff
//   and --dry-run exit with 2;
// - closed at the start: where standard output is what was asked for (-l,
//   --json, -l0, -t, -p, --diff, --dry-run) the same failure, "Bad file
//   descriptor", before anything is done; an extraction or a packing runs
//   as if it went to /dev/null.
//
// QUORVANE_MODEL_SEED, _CASES, _SECONDS and _SHOWN as for the model check;
// QUORVANE_MODEL_STDOUT_ONE=SEED runs one case of each program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/model/case_generator.h"
#include "tests/model/dice.h"
#include "tests/model/differences.h"
#include "tests/model/lay_out.h"
#include "tests/model/model_archive.h"
#include "tests/model/model_command_line.h"
#include "tests/model/model_outcome.h"
#include "tests/model/pack_case_generator.h"
#include "tests/model/pack_model_check.h"
#include "tests/temp_dir.h"

namespace model {
namespace {

using testing_support::TempDir;

constexpr uint64_t kDefaultSeed = 20261218;
constexpr uint64_t kCasesPerTest = 100;
constexpr uint64_t kCasesShownInFull = 20;
// A one-page pipe holds this much unread: a reader that leaves with more
// than this still to come makes a write fail for certain.
constexpr size_t kPipePage = 4096;

uint64_t FromEnvironment(const char* name, uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : otherwise;
}

enum class Failure { kReaderGone, kFull, kFileLimit, kClosedAtStart };

struct FailurePlan {
  Failure kind = Failure::kReaderGone;
  size_t read_before_leaving = 0;  // kReaderGone: 0 for a reader gone at the start
  uint64_t limit = 0;              // kFileLimit
  // Whether some write must fail: there is something to write past the
  // point.
  bool certain = false;
};

// How a failure is set up for a run whose normal standard output is
// `normal_out`; kFileLimit only where `limit_allowed` (no other file is
// written).
FailurePlan PlanFailure(Dice& dice, const std::string& normal_out, bool limit_allowed) {
  FailurePlan plan;
  const size_t kind = dice.Below(100);
  if (kind < 40) {
    plan.kind = Failure::kReaderGone;
    if (normal_out.size() > 2 * kPipePage && dice.Chance(70)) {
      plan.read_before_leaving = 1 + dice.Below(normal_out.size() - 2 * kPipePage);
    }
  } else if (kind < 65) {
    plan.kind = Failure::kFull;
  } else if (kind < 85 && limit_allowed) {
    plan.kind = Failure::kFileLimit;
    plan.limit = normal_out.empty() ? 0 : dice.Below(normal_out.size());
  } else {
    plan.kind = Failure::kClosedAtStart;
  }
  plan.certain = plan.kind != Failure::kClosedAtStart && !normal_out.empty();
  return plan;
}

std::string Describe(const FailurePlan& plan) {
  switch (plan.kind) {
    case Failure::kReaderGone:
      return plan.read_before_leaving == 0
                 ? " >(reader gone at the start)"
                 : " | head -c " + std::to_string(plan.read_before_leaving);
    case Failure::kFull:
      return " >/dev/full";
    case Failure::kFileLimit:
      return " >file (file size limit " + std::to_string(plan.limit) + ")";
    case Failure::kClosedAtStart:
      return " >&-";
  }
  return "";
}

std::string FailureLine(const std::string& program, const FailurePlan& plan) {
  switch (plan.kind) {
    case Failure::kReaderGone:
      return program + ": standard output closed (Broken pipe)\n";
    case Failure::kFull:
      return program + ": cannot write to standard output (No space left on device)\n";
    case Failure::kFileLimit:
      return program + ": cannot write to standard output (File too large)\n";
    case Failure::kClosedAtStart:
      return program + ": cannot write to standard output (Bad file descriptor)\n";
  }
  return "";
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// Runs `run` with standard output failing as planned; what reached it is
// in the result's `out` whatever it was.
e2e::RunResult RunFailing(const FailurePlan& plan, e2e::RunOptions options,
                          const std::function<e2e::RunResult(const e2e::RunOptions&)>& run) {
  TempDir elsewhere;
  switch (plan.kind) {
    case Failure::kReaderGone:
      if (plan.read_before_leaving == 0) {
        options.stdout_reader_closed = true;
      } else {
        options.stdout_read_then_close = plan.read_before_leaving;
      }
      break;
    case Failure::kFull:
      options.stdout_file = "/dev/full";
      break;
    case Failure::kFileLimit:
      options.stdout_file = elsewhere / "stdout";
      options.file_size_limit = plan.limit;
      break;
    case Failure::kClosedAtStart:
      options.stdout_closed = true;
      break;
  }
  e2e::RunResult result = run(options);
  if (plan.kind == Failure::kFileLimit) {
    const std::vector<uint8_t> bytes = testing_support::ReadBytes(elsewhere / "stdout");
    result.out.assign(bytes.begin(), bytes.end());
  }
  return result;
}

// Where the transcript shares standard error with the failure line: what
// comes before that line is a prefix of the normal transcript, its last
// line perhaps ended early.
std::string CheckSharedStderr(const std::string& normal_err, const std::string& err,
                              const std::string& line) {
  if (err.size() < line.size() || err.compare(err.size() - line.size(), line.size(), line) != 0) {
    return "\n  stderr does not end with the line " + Quoted(line) + FirstDifference(line, err);
  }
  std::string head = err.substr(0, err.size() - line.size());
  if (!StartsWith(normal_err, head)) {
    if (!head.empty() && head.back() == '\n') head.pop_back();
    if (!StartsWith(normal_err, head)) {
      return "\n  stderr before its last line is no prefix of the normal run's " +
             FirstDifference(normal_err, head);
    }
  }
  return "";
}

// What the entries of the run's archives give: where several entries go
// to one place, a run stopped early leaves an earlier one's bytes there.
std::set<std::string> EntryBytes(const e2e::Tree& before) {
  std::set<std::string> bytes;
  for (const auto& [path, what] : before) {
    ReadArchive archive;
    if (what == e2e::kFolder || ReadChecked(what, &archive) != ArchiveState::kSound) continue;
    for (const Record& r : archive.records) {
      bytes.insert(ReadEntryData(what, archive.method, r).bytes);
    }
  }
  return bytes;
}

// Every file as a normal run leaves it, as it was, or as one of the
// entries made it; nothing gone that a normal run keeps.
std::string CheckTreeBetween(const e2e::Tree& before, const e2e::Tree& normal,
                             const e2e::Tree& after) {
  std::string out;
  const std::set<std::string> entries = EntryBytes(before);
  for (const auto& [path, what] : after) {
    const auto n = normal.find(path);
    const auto b = before.find(path);
    if ((n == normal.end() || n->second != what) && (b == before.end() || b->second != what) &&
        entries.count(what) == 0) {
      out += "\n  " + Quoted(path) +
             " is neither as a normal run leaves it, nor as it was, nor an entry's bytes";
    }
  }
  for (const auto& [path, what] : before) {
    if (after.count(path) == 0 && normal.count(path) != 0) {
      out += "\n  " + Quoted(path) + " is gone";
    }
  }
  return out;
}

// A case's description once its standard output is no terminal.
std::string WithoutTerminal(std::string description) {
  const std::string terminal = " (stdout a terminal)";
  const size_t at = description.find(terminal);
  if (at != std::string::npos) description.erase(at, terminal.size());
  return description;
}

std::string CheckExtractorCase(uint64_t seed) {
  Case c = GenerateCase(seed);
  c.scene.stdout_terminal = false;
  c.description = WithoutTerminal(c.description);
  const Outcome normal = Predict(c.scene);
  if (normal.usage_error) return "";
  const Options options = ParseCommandLine(
      c.scene.arguments, [&](const std::string& name) { return c.scene.before.count(name) != 0; });
  const bool extracting = !options.list && !options.json && !options.test && !options.to_stdout;
  const bool transcript_on_stderr = options.to_stdout || options.null;
  Dice dice(seed ^ 0x5744);
  const FailurePlan plan = PlanFailure(dice, normal.out, !extracting);
  TempDir dir;
  Materialize(c, dir.path());
  e2e::RunOptions run_options;
  run_options.time_limit = std::chrono::milliseconds(30000);
  const e2e::RunResult run = RunFailing(plan, run_options, [&](const e2e::RunOptions& o) {
    return e2e::RunQuorvane(dir.path(), c.scene.arguments, o);
  });
  const e2e::Tree after = e2e::SnapshotTree(dir.path());
  const std::string line = FailureLine("quorvane", plan);
  std::string d;
  const auto expect_exit = [&](int code) {
    if (run.exit_code != code) {
      d += "\n  exit code " + std::to_string(run.exit_code) + ", expected " + std::to_string(code) +
           (run.signal != 0 ? " (signal " + std::to_string(run.signal) + ")" : "");
    }
  };
  if (plan.kind == Failure::kClosedAtStart && extracting) {
    // As if to /dev/null.
    expect_exit(normal.exit_code);
    if (run.err != normal.err) d += "\n  stderr " + FirstDifference(normal.err, run.err);
    if (after != normal.after) d += "\n  tree" + TreeDifference(normal.after, after);
  } else if (plan.kind == Failure::kClosedAtStart) {
    expect_exit(2);
    if (run.err != line) d += "\n  stderr " + FirstDifference(line, run.err);
    if (after != c.scene.before) d += "\n  tree" + TreeDifference(c.scene.before, after);
  } else if (!plan.certain) {
    expect_exit(normal.exit_code);
    if (run.out != normal.out) d += "\n  stdout " + FirstDifference(normal.out, run.out);
    if (run.err != normal.err) d += "\n  stderr " + FirstDifference(normal.err, run.err);
    if (after != normal.after) d += "\n  tree" + TreeDifference(normal.after, after);
  } else {
    expect_exit(2);
    if (!StartsWith(normal.out, run.out)) {
      d += "\n  stdout is no prefix of the normal run's " + FirstDifference(normal.out, run.out);
    }
    if (transcript_on_stderr) {
      d += CheckSharedStderr(normal.err, run.err, line);
    } else if (run.err != line) {
      d += "\n  stderr " + FirstDifference(line, run.err);
    }
    d += CheckTreeBetween(c.scene.before, normal.after, after);
  }
  if (d.empty()) return "";
  return c.description + Describe(plan) + "\n  normal run: exit " +
         std::to_string(normal.exit_code) + ", " + std::to_string(normal.out.size()) +
         " bytes out" + d;
}

std::string CheckPackerCase(uint64_t seed) {
  PackCase c = GeneratePackCase(seed);
  c.scene.stdout_terminal = false;
  c.description = WithoutTerminal(c.description);
  const PackOutcome normal = PredictPack(c.scene);
  const bool comparing =
      c.scene.arguments.end() !=
      std::find_if(c.scene.arguments.begin(), c.scene.arguments.end(), [](const std::string& a) {
        return a == "--dry-run" || StartsWith(a, "--diff");
      });
  Dice dice(seed ^ 0x5744);
  const FailurePlan plan = PlanFailure(dice, normal.out, comparing);
  TempDir dir;
  const std::string laid_out = LayOutPackScene(c.scene, dir.path());
  if (!laid_out.empty()) return c.description + "\n  " + laid_out;
  e2e::RunOptions run_options;
  run_options.as_ordinary_user = c.scene.as_ordinary_user;
  run_options.time_limit = std::chrono::milliseconds(30000);
  const e2e::RunResult run = RunFailing(plan, run_options, [&](const e2e::RunOptions& o) {
    return e2e::RunPacker(dir.path(), c.scene.arguments, o);
  });
  if (run.err == e2e::kCannotDropRoot) return "";
  const e2e::Tree after = e2e::SnapshotTree(dir.path());
  const std::string line = FailureLine("quorvane-pack", plan);
  std::string d;
  const auto exit_text = [&] {
    return "\n  exit code " + std::to_string(run.exit_code) +
           (run.signal != 0 ? " (signal " + std::to_string(run.signal) + ")" : "");
  };
  // The normal outcome, but for standard output and error.
  const auto as_normal = [&](const std::string& err) {
    if (run.exit_code != normal.exit_code)
      d += exit_text() + ", normal run's " + std::to_string(normal.exit_code);
    if (run.err != err) d += "\n  stderr " + FirstDifference(err, run.err);
    e2e::RunResult same = run;
    same.out = normal.out;
    same.err = normal.err;
    d += PackDifferences(normal, same, after);
  };
  const auto nothing_done = [&] {
    if (after != c.scene.before) d += "\n  tree" + TreeDifference(c.scene.before, after);
  };
  if (plan.kind == Failure::kClosedAtStart) {
    if (comparing) {
      if (run.exit_code != 2) d += exit_text() + ", expected 2";
      if (run.err != line) d += "\n  stderr " + FirstDifference(line, run.err);
      nothing_done();
    } else {
      as_normal("");
    }
  } else if (!plan.certain) {
    as_normal(normal.err);
    if (run.out != normal.out) d += "\n  stdout " + FirstDifference(normal.out, run.out);
  } else {
    if (!StartsWith(normal.out, run.out)) {
      d += "\n  stdout is no prefix of the normal run's " + FirstDifference(normal.out, run.out);
    }
    const auto expect_line = [&] {
      if (run.err != line) d += "\n  stderr " + FirstDifference(line, run.err);
    };
    // The last line is written after the new archive took the old one's
    // place: when it is the only line, the failure comes after that.
    const size_t last_line = normal.out.rfind('\n', normal.out.size() - 2);
    const bool only_the_last_line = last_line == std::string::npos;
    if (comparing) {
      expect_line();
      if (run.exit_code != 2) d += exit_text() + ", expected 2";
      nothing_done();
    } else if (run.exit_code == 1 && !only_the_last_line) {
      expect_line();
      nothing_done();
    } else if (normal.exit_code == 1) {
      expect_line();
      if (run.exit_code != 1) d += exit_text() + ", expected 1";
      nothing_done();
    } else {
      as_normal(line);
    }
  }
  if (d.empty()) return "";
  return c.description + Describe(plan) + "\n  normal run: exit " +
         std::to_string(normal.exit_code) + ", " + std::to_string(normal.out.size()) +
         " bytes out" + d;
}

void RunCases(const std::function<std::string(uint64_t)>& check, const char* program,
              uint64_t offset) {
  if (const char* one = std::getenv("QUORVANE_MODEL_STDOUT_ONE")) {
    const std::string found = check(std::strtoull(one, nullptr, 10));
    std::printf("%s\n", found.c_str());
    EXPECT_EQ(found, "");
    return;
  }
  const uint64_t seconds = FromEnvironment("QUORVANE_MODEL_SECONDS", 0);
  // A quarter of the model check's count: these cases are its cases again.
  const uint64_t cases = FromEnvironment("QUORVANE_MODEL_CASES", kCasesPerTest * 4) / 4;
  uint64_t seed = FromEnvironment("QUORVANE_MODEL_SEED", kDefaultSeed) + offset;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const uint64_t shown = FromEnvironment("QUORVANE_MODEL_SHOWN", kCasesShownInFull);
  uint64_t ran = 0, failed = 0;
  for (;; ++seed) {
    if (seconds == 0 ? ran == cases : std::chrono::steady_clock::now() >= end) break;
    ++ran;
    std::string found;
    try {
      found = check(seed);
    } catch (const std::exception& e) {
      found = "seed " + std::to_string(seed) + ": the check itself failed: " + e.what();
    }
    if (found.empty()) continue;
    ++failed;
    if (failed <= shown) {
      ADD_FAILURE() << program << " with standard output failing breaks its rules. " << found;
    } else {
      ADD_FAILURE() << program << " with standard output failing breaks its rules. seed " << seed;
    }
  }
  std::printf(
      "model check (%s, standard output failing): %llu cases from seed %llu, %llu "
      "disagreements\n",
      program, static_cast<unsigned long long>(ran), static_cast<unsigned long long>(seed - ran),
      static_cast<unsigned long long>(failed));
}

TEST(FailingStdout, Extractor) { RunCases(CheckExtractorCase, "quorvane", 0); }
TEST(FailingStdout, Packer) { RunCases(CheckPackerCase, "quorvane-pack", 300000000ull); }

}  // namespace
}  // namespace model
