// The library's writing side against the packer's own run: Pack gives the
// archive and the entry outcomes `quorvane-pack` gives, ArchiveWriter fed
// the same files in the same order writes the same bytes, Diff gives the
// lines of `quorvane-pack --diff`, and what stops a run is an exception
// with the program's last line.
#include "quorvane/pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/pack_words.h"
#include "console/shared_texts.h"
#include "extractor/run.h"
#include "packer/diff_run.h"
#include "packer/pack_run.h"
#include "packer/pack_transcript.h"
#include "platform/process.h"
#include "tests/host_system.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"
#include "text/code_page_1252.h"

namespace quorvane {
namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

constexpr size_t kMiB = 1 << 20;

struct ProgramRun {
  int exit_code;
  std::vector<std::string> lines;  // without their line ends
};

ProgramRun RunPackProgram(const std::vector<std::string>& arguments) {
  testing_support::RecordingSink sink;
  console::Console console(sink);
  ProgramRun run{packer::RunPacker(arguments, console), {}};
  console.Flush();
  const std::string text = sink.Text();
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    run.lines.push_back(line);
    start = end + 1;
  }
  return run;
}

// The lines of a run that tell an entry's outcome.
std::vector<std::string> EntryLines(const ProgramRun& run) {
  std::vector<std::string> lines;
  for (const std::string& line : run.lines) {
    if (!line.empty() && line[0] == '[') lines.push_back(line);
  }
  return lines;
}

void WriteFile(const std::string& path, const Bytes& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteBytes(path, content);
}

// A tree with a file of each kind the packer treats its own way: small,
// incompressible, big enough to go in parts, empty, an empty folder, and
// names outside code page 1252 and unsafe ones where this system has them.
std::map<std::string, Bytes> WriteTree(const std::string& folder) {
  std::map<std::string, Bytes> files = {
      {"a/one", testing_support::RowsAndNoise(1, 1, 40)},
      {"a/rows", testing_support::RowsAndNoise(70000, 2, 40)},
      {"b/noise", testing_support::Noise(200000, 3)},
      {"b/big in parts", testing_support::RowsAndNoise(9 * kMiB + 5, 4, 40)},
      {"a/empty", {}},
  };
  // The test's own file helpers name files in the Windows code page, not
  // in UTF-8 as the programs do: names beyond ASCII, and one with "\",
  // where the system has them.
  if (!testing_support::RunningOnWindows()) {
    files["caf\xc3\xa9.txt"] = testing_support::RowsAndNoise(3000, 5, 40);
    files["\xe6\x97\xa5.txt"] = testing_support::RowsAndNoise(300, 6, 40);
    files["d/back\\slash"] = {'x'};
  }
  for (const auto& [name, content] : files) WriteFile(folder + name, content);
  std::filesystem::create_directories(folder + "c/empty folder");
  return files;
}

// The name of an entry's file on this system, from its name in the
// archive: where the system's names are UTF-8, the packer stored them in
// the code page, but for one not in it, which kept its own bytes.
std::string FileName(const PackEntryReport& entry, NameRule names) {
  if (names != NameRule::kCodePage1252 || !platform::FileNamesAreUtf8() ||
      entry.text == console::kNotInCodePage) {
    return entry.name;
  }
  return text::Cp1252ToUtf8(entry.name);
}

// Each entry's line as the packer's transcript would show it.
std::vector<std::string> LinesOf(const PackReport& report, NameRule names = NameRule::kUtf8) {
  std::vector<std::string> lines;
  const int64_t count = static_cast<int64_t>(report.entries.size());
  for (int64_t i = 0; i < count; ++i) {
    const PackEntryReport& entry = report.entries[static_cast<size_t>(i)];
    lines.push_back(console::ProgressText(i + 1, count, FileName(entry, names)) + entry.text);
  }
  return lines;
}

struct OptionsCase {
  const char* name;
  std::vector<std::string> arguments;
  PackOptions options;
};

PackOptions With(Method method, int level, NameRule names = NameRule::kUtf8) {
  PackOptions options;
  options.method = method;
  options.level = level;
  options.names = names;
  return options;
}

const OptionsCase kOptionsCases[] = {
    {"zlib at its default level", {}, With(Method::kZlib, 6)},
    {"stored", {"--store"}, With(Method::kStore, 6)},
    {"level 0: stored blocks", {"--level=0"}, With(Method::kZlib, 0)},
    {"level 9", {"--level=9"}, With(Method::kZlib, 9)},
    {"names in code page 1252",
     {"--names=cp1252"},
     With(Method::kZlib, 6, NameRule::kCodePage1252)},
};

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override { files_ = WriteTree(folder_); }

  // The packer's archive and its entry lines.
  ProgramRun PackWithProgram(std::vector<std::string> arguments, const std::string& archive) {
    arguments.push_back(archive);
    arguments.push_back(folder_);
    return RunPackProgram(arguments);
  }

  TempDir dir_;
  const std::string folder_ = dir_ / "tree/";
  std::map<std::string, Bytes> files_;
};

TEST_F(PackTest, PackWritesTheProgramsArchiveWithItsOutcomes) {
  for (const OptionsCase& c : kOptionsCases) {
    SCOPED_TRACE(c.name);
    const ProgramRun program = PackWithProgram(c.arguments, dir_ / "program.pak");
    ASSERT_EQ(program.exit_code, packer::kPackIncomplete);
    const PackReport report = Pack(dir_ / "library.pak", folder_, c.options);
    EXPECT_EQ(ReadBytes(dir_ / "library.pak"), ReadBytes(dir_ / "program.pak"));
    EXPECT_EQ(LinesOf(report, c.options.names), EntryLines(program));
    EXPECT_FALSE(report.complete());  // the empty file is left out
  }
}

TEST_F(PackTest, PackReportsEachOutcomeByItsKind) {
  const PackReport report = Pack(dir_ / "out.pak", folder_);
  std::map<std::string, PackOutcome> outcomes;
  for (const PackEntryReport& entry : report.entries) outcomes[entry.name] = entry.outcome;
  EXPECT_EQ(outcomes["a/one"], PackOutcome::kPacked);
  EXPECT_EQ(outcomes["a/empty"], PackOutcome::kLeftOut);
  EXPECT_EQ(outcomes["c/empty folder/"], PackOutcome::kFolder);
  if (!testing_support::RunningOnWindows()) {
    EXPECT_EQ(outcomes["d/back\\slash"], PackOutcome::kLeftOut);
  }
  std::filesystem::remove(folder_ + "a/empty");
  if (!testing_support::RunningOnWindows()) std::filesystem::remove(folder_ + "d/back\\slash");
  EXPECT_TRUE(Pack(dir_ / "out.pak", folder_).complete());
}

// Every file of the archive the packer wrote, added to the writer in the
// packer's order: whole, or as a stream in pieces of `piece` bytes.
void WriteLikeThePacker(const PackReport& report, const std::string& folder,
                        const std::string& path, const PackOptions& options, size_t piece) {
  ArchiveWriter writer(path, options);
  for (const PackEntryReport& entry : report.entries) {
    if (entry.outcome == PackOutcome::kFolder) {
      writer.AddFolder(entry.name);
      continue;
    }
    if (entry.outcome != PackOutcome::kPacked && entry.outcome != PackOutcome::kUnchanged) {
      continue;
    }
    // The file's own name is this system's: UTF-8.
    const std::string file_name =
        options.names == NameRule::kCodePage1252 ? text::Cp1252ToUtf8(entry.name) : entry.name;
    const Bytes content = ReadBytes(folder + file_name);
    if (piece == 0) {
      writer.Add(entry.name, content);
      continue;
    }
    size_t position = 0;
    writer.AddStream(entry.name, [&](void* out, size_t capacity) {
      const size_t count = std::min({capacity, piece, content.size() - position});
      std::copy(content.begin() + static_cast<ptrdiff_t>(position),
                content.begin() + static_cast<ptrdiff_t>(position + count),
                static_cast<uint8_t*>(out));
      position += count;
      return count;
    });
  }
  writer.Finish();
}

// Each whole, and as streams in pieces smaller than a part, and bigger
// (with a start that is not a part's).
TEST_F(PackTest, WriterGivenTheSameFilesWritesTheProgramsBytes) {
  for (const OptionsCase& c : kOptionsCases) {
    PackWithProgram(c.arguments, dir_ / "program.pak");
    const PackReport report = Pack(dir_ / "library.pak", folder_, c.options);
    for (const size_t piece : {size_t{0}, size_t{1000}, kMiB + 3}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      WriteLikeThePacker(report, folder_, dir_ / "writer.pak", c.options, piece);
      EXPECT_EQ(ReadBytes(dir_ / "writer.pak"), ReadBytes(dir_ / "program.pak"));
    }
  }
}

// Every file and folder of `folder`: a folder as "name/" with no bytes.
std::map<std::string, Bytes> Tree(const std::string& folder) {
  std::map<std::string, Bytes> tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = item.path().lexically_relative(folder).generic_string();
    tree[item.is_directory() ? name + "/" : name] =
        item.is_directory() ? Bytes{} : ReadBytes(item.path().string());
  }
  return tree;
}

// What the extractor makes of the archives Pack and the writer write is
// the folder, but for what the format cannot hold.
TEST_F(PackTest, ExtractingWhatPackWroteGivesTheFolderBack) {
  std::filesystem::remove(folder_ + "a/empty");
  std::filesystem::remove(folder_ + "\xe6\x97\xa5.txt");  // not in the code page
  if (!testing_support::RunningOnWindows()) std::filesystem::remove(folder_ + "d/back\\slash");
  for (const OptionsCase& c : kOptionsCases) {
    SCOPED_TRACE(c.name);
    TempDir out;
    const PackReport report = Pack(out / "packed.pak", folder_, c.options);
    ASSERT_TRUE(report.complete());
    WriteLikeThePacker(report, folder_, out / "written.pak", c.options, 1000);
    std::vector<std::string> arguments = {"-q", "-C", out.path(), out / "packed.pak",
                                          out / "written.pak"};
    if (c.options.names == NameRule::kCodePage1252)
      arguments.insert(arguments.begin(), "--names=cp1252");
    testing_support::RecordingSink sink;
    console::Console console(sink);
    console::Console errors(sink);
    EXPECT_EQ(extractor::Run(arguments, console, errors), extractor::kExitSuccess) << sink.Text();
    EXPECT_EQ(Tree(out / "packed"), Tree(folder_));
    EXPECT_EQ(Tree(out / "written"), Tree(folder_));
  }
}

// An old archive packed at another level than the new one: an entry taken
// unchanged keeps its old bytes, which the new level would not make.
TEST_F(PackTest, PackAndWriterTakeUnchangedEntriesFromTheOldArchiveAsTheProgramDoes) {
  for (const Method method : {Method::kZlib, Method::kStore}) {
    SCOPED_TRACE(method == Method::kZlib ? "zlib" : "stored");
    const std::vector<std::string> store =
        method == Method::kStore ? std::vector<std::string>{"--store"} : std::vector<std::string>{};
    std::vector<std::string> old_arguments = store;
    old_arguments.push_back("--level=1");
    ASSERT_EQ(PackWithProgram(old_arguments, dir_ / "old.pak").exit_code, packer::kPackIncomplete);
    Bytes changed = files_["a/rows"];
    changed[500] ^= 1;
    WriteFile(folder_ + "a/rows", changed);
    WriteFile(folder_ + "a/new", {'n', 'e', 'w'});

    std::vector<std::string> arguments = store;
    arguments.insert(arguments.end(), {"--base", dir_ / "old.pak"});
    const ProgramRun program = PackWithProgram(arguments, dir_ / "program.pak");
    PackOptions options = With(method, 6);
    options.base = dir_ / "old.pak";
    const PackReport report = Pack(dir_ / "library.pak", folder_, options);
    EXPECT_EQ(ReadBytes(dir_ / "library.pak"), ReadBytes(dir_ / "program.pak"));
    EXPECT_EQ(LinesOf(report), EntryLines(program));
    std::map<std::string, PackOutcome> outcomes;
    for (const PackEntryReport& entry : report.entries) outcomes[entry.name] = entry.outcome;
    EXPECT_EQ(outcomes["a/one"], PackOutcome::kUnchanged);
    EXPECT_EQ(outcomes["a/rows"], PackOutcome::kPacked);

    WriteLikeThePacker(report, folder_, dir_ / "writer.pak", options, 0);
    EXPECT_EQ(ReadBytes(dir_ / "writer.pak"), ReadBytes(dir_ / "program.pak"));
    WriteFile(folder_ + "a/rows", files_["a/rows"]);
    std::filesystem::remove(folder_ + "a/new");
  }
}

// Diff against --diff: the same rows, and same() where the program exits 0.
TEST_F(PackTest, DiffGivesTheProgramsLines) {
  ASSERT_EQ(PackWithProgram({}, dir_ / "old.pak").exit_code, packer::kPackIncomplete);
  struct Step {
    const char* name;
    std::function<void()> change;
    bool same;
  };
  const Step steps[] = {
      {"nothing changed", [] {}, true},
      {"a file changed",
       [&] {
         Bytes changed = files_["a/rows"];
         changed[7] ^= 1;
         WriteFile(folder_ + "a/rows", changed);
       },
       false},
      {"a file added", [&] { WriteFile(folder_ + "b/added", {'+'}); }, false},
      {"a file removed", [&] { std::filesystem::remove(folder_ + "a/one"); }, false},
      {"a folder replaced by a file",
       [&] {
         std::filesystem::remove_all(folder_ + "c");
         WriteFile(folder_ + "c", {'c'});
       },
       false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    const ProgramRun program = RunPackProgram({"--diff", dir_ / "old.pak", folder_});
    const DiffReport report = Diff(dir_ / "old.pak", folder_);
    std::vector<std::string> lines;
    const int64_t count = static_cast<int64_t>(report.rows.size());
    for (int64_t i = 0; i < count; ++i) {
      const DiffRow& row = report.rows[static_cast<size_t>(i)];
      lines.push_back(console::ProgressText(i + 1, count, row.name) + row.text);
    }
    EXPECT_EQ(lines, EntryLines(program));
    EXPECT_EQ(report.same(), step.same);
    EXPECT_EQ(program.exit_code == packer::kDiffSame, step.same);
  }
}

TEST_F(PackTest, DiffTellsEachChangeByItsKind) {
  ASSERT_EQ(PackWithProgram({}, dir_ / "old.pak").exit_code, packer::kPackIncomplete);
  Bytes changed = files_["a/rows"];
  changed[7] ^= 1;
  WriteFile(folder_ + "a/rows", changed);
  WriteFile(folder_ + "b/added", {'+'});
  std::filesystem::remove(folder_ + "a/one");
  std::map<std::string, Change> changes;
  for (const DiffRow& row : Diff(dir_ / "old.pak", folder_).rows) changes[row.name] = row.change;
  EXPECT_EQ(changes["a/rows"], Change::kChanged);
  EXPECT_EQ(changes["b/added"], Change::kAdded);
  EXPECT_EQ(changes["a/one"], Change::kRemoved);
  EXPECT_EQ(changes["b/noise"], Change::kSame);
  EXPECT_EQ(changes["a/empty"], Change::kLeftOut);
}

}  // namespace
}  // namespace quorvane
