// The library's Extract and Test against the extractor's run on the same
// archives: two fronts over core's one extract operation, each turning its
// records into reports or transcript lines on its own, must give the same
// tree on disk and, for each entry, the words that end its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/shared_texts.h"
#include "extractor/run.h"
#include "pak/pak_types.h"
#include "quorvane/archive.h"
#include "tests/host_system.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace quorvane {
namespace {

using pak::Bytes;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Every file and folder under `folder`: a folder as "name/" with no bytes.
std::map<std::string, Bytes> Tree(const std::string& folder) {
  std::map<std::string, Bytes> tree;
  // The directory iterator would throw on a missing folder; here it counts as an empty tree.
  if (!std::filesystem::exists(folder)) return tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    // Names are relative and use forward slashes, so trees under different roots compare equal on
    // any platform.
    const std::string name = item.path().lexically_relative(folder).generic_string();
    if (item.is_directory()) {
      tree[name + "/"] = {};
    } else {
      tree[name] = ReadBytes(item.path().string());
    }
  }
  return tree;
}

// A zlib entry whose stream is cut `cut` bytes short.
void AddCutEntry(tools::ArchiveBuilder& builder, const std::string& name, const Bytes& content,
                 size_t cut) {
  Bytes stream = tools::CompressZlib(content, 6);
  // `cut` must not exceed the stream's length, or the unsigned subtraction wraps.
  stream.resize(stream.size() - cut);
  // The record gets the full content size but the packed size of the cut stream. It agrees with
  // the bytes stored, so the damage shows only when the stream is inflated.
  const uint32_t offset = builder.AppendData(stream);
  builder.AddItem(pak::MakeItem(name, offset, static_cast<uint32_t>(content.size()),
                                static_cast<uint32_t>(stream.size())));
}

// The same entries under either method. `maps/deep/` has no folder entry of its own, so extracting
// two.map has to make that folder.
Bytes SoundArchive(uint8_t method) {
  tools::ArchiveBuilder builder(method);
  builder.AddFolder("maps/");
  builder.AddFile("maps/one.map", testing_support::RowsAndNoise(5000, 1, 40));
  builder.AddFile("maps/deep/two.map", testing_support::Noise(70000, 2));
  builder.AddFile("readme.txt", Text("hello"));
  builder.AddFile("readme.txt", Text("the later one"));  // a name held twice: the last stays
  return builder.Finish();
}

// The damaged entries stand between sound ones, which shows that a run goes on after damage. Once
// OldFiles has run, old/kept.bin meets an existing file and cut.bin does not, so the two take
// different outcomes.
Bytes DamagedArchive() {
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFile("before.txt", Text("sound"));
  AddCutEntry(builder, "cut.bin", testing_support::RowsAndNoise(40000, 3, 40), 100);
  AddCutEntry(builder, "old/kept.bin", testing_support::RowsAndNoise(40000, 4, 40), 7);
  builder.AddFile("after.txt", Text("sound too"));
  return builder.Finish();
}

// The first two names climb out of the output folder, the second only once its parts are followed:
// `a/..` is the folder itself and the next `..` leaves it. `blocked/file.txt` fails only where
// OldFiles has put a file named `blocked`.
Bytes UnsafeArchive() {
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile("../outside.txt", Text("no"));
  builder.AddFile("a/../../outside.txt", Text("no"));
  builder.AddFile("safe.txt", Text("yes"));
  builder.AddFile("sub/file.txt", Text("a file where a folder is"));
  builder.AddFile("blocked/file.txt", Text("its folder is a file"));
  return builder.Finish();
}

// One row of the table both comparison tests go through. The archive is a function, so its bytes
// are built when a test asks for them and not while the table is initialised.
struct ExtractCase {
  const char* name;
  std::function<Bytes()> archive;
  ExtractOptions options;
  // Run in both output folders before extracting.
  std::function<void(const std::string& folder)> prepare;
};

ExtractOptions Keep() {
  ExtractOptions options;
  options.keep_existing = true;
  return options;
}

ExtractOptions Backup() {
  ExtractOptions options;
  options.backup = true;
  return options;
}

ExtractOptions Patterns(std::vector<std::string> include, std::vector<std::string> exclude) {
  ExtractOptions options;
  options.include = std::move(include);
  options.exclude = std::move(exclude);
  return options;
}

// The extracting test calls `prepare` without checking it, and calling an empty std::function
// would throw.
void Nothing(const std::string&) {}

// `folder` must end in a separator, as names are appended to it directly. The three files meet a
// damaged entry, a sound entry and an entry that needs a folder where a file is.
void OldFiles(const std::string& folder) {
  std::filesystem::create_directories(folder + "old");
  std::filesystem::create_directories(folder + "maps");
  WriteBytes(folder + "old/kept.bin", Text("the old file"));
  WriteBytes(folder + "maps/one.map", Text("the old map"));
  WriteBytes(folder + "blocked", Text("a file where a folder must be"));
}

// In the "patterns" row, no name in SoundArchive starts with "nothing", so that include is there
// to be reported as unmatched. The rows with OldFiles need files in place before the run; the test
// of Test uses the same rows without preparing anything.
const ExtractCase kExtractCases[] = {
    {"zlib", [] { return SoundArchive(pak::kMethodZlib); }, {}, Nothing},
    {"stored", [] { return SoundArchive(pak::kMethodStore); }, {}, Nothing},
    {"damaged entries", DamagedArchive, {}, Nothing},
    {"damaged entries over old files", DamagedArchive, {}, OldFiles},
    {"unsafe names and a file where a folder must be", UnsafeArchive, {}, OldFiles},
    {"keep what is there", [] { return SoundArchive(pak::kMethodZlib); }, Keep(), OldFiles},
    {"back up what is there", [] { return SoundArchive(pak::kMethodZlib); }, Backup(), OldFiles},
    {"back up, damaged entries", DamagedArchive, Backup(), OldFiles},
    {"patterns", [] { return SoundArchive(pak::kMethodZlib); },
     Patterns({"maps/", "nothing*", "readme.txt"}, {"*/deep/*"}), Nothing},
};

struct ProgramRun {
  std::vector<std::string> entry_lines;  // "[1/3] name...done"
  std::vector<std::string> other_lines;
};

// Runs the extractor inside the test process and splits its transcript into entry lines and the
// rest. What it writes to `errors` is dropped and the result of the call is not looked at, so a
// failed run shows up only as lines or files that differ.
ProgramRun RunExtractor(const std::vector<std::string>& arguments) {
  testing_support::RecordingSink output_sink;
  testing_support::RecordingSink error_sink;
  console::Console output(output_sink);
  console::Console errors(error_sink);
  extractor::Run(arguments, output, errors);
  // Text the console may still hold has to reach the sink before the sink is read.
  output.Flush();
  ProgramRun run;
  std::istringstream text(output_sink.Text());
  for (std::string line; std::getline(text, line);) {
    // getline removes only the '\n'; a '\r' left before it would make the line differ from the
    // library's words.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    (line.rfind("[", 0) == 0 ? run.entry_lines : run.other_lines).push_back(line);
  }
  return run;
}

// Carries over only these four options. A table row that set `threads`, `entries` or `on_entry`
// would give the library something the extractor is not told.
std::vector<std::string> ProgramArguments(const ExtractOptions& options) {
  std::vector<std::string> arguments;
  if (options.keep_existing) arguments.push_back("-n");
  if (options.backup) arguments.push_back("--backup");
  for (const std::string& pattern : options.include)
    arguments.insert(arguments.end(), {"-i", pattern});
  for (const std::string& pattern : options.exclude)
    arguments.insert(arguments.end(), {"-x", pattern});
  return arguments;
}

// Each entry's line as the extractor's transcript would show it.
std::vector<std::string> LinesOf(const ExtractReport& report) {
  std::vector<std::string> lines;
  // The total is the number of entries reported, so the lines match a transcript only when the run
  // was not stopped: two reports out of three entries would be numbered out of 2.
  const int64_t count = static_cast<int64_t>(report.entries.size());
  for (int64_t i = 0; i < count; ++i) {
    const EntryReport& entry = report.entries[static_cast<size_t>(i)];
    lines.push_back(console::ProgressText(i + 1, count, entry.name_bytes) + entry.text);
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ExtractTest, ExtractMakesTheExtractorsTreeWithItsWords) {
  for (const ExtractCase& c : kExtractCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "a.pak", c.archive());
    // The extractor is given `program` and the library `library/a`, yet both must fill a folder
    // `a`. Comparing the trees from one level up also shows a file that only one of them wrote
    // beside `a`.
    std::filesystem::create_directories(dir / "program/a");
    std::filesystem::create_directories(dir / "library/a");
    c.prepare(dir / "program/a/");
    c.prepare(dir / "library/a/");

    std::vector<std::string> arguments = ProgramArguments(c.options);
    arguments.insert(arguments.end(), {"-C", dir / "program", dir / "a.pak"});
    const ProgramRun program = RunExtractor(arguments);
    const ExtractReport report = Archive::Open(dir / "a.pak").Extract(dir / "library/a", c.options);

    EXPECT_EQ(Tree(dir / "library"), Tree(dir / "program"));
    // Compared as a sequence, so the order and number of entries count too, with readme.txt
    // appearing twice.
    EXPECT_EQ(LinesOf(report), program.entry_lines);
    for (const std::string& pattern : report.unmatched_patterns) {
      EXPECT_TRUE(HasLine(program.other_lines, "Pattern '" + pattern + "' matched no entry"));
    }
    // The loop above finds a line for each reported pattern. Equal counts then rule out a pattern
    // line that the report lacks.
    size_t unmatched_lines = 0;
    for (const std::string& line : program.other_lines)
      unmatched_lines += line.rfind("Pattern '", 0) == 0;
    EXPECT_EQ(report.unmatched_patterns.size(), unmatched_lines);
  }
}

TEST(ExtractTest, TestGivesTheWordsOfTheExtractorsTest) {
  for (const ExtractCase& c : kExtractCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "a.pak", c.archive());
    std::vector<std::string> arguments = ProgramArguments(c.options);
    // These flags matter only to extracting, so they are taken out here and the matching options
    // are reset below; both sides then run with the same settings.
    for (const char* extracting_only : {"-n", "--backup"}) {
      arguments.erase(std::remove(arguments.begin(), arguments.end(), extracting_only),
                      arguments.end());
    }
    arguments.insert(arguments.end(), {"-t", dir / "a.pak"});
    ExtractOptions options = c.options;
    options.keep_existing = false;
    options.backup = false;
    const ExtractReport report = Archive::Open(dir / "a.pak").Test(options);
    EXPECT_EQ(LinesOf(report), RunExtractor(arguments).entry_lines);
    // `prepare` is not called in this test, so the archive is the only file there should be.
    // Anything that either run wrote into the temp folder would appear as an extra name.
    EXPECT_EQ(Tree(dir.path()),
              (std::map<std::string, Bytes>{{"a.pak", ReadBytes(dir / "a.pak")}}));
  }
}

// The outcomes a caller acts on, by kind, with the counts the words give.
TEST(ExtractTest, EachOutcomeIsReportedByItsKind) {
  TempDir dir;
  WriteBytes(dir / "damaged.pak", DamagedArchive());
  WriteBytes(dir / "unsafe.pak", UnsafeArchive());
  std::filesystem::create_directories(dir / "out");
  // Puts an old file in the way of old/kept.bin and a plain file where blocked/ is needed; without
  // it those two entries would not end as expected below.
  OldFiles(dir / "out/");
  std::map<std::string, EntryReport> reports;
  for (const char* archive : {"damaged.pak", "unsafe.pak"}) {
    // The loop binds to a member of the returned report, which keeps the whole report alive. Going
    // through an accessor that returns a reference would not, before C++23.
    for (EntryReport& entry : Archive::Open(dir / archive).Extract(dir / "out").entries) {
      reports[entry.name_bytes] = entry;
    }
  }
  EXPECT_EQ(reports["before.txt"].outcome, EntryOutcome::kDone);
  EXPECT_EQ(reports["cut.bin"].outcome, EntryOutcome::kDamaged);
  // Nothing was at cut.bin's path before the run, so there is no old file to keep, unlike
  // old/kept.bin below.
  EXPECT_FALSE(reports["cut.bin"].old_kept);
  EXPECT_LT(reports["cut.bin"].bytes, reports["cut.bin"].size);
  EXPECT_EQ(reports["old/kept.bin"].outcome, EntryOutcome::kDamaged);
  EXPECT_TRUE(reports["old/kept.bin"].old_kept);
  EXPECT_EQ(reports["../outside.txt"].outcome, EntryOutcome::kUnsafeName);
  EXPECT_EQ(reports["blocked/file.txt"].outcome, EntryOutcome::kWriteError);
  // Only its presence is checked here, not its wording.
  EXPECT_FALSE(reports["blocked/file.txt"].reason.empty());
  // The damaged entry must leave the earlier file as it was, not just say so in the report.
  EXPECT_EQ(ReadBytes(dir / "out/old/kept.bin"), Text("the old file"));
  // Both climbing names would land here: `out/../outside.txt` and `out/a/../../outside.txt` are
  // the same path.
  EXPECT_FALSE(std::filesystem::exists(dir / "outside.txt"));
}

// Each entry's words follow from its own fields, as the transcript says
// them: the library makes them from the record, never the other way round.
TEST(ExtractTest, EachEntrysWordsSayItsOwnFields) {
  TempDir dir;
  WriteBytes(dir / "damaged.pak", DamagedArchive());
  WriteBytes(dir / "unsafe.pak", UnsafeArchive());
  WriteBytes(dir / "sound.pak", SoundArchive(pak::kMethodZlib));
  std::filesystem::create_directories(dir / "out");
  OldFiles(dir / "out/");
  std::map<std::string, EntryReport> reports;
  for (const char* archive : {"damaged.pak", "unsafe.pak", "sound.pak"}) {
    for (EntryReport& entry : Archive::Open(dir / archive).Extract(dir / "out", Backup()).entries) {
      // Assigning keeps the last report for a name, so readme.txt ends up with its second entry's,
      // the one that renamed the first one's file.
      reports[entry.name_bytes] = entry;
    }
  }
  // Takes the counts from the report itself, since how much a cut stream gives is not fixed by
  // this test. What is checked is that the words and the fields agree.
  const auto damaged = [](const EntryReport& entry, const char* end) {
    return "damaged data. " + std::to_string(entry.bytes) + " of " + std::to_string(entry.size) +
           end;
  };
  const std::map<std::string, std::string> expected = {
      {"before.txt", "done"},
      {"cut.bin", damaged(reports["cut.bin"], " bytes written")},
      {"old/kept.bin", damaged(reports["old/kept.bin"], " bytes. old file kept")},
      {"after.txt", "done"},
      {"../outside.txt", "unsafe path. skip"},
      {"a/../../outside.txt", "unsafe path. skip"},
      {"safe.txt", "done"},
      {"sub/file.txt", "done"},
      {"blocked/file.txt", "write error. " + reports["blocked/file.txt"].reason},
      {"maps/", "directory. skip"},
      {"maps/one.map", "done. old file renamed to " + reports["maps/one.map"].backup_name},
      {"maps/deep/two.map", "done"},
      // Held twice: the later one renames the earlier one's file.
      {"readme.txt", "done. old file renamed to readme.txt~"},
  };
  // The archives give 4, 5 and 5 reports, 14 in all, under 13 names because readme.txt comes
  // twice. The count is checked before the loop, whose operator[] would quietly add an empty
  // report for a missing name.
  ASSERT_EQ(reports.size(), expected.size());
  for (const auto& [name, text] : expected) EXPECT_EQ(reports[name].text, text) << name;
  // The expected text above borrows this field, so its value is checked on its own; otherwise
  // words and field could be wrong together. It is a bare file name, without maps/.
  EXPECT_EQ(reports["maps/one.map"].backup_name, "one.map~");
  EXPECT_FALSE(reports["blocked/file.txt"].reason.empty());
  EXPECT_TRUE(reports["cut.bin"].reason.empty());
  EXPECT_TRUE(reports["maps/deep/two.map"].backup_name.empty());

  std::map<std::string, std::string> tested;
  for (const EntryReport& entry : Archive::Open(dir / "damaged.pak").Test().entries) {
    tested[entry.name_bytes] = entry.text;
  }
  EXPECT_EQ(tested["before.txt"], "ok");
  // Testing must recover as many bytes of the cut stream as extracting did, since the count comes
  // from the extraction's report. Only the ending differs, as nothing is written.
  EXPECT_EQ(tested["cut.bin"], damaged(reports["cut.bin"], " bytes"));
}

// The archive being read is never replaced by one of its entries.
TEST(ExtractTest, AnEntryNeverReplacesTheArchiveBeingRead) {
  TempDir dir;
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile("self.pak", Text("not the archive"));
  const Bytes archive = builder.Finish();
  WriteBytes(dir / "self.pak", archive);
  // Extracts into the folder that holds the archive, so the entry's output path is the archive's
  // own.
  const ExtractReport report = Archive::Open(dir / "self.pak").Extract(dir.path());
  ASSERT_EQ(report.entries.size(), 1u);
  EXPECT_EQ(report.entries[0].outcome, EntryOutcome::kWriteError);
  EXPECT_EQ(ReadBytes(dir / "self.pak"), archive);
  // A write error is not among the outcomes that complete() accepts, which are done, folder and
  // exists.
  EXPECT_FALSE(report.complete());
}

TEST(ExtractTest, BackupReportsTheOldFilesNewName) {
  TempDir dir;
  WriteBytes(dir / "a.pak", SoundArchive(pak::kMethodStore));
  std::filesystem::create_directories(dir / "out/maps");
  WriteBytes(dir / "out/maps/one.map", Text("the old map"));
  ExtractOptions options;
  options.backup = true;
  const ExtractReport report = Archive::Open(dir / "a.pak").Extract(dir / "out", options);
  std::map<std::string, EntryReport> reports;
  for (const EntryReport& entry : report.entries) reports[entry.name_bytes] = entry;
  const EntryReport& map = reports["maps/one.map"];
  EXPECT_EQ(map.outcome, EntryOutcome::kDone);
  // Stops the test here, because with an empty name the path below would be the folder and not a
  // file.
  ASSERT_FALSE(map.backup_name.empty());
  // The reported name has no folder part, so it is joined to the folder of the entry it belongs
  // to.
  EXPECT_EQ(ReadBytes(dir / ("out/maps/" + map.backup_name)), Text("the old map"));
  EXPECT_TRUE(reports["maps/deep/two.map"].backup_name.empty());
}

// A listener that says stop ends the run after that entry: what came before
// is whole, nothing after it is made.
TEST(ExtractTest, TheListenerStopsTheRunAfterAnEntry) {
  TempDir dir;
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFile("one.txt", Text("the first"));
  builder.AddFile("two.txt", Text("the second"));
  builder.AddFile("three.txt", Text("the third"));
  WriteBytes(dir / "a.pak", builder.Finish());
  std::vector<std::string> heard;
  ExtractOptions options;
  // More than one worker, so that an entry after the stop could be made early if the run worked
  // ahead. Run turns that off whenever a listener is set.
  options.threads = 2;
  options.on_entry = [&](const EntryReport& entry) {
    heard.push_back(entry.name_bytes);
    // False asks for the stop. The report for two.txt has been stored by then, so it still counts
    // among the entries.
    return entry.name_bytes != "two.txt";
  };
  const ExtractReport report = Archive::Open(dir / "a.pak").Extract(dir / "out", options);
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(heard, (std::vector<std::string>{"one.txt", "two.txt"}));
  ASSERT_EQ(report.entries.size(), 2u);
  // The whole tree is compared, so a three.txt made ahead of the stop would fail here.
  EXPECT_EQ(Tree(dir / "out"), (std::map<std::string, Bytes>{{"one.txt", Text("the first")},
                                                             {"two.txt", Text("the second")}}));
  // An empty listener means go on, so the same options now run to the end and `stopped` stays
  // false.
  options.on_entry = nullptr;
  EXPECT_FALSE(Archive::Open(dir / "a.pak").Test(options).stopped);
}

}  // namespace
}  // namespace quorvane
