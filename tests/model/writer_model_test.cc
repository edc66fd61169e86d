// The library's ArchiveWriter on generated entries: files added whole or
// as streams in pieces of any size, folders, names it must refuse, over
// an old archive or none; the archive it writes is read back by the
// model's own reader and must hold exactly the entries taken, in order,
// those the old archive holds unchanged with its packed bytes.
//
// ModelWriter.Entries holds the rules the writer has always had (names the
// extractor or Windows would misread, empty data: WriteRefused, and the
// writer goes on as before). ModelWriter.NamesThePackerNeverMakes adds the
// names no packed folder can give: a file named like a folder ("d/"), an
// absolute name, "./a", a name given twice, a file beside a folder of its
// name ("f" and "f/g"); "a//b" may be refused or stored as "a/b".
//
// QUORVANE_MODEL_SEED, _CASES, _SECONDS, _SHOWN as for the model check;
// QUORVANE_MODEL_WRITER_ONE=SEED runs one case of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/pack.h"
#include "tests/e2e/tree.h"
#include "tests/model/case_generator.h"
#include "tests/model/dice.h"
#include "tests/model/differences.h"
#include "tests/model/model_archive.h"
#include "tests/model/model_packer.h"
#include "tests/model/pack_model_check.h"
#include "tests/temp_dir.h"

namespace model {
namespace {

using testing_support::TempDir;

constexpr uint64_t kDefaultSeed = 20261219;
constexpr uint64_t kCasesPerTest = 200;
constexpr uint64_t kCasesShownInFull = 20;

uint64_t FromEnvironment(const char* name, uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : otherwise;
}

struct Step {
  enum Kind { kAdd, kStream, kFolder } kind = kAdd;
  std::string name;
  std::string bytes;
  // What the writer must do: take it, refuse it, or (for "a//b") either
  // refuse it or store it under `stored_instead`.
  enum Expect { kTaken, kRefused, kRefusedOrStored } expect = kTaken;
  std::string stored_instead;
};

std::string Bytes(Dice& dice) {
  const size_t length = 1 + dice.Below(dice.Chance(10) ? 60000 : 1500);
  std::string bytes;
  const bool noise = dice.Chance(40);
  while (bytes.size() < length) {
    bytes += noise ? std::string(1, static_cast<char>(dice.Below(256)))
                   : dice.Pick(std::vector<std::string>{"gate ", "road\n", "\xC3\xBC", "x"});
  }
  bytes.resize(length);
  return bytes;
}

// Names of entries the writer takes: the packer's own forms.
std::string TakenName(Dice& dice) {
  const std::vector<std::string> parts = {
      "a", "b", "data", "x.lua", "\xC3\xA9t\xC3\xA9", "\xE4\xB8\xAD", "sp ace"};
  std::string name = dice.Pick(parts);
  for (size_t depth = dice.Below(3); depth > 0; --depth) name += "/" + dice.Pick(parts);
  return name;
}

bool Conflicts(const std::vector<Step>& steps, const std::string& name, bool folder) {
  const std::string entry = folder ? name + "/" : name;
  for (const Step& s : steps) {
    if (s.expect == Step::kRefused) continue;
    const std::string other = s.kind == Step::kFolder ? s.name + "/" : s.name;
    if (other == entry) return true;
    // A file and anything below a folder of its name.
    if (!folder && other.compare(0, name.size() + 1, name + "/") == 0) return true;
    if (s.kind != Step::kFolder && entry.compare(0, s.name.size() + 1, s.name + "/") == 0) {
      return true;
    }
  }
  return false;
}

// A name the packer never makes, and a step that gives it.
Step NeverMade(Dice& dice, const std::vector<Step>& steps, const std::string& bytes) {
  Step step;
  step.bytes = bytes;
  step.expect = Step::kRefused;
  std::vector<std::string> files, folders;
  for (const Step& s : steps) {
    if (s.expect != Step::kTaken) continue;
    (s.kind == Step::kFolder ? folders : files).push_back(s.name);
  }
  switch (dice.Below(7)) {
    case 0:
      step.name = TakenName(dice) + "/";  // a file named like a folder
      break;
    case 1:
      step.name = "/" + TakenName(dice);
      break;
    case 2:
      step.name = "./" + TakenName(dice);
      break;
    case 3: {
      const std::string name = TakenName(dice);
      const size_t slash = name.find('/');
      if (slash == std::string::npos) {
        step.name = "a//" + name;
        step.stored_instead = "a/" + name;
      } else {
        step.name = name.substr(0, slash) + "//" + name.substr(slash + 1);
        step.stored_instead = name;
      }
      step.expect =
          Conflicts(steps, step.stored_instead, false) ? Step::kRefused : Step::kRefusedOrStored;
      break;
    }
    case 4:  // a name given twice
      if (!files.empty()) {
        step.name = dice.Pick(files);
      } else if (!folders.empty()) {
        step.kind = Step::kFolder;
        step.name = dice.Pick(folders);
      } else {
        step.name = "/x";
      }
      break;
    case 5:  // a file where a folder is
      if (!files.empty() && files.front().find('/') != std::string::npos) {
        step.name = files.front().substr(0, files.front().find('/'));
      } else if (!folders.empty()) {
        step.name = folders.front();
      } else {
        step.name = "./x";
      }
      break;
    default:  // below a file
      step.name = files.empty() ? "/y" : files.front() + "/g";
      break;
  }
  if (dice.Chance(30) && step.kind != Step::kFolder) step.kind = Step::kStream;
  return step;
}

struct WriterCase {
  std::vector<Step> steps;
  uint8_t method = kZlib;
  int level = 6;
  std::string old;  // the old archive's bytes; empty for none
  std::string description;
};

WriterCase Generate(uint64_t seed, bool never_made) {
  Dice dice(seed);
  WriterCase c;
  c.method = dice.Chance(50) ? kZlib : kStored;
  c.level = static_cast<int>(dice.Below(10));
  const size_t count = 1 + dice.Below(10);
  for (size_t i = 0; i < count; ++i) {
    Step step;
    const size_t kind = dice.Below(100);
    step.kind = kind < 55 ? Step::kAdd : kind < 80 ? Step::kStream : Step::kFolder;
    step.name = TakenName(dice);
    if (step.kind != Step::kFolder) step.bytes = Bytes(dice);
    if (Conflicts(c.steps, step.name, step.kind == Step::kFolder)) continue;
    if (dice.Chance(8)) {
      // What the writer has always refused: a name the extractor or
      // Windows would misread, or no bytes at all.
      step.name = dice.Pick(std::vector<std::string>{"CON", "a:b", "x.", "a\\b", "q?", "../up",
                                                     "bell\x07", "nul.txt", ""});
      if (dice.Chance(30) && step.kind != Step::kFolder) {
        step.name = "empty" + std::to_string(i);
        step.bytes.clear();
      }
      step.expect = Step::kRefused;
    }
    c.steps.push_back(step);
    if (never_made && dice.Chance(25)) c.steps.push_back(NeverMade(dice, c.steps, Bytes(dice)));
  }
  if (never_made && dice.Chance(50)) c.steps.push_back(NeverMade(dice, c.steps, Bytes(dice)));
  // The old archive: some of the files as they are, changed, or damaged.
  if (dice.Chance(40)) {
    const uint8_t method = dice.Chance(75) ? c.method : (c.method == kZlib ? kStored : kZlib);
    std::string data;
    std::vector<Record> records;
    c.description += std::string("\nold archive ") + (method == kZlib ? "zlib" : "store") + ":";
    for (const Step& s : c.steps) {
      if (s.kind == Step::kFolder || s.bytes.empty() || dice.Chance(30)) continue;
      std::string bytes = s.bytes;
      const size_t what = dice.Below(10);
      if (what == 0) bytes[0] ^= 1;
      std::string packed =
          method == kZlib ? Deflate(bytes, static_cast<int>(dice.Below(10))) : bytes;
      if (what == 1) packed.back() ^= 0x40;
      records.push_back({s.name, static_cast<uint32_t>(5 + data.size()),
                         static_cast<uint32_t>(bytes.size()),
                         static_cast<uint32_t>(packed.size())});
      data += packed;
      c.description += "\n  " + Quoted(s.name) +
                       (what == 0   ? " other bytes"
                        : what == 1 ? " last byte flipped"
                                    : " same");
    }
    c.old = WriteArchive(method, data, records);
  }
  std::string steps;
  for (const Step& s : c.steps) {
    steps += std::string("\n  ") +
             (s.kind == Step::kAdd      ? "Add"
              : s.kind == Step::kStream ? "AddStream"
                                        : "AddFolder") +
             "(" + Quoted(s.name) +
             (s.kind == Step::kFolder ? "" : ", " + std::to_string(s.bytes.size()) + " bytes") +
             ")" +
             (s.expect == Step::kTaken     ? ""
              : s.expect == Step::kRefused ? " refused"
                                           : " refused, or stored as " + Quoted(s.stored_instead));
  }
  c.description =
      "seed " + std::to_string(seed) + ": " +
      (c.method == kZlib ? "zlib level " + std::to_string(c.level) : std::string("store")) + steps +
      c.description;
  return c;
}

// The old archive's entries by name, the later of a name given twice.
std::optional<Record> OldEntry(const std::string& old, const std::string& name) {
  ReadArchive read;
  if (old.empty() || ReadChecked(old, &read) != ArchiveState::kSound) return std::nullopt;
  std::optional<Record> found;
  for (const Record& r : read.records) {
    if (r.name == name) found = r;
  }
  return found;
}

std::string CheckWriterCase(uint64_t seed, bool never_made) {
  const WriterCase c = Generate(seed, never_made);
  TempDir dir;
  quorvane::PackOptions options;
  options.method = c.method == kZlib ? quorvane::Method::kZlib : quorvane::Method::kStore;
  options.level = c.level;
  if (!c.old.empty()) {
    testing_support::WriteBytes(dir / "old.pak", std::vector<uint8_t>(c.old.begin(), c.old.end()));
    options.base = dir / "old.pak";
  }
  PackOutcome expected;
  expected.method = c.method;
  const uint8_t old_method = c.old.empty() ? 255 : static_cast<uint8_t>(c.old[0]);
  std::string d;
  try {
    quorvane::ArchiveWriter writer(dir / "new.pak", options);
    Dice pieces(seed ^ 0x77);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      bool refused = false;
      try {
        switch (s.kind) {
          case Step::kAdd:
            writer.Add(s.name, s.bytes.data(), s.bytes.size());
            break;
          case Step::kStream: {
            size_t at = 0;
            writer.AddStream(s.name, [&](void* out, size_t capacity) {
              const size_t n = std::min({capacity, s.bytes.size() - at, 1 + pieces.Below(5000)});
              std::memcpy(out, s.bytes.data() + at, n);
              at += n;
              return n;
            });
            break;
          }
          case Step::kFolder:
            writer.AddFolder(s.name);
            break;
        }
      } catch (const quorvane::WriteRefused&) {
        refused = true;
      }
      const std::string step = "\n  step " + std::to_string(i + 1) + " " + Quoted(s.name);
      if (refused && s.expect == Step::kTaken) d += step + ": refused";
      if (!refused && s.expect == Step::kRefused) d += step + ": taken";
      if (refused) continue;
      PackedEntry entry;
      entry.name = s.kind == Step::kFolder ? s.name + "/" : s.name;
      if (s.expect == Step::kRefusedOrStored) entry.name = s.stored_instead;
      entry.folder = s.kind == Step::kFolder;
      entry.bytes = s.bytes;
      if (!entry.folder && old_method == c.method) {
        const std::optional<Record> old = OldEntry(c.old, entry.name);
        if (old) {
          const EntryData data = ReadEntryData(c.old, old_method, *old);
          const bool may_hold =
              old->size == s.bytes.size() &&
              (c.method == kStored
                   ? old->packed_size == old->size
                   : old->packed_size > 6 &&
                         old->packed_size <= s.bytes.size() + s.bytes.size() / 8 + 1024);
          if (may_hold && data.sound && data.bytes == s.bytes) {
            entry.old_packed = c.old.substr(old->offset, old->packed_size);
          }
        }
      }
      expected.entries.push_back(entry);
    }
    writer.Finish();
  } catch (const std::exception& e) {
    return c.description + "\n  the writer threw: " + e.what();
  }
  const e2e::Tree after = e2e::SnapshotTree(dir.path());
  e2e::Tree rest = after;
  rest.erase("new.pak");
  e2e::Tree only_old;
  if (!c.old.empty()) only_old["old.pak"] = c.old;
  if (rest != only_old) d += "\n  folder" + TreeDifference(only_old, rest);
  const auto written = after.find("new.pak");
  if (written == after.end()) {
    d += "\n  no archive";
  } else {
    d += ArchiveDifferences(expected, written->second);
  }
  return d.empty() ? "" : c.description + d;
}

void RunCases(bool never_made) {
  const auto check = [&](uint64_t seed) { return CheckWriterCase(seed, never_made); };
  if (const char* one = std::getenv("QUORVANE_MODEL_WRITER_ONE")) {
    const std::string found = check(std::strtoull(one, nullptr, 10));
    std::printf("%s\n", found.c_str());
    EXPECT_EQ(found, "");
    return;
  }
  const uint64_t seconds = FromEnvironment("QUORVANE_MODEL_SECONDS", 0);
  const uint64_t cases = FromEnvironment("QUORVANE_MODEL_CASES", kCasesPerTest * 2) / 2;
  uint64_t seed = FromEnvironment("QUORVANE_MODEL_SEED", kDefaultSeed) +
                  (never_made ? 400000000ull : 500000000ull);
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
      ADD_FAILURE() << "The writer disagrees with the model. " << found;
    } else {
      ADD_FAILURE() << "The writer disagrees with the model. seed " << seed;
    }
  }
  std::printf("model check (writer%s): %llu cases from seed %llu, %llu disagreements\n",
              never_made ? ", names the packer never makes" : "",
              static_cast<unsigned long long>(ran), static_cast<unsigned long long>(seed - ran),
              static_cast<unsigned long long>(failed));
}

TEST(ModelWriter, Entries) { RunCases(false); }
TEST(ModelWriter, NamesThePackerNeverMakes) { RunCases(true); }

}  // namespace
}  // namespace model
