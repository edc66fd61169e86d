// The extractor's options, run by the real executable: each on both
// methods, together, and wrong. Without options the program behaves as it
// always did; the other end-to-end tests hold it to that.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace e2e {
namespace {

using namespace std::string_literals;
using pak::Bytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// One entry of the test archive, from which the archive, the expected listing, the JSON and the
// extracted tree are all worked out, so that they can't disagree about what is in it.
struct Content {
  const char* name;
  // Empty bytes are the only mark of a folder, so a file of no bytes can't be written in this
  // table: Archive would add it as a folder.
  std::string bytes;  // empty for a folder
};

// The order here is the order in the archive and of the numbers in the transcripts. Cases also
// picks the two scripts by position, 3 and 4, so an entry put before them shifts both. The list is
// built once and lives to the end of the program, so references into it stay valid.
const std::vector<Content>& Contents() {
  // The s suffix on the first text keeps its 0 byte and what follows. As a plain literal it would
  // end after "read me\r\n", 9 bytes instead of the 17 that the listing expects.
  static const std::vector<Content> contents = {
      {"readme.txt", "read me\r\n\0binary\xff"s},   {"data/", ""},
      {"data/items.csv", "id,name\n1,sword\n"},     {"scripts/intro.lua", "print('intro')\n"},
      {"scripts/test_intro.lua", "assert(true)\n"},
  };
  return contents;
}

// Adds the entries in the order of Contents, which the offsets counted in Cases depend on.
Bytes Archive(uint8_t method) {
  tools::ArchiveBuilder builder(method);
  for (const Content& c : Contents()) {
    if (c.bytes.empty()) {
      builder.AddFolder(c.name);
    } else {
      builder.AddFile(c.name, AsBytes(c.bytes));
    }
  }
  return builder.Finish();
}

// An archive of a sound entry, a cut-off one and one that climbs out.
Bytes DamagedArchive(uint8_t method) {
  tools::ArchiveBuilder builder(method);
  builder.AddFile("ok.txt", AsBytes("fine"));
  const Bytes data = AsBytes(std::string(100, 'x'));
  // Under the store method the packed bytes are the data itself, so half of them is 50 of the 100
  // bytes. Under zlib half the stream gives fewer, and the cases expect 2.
  const Bytes stored = method == pak::kMethodZlib ? tools::CompressZlib(data, 6) : data;
  const uint32_t at = builder.AppendData(stored);
  // The entry claims the full size of 100 but only half of its packed bytes, so reading it runs
  // out of input before the data is complete.
  builder.AddItem(pak::MakeItem("cut.txt", at, 100, static_cast<uint32_t>(stored.size() / 2)));
  // Points at the same data with its whole packed size, so nothing but the name gives a reason to
  // refuse this entry.
  builder.AddItem(pak::MakeItem("../out.txt", at, 100, static_cast<uint32_t>(stored.size())));
  return builder.Finish();
}

// Compresses again at level 6 to learn the size, so it has to match what the builder does with the
// same bytes. A different level there could change the packed sizes and, through them, the offsets
// of later entries in the expected JSON.
uint32_t PackedSize(uint8_t method, const std::string& bytes) {
  if (method == pak::kMethodStore) return static_cast<uint32_t>(bytes.size());
  return static_cast<uint32_t>(tools::CompressZlib(AsBytes(bytes), 6).size());
}

// The listing's line of an entry, stored and deflated (zlib, level 6).
std::string ListedLine(uint8_t method, const Content& c) {
  // Written out by hand rather than computed, so the program's columns, rounding and sign are held
  // to fixed text. For 13 bytes packed into 21 the saving is (13 - 21) / 13, or -61.5%, shown as
  // -62%. A change to Contents needs a change here too.
  static const std::map<std::string, std::pair<std::string, std::string>> lines = {
      {"readme.txt",
       {"        17          17     0%  readme.txt\r\n",
        "        17          25   -47%  readme.txt\r\n"}},
      {"data/",
       {"         0           0    dir  data/\r\n", "         0           0    dir  data/\r\n"}},
      {"data/items.csv",
       {"        16          16     0%  data/items.csv\r\n",
        "        16          24   -50%  data/items.csv\r\n"}},
      {"scripts/intro.lua",
       {"        15          15     0%  scripts/intro.lua\r\n",
        "        15          21   -40%  scripts/intro.lua\r\n"}},
      {"scripts/test_intro.lua",
       {"        13          13     0%  scripts/test_intro.lua\r\n",
        "        13          21   -62%  scripts/test_intro.lua\r\n"}},
  };
  // at() throws for a name without a line in the table, so a new entry in Contents can't pass
  // unnoticed.
  const auto& [stored, deflated] = lines.at(c.name);
  return method == pak::kMethodZlib ? deflated : stored;
}

// Puts the name in without escaping, which holds as long as no name in Contents has a quote, a
// backslash or a control character. The caller gives the offset, since it depends on the entries
// before this one.
std::string JsonEntry(uint8_t method, const Content& c, uint32_t offset) {
  const uint32_t size = static_cast<uint32_t>(c.bytes.size());
  const uint32_t packed = c.bytes.empty() ? 0 : PackedSize(method, c.bytes);
  return std::string("{\"name\":\"") + c.name + "\",\"size\":" + std::to_string(size) +
         ",\"packed_size\":" + std::to_string(packed) + ",\"offset\":" + std::to_string(offset) +
         ",\"folder\":" + (c.bytes.empty() ? "true" : "false") + "}";
}

std::string Method(uint8_t method) { return method == pak::kMethodZlib ? "zlib" : "store"; }

// The tree extracting the archive's entries named `names` leaves in `folder`.
Tree Extracted(const std::string& folder, const std::vector<std::string>& names) {
  // The folder itself is expected even when no name matches.
  Tree tree{{folder, kFolder}};
  for (const Content& c : Contents()) {
    for (const std::string& name : names) {
      // Names are compared whole, not as patterns: "data/" brings the folder alone, and
      // "data/items.csv" has to be named as well.
      if (name != c.name) continue;
      const std::string path = folder + "/" + c.name;
      // Every part of the path that ends before a "/" is a folder. "out/m/data/items.csv" gives
      // "out", "out/m" and "out/m/data"; "m/data/" gives "m" and "m/data", without the slash at
      // the end.
      for (size_t slash = path.find('/'); slash != std::string::npos;
           slash = path.find('/', slash + 1)) {
        tree[path.substr(0, slash)] = kFolder;
      }
      // A folder is already in the tree from the loop above, so only files are added here.
      if (!c.bytes.empty()) tree[path] = c.bytes;
    }
  }
  return tree;
}

// One run of the program and all it should leave behind. The fields with defaults come last, so a
// case that prints nothing on standard error and makes no files can stop after `out`.
struct OptionCase {
  const char* label;
  std::vector<std::string> arguments;
  int exit_code;
  std::string out;
  std::string err = "";
  Tree made = {};  // besides the archives, all that the run leaves in the working folder
  // Runs once m.pak and d.pak are written and before the tree is recorded, so what it makes counts
  // as there before the run and needs no place in `made`.
  std::function<void(const TempDir&)> setup = nullptr;
  const char* linux_only = nullptr;  // why the case does not hold on Windows
};

// Builds the cases anew for each method, because the method's name, packed sizes, savings and
// offsets in the expected texts differ between the two.
std::vector<OptionCase> Cases(uint8_t method) {
  const std::string m = Method(method);
  const std::string archive_line = "Archive: m.pak (" + m + ")\r\n";
  const std::string head = "      Size      Packed  Saved  Name\r\n";
  const std::string rule = "----------  ----------  -----  ----\r\n";
  const bool zlib = method == pak::kMethodZlib;
  std::string all_listed;
  for (const Content& c : Contents()) all_listed += ListedLine(method, c);
  // The sums of the lines above: 17 + 0 + 16 + 15 + 13 is 61, and deflated 25 + 0 + 24 + 21 + 21
  // is 91. The saving comes from the sums, (61 - 91) / 61, and is not a mean of the lines'
  // percentages.
  const std::string total = zlib ? "        61          91   -49%  5 entries\r\n"
                                 : "        61          61     0%  5 entries\r\n";
  const Content& intro = Contents()[3];
  const Content& test = Contents()[4];
  const std::string scripts_total = zlib ? "        28          42   -50%  2 entries\r\n"
                                         : "        28          28     0%  2 entries\r\n";
  // Offsets as the builder lays the data out: one after another from 5.
  std::string json_entries;
  uint32_t offset = 5;
  for (const Content& c : Contents()) {
    // The line break goes before each entry, with a comma from the second one on, so none is left
    // after the last. A folder has offset 0 and doesn't move the count: stored, the files start at
    // 5, 22, 38 and 53; deflated, at 5, 30, 54 and 75.
    json_entries += (json_entries.empty() ? "\r\n" : ",\r\n") +
                    JsonEntry(method, c, c.bytes.empty() ? 0 : offset);
    if (!c.bytes.empty()) offset += PackedSize(method, c.bytes);
  }
  const std::string done = "...done\r\n";
  // A folder entry is counted and gets its own line, though it says "skip". The case that keeps a
  // file replaces the first line and reuses the rest from "[2/5]" on.
  const std::string all_done = "[1/5] readme.txt" + done + "[2/5] data/...directory. skip\r\n" +
                               "[3/5] data/items.csv" + done + "[4/5] scripts/intro.lua" + done +
                               "[5/5] scripts/test_intro.lua" + done;
  const std::vector<std::string> every_name = {"readme.txt", "data/", "data/items.csv",
                                               "scripts/intro.lua", "scripts/test_intro.lua"};
  // Puts a different readme.txt where the entry would go, so a run that overwrote it would show in
  // the tree.
  const auto mine = [](const TempDir& dir) {
    MakeFolder(dir / "m");
    WriteText(dir / "m/readme.txt", "mine");
  };
  Tree kept = Extracted("m", every_name);
  kept["m/readme.txt"] = "mine";
  Tree in_out = Extracted("out/m", every_name);
  in_out["out"] = kFolder;

  // The numbers in brackets count only the entries taken: with two of five excluded they run to 3.
  // With --stdout the transcript moves to standard error, so standard output is the entries' bytes
  // alone, and --quiet drops the transcript but not the lines of trouble. Exit code 2 goes with
  // damaged or refused entries, 3 with a name that found no archive.
  return {
      {"list",
       {"-l", "m.pak"},
       0,
       SystemLines(kBanner + archive_line + head + rule + all_listed + rule + total)},
      {"list some",
       {"--list", "--include", "scripts/", "m.pak"},
       0,
       SystemLines(kBanner + archive_line + head + rule + ListedLine(method, intro) +
                   ListedLine(method, test) + rule + scripts_total)},
      {"list as JSON",
       {"m.pak", "-l", "--json"},
       0,
       SystemLines("{\"archives\":[\r\n{\"archive\":\"m.pak\",\"path\":\"m.pak\",\"method\":\"" +
                   m + "\",\"entries\":[" + json_entries + "]}\r\n],\"not_found\":[]}\r\n"),
       "",
       {}},
      {"JSON of what is not there, and of no archive",
       {"-l", "--json", "none*.pak", "readme.txt"},
       3,
       SystemLines(
           "{\"archives\":[\r\n{\"archive\":\"readme.txt\",\"path\":\"readme.txt\",\"error\":\"not "
           "Dolmrath PAK archive\",\"reason\":\"a method byte of 110\"}\r\n],"
           "\"not_found\":[\"none*.pak\",\"readme.txt\"]}\r\n"),
       "",
       {},
       [](const TempDir& dir) { WriteText(dir / "readme.txt", "no archive"); }},
      {"test",
       {"-t", "m.pak"},
       0,
       SystemLines(kBanner + archive_line + "[1/5] readme.txt...ok\r\n[2/5] data/...ok\r\n" +
                   "[3/5] data/items.csv...ok\r\n[4/5] scripts/intro.lua...ok\r\n" +
                   "[5/5] scripts/test_intro.lua...ok\r\n"),
       "",
       {}},
      {"test but what is excluded",
       {"--test", "-x", "*test*", "-x", "readme.txt", "m.pak"},
       0,
       SystemLines(kBanner + archive_line + "[1/3] data/...ok\r\n[2/3] data/items.csv...ok\r\n" +
                   "[3/3] scripts/intro.lua...ok\r\n"),
       "",
       {}},
      {"test a damaged archive",
       {"-t", "d.pak"},
       2,
       SystemLines(kBanner + "Archive: d.pak (" + m + ")\r\n[1/3] ok.txt...ok\r\n" +
                   "[2/3] cut.txt...damaged data. " + (method == pak::kMethodZlib ? "2" : "50") +
                   " of 100 bytes\r\n[3/3] ../out.txt...unsafe path. skip\r\n"),
       "",
       {}},
      {"quietly test a damaged archive",
       {"-t", "-q", "d.pak", "m.pak"},
       2,
       SystemLines("Archive: d.pak (" + m + ")\r\n[2/3] cut.txt...damaged data. " +
                   (method == pak::kMethodZlib ? "2" : "50") +
                   " of 100 bytes\r\n[3/3] ../out.txt...unsafe path. skip\r\n"),
       "",
       {}},
      {"one entry to standard output",
       {"-p", "-i", "readme.txt", "m.pak"},
       0,
       Contents()[0].bytes,
       SystemLines(kBanner + archive_line + "[1/1] readme.txt" + done),
       {}},
      {"entries to standard output in order, quietly",
       {"--stdout", "--quiet", "-i", "scripts/", "m.pak"},
       0,
       intro.bytes + test.bytes,
       "",
       {}},
      {"a folder and what is below it",
       {"-i", "data/", "m.pak"},
       0,
       kBanner + archive_line + "[1/2] data/...directory. skip\r\n[2/2] data/items.csv" + done,
       "",
       Extracted("m", {"data/", "data/items.csv"})},
      {"everything but what is excluded",
       {"-x", "*.lua", "--exclude=readme.txt", "m.pak"},
       0,
       kBanner + archive_line + "[1/2] data/...directory. skip\r\n[2/2] data/items.csv" + done,
       "",
       Extracted("m", {"data/", "data/items.csv"})},
      {"into another folder, by a mask",
       {"-C", "out", "m*.pak"},
       0,
       kBanner + archive_line + all_done,
       "",
       in_out,
       [](const TempDir& dir) { MakeFolder(dir / "out"); }},
      {"keeping what is there",
       {"-n", "m.pak"},
       0,
       kBanner + archive_line + "[1/5] readme.txt...exists. skip\r\n" +
           all_done.substr(all_done.find("[2/5]")),
       "",
       kept,
       mine},
      {"quiet when all goes through", {"-q", "m.pak"}, 0, "", "", Extracted("m", every_name)},
      {"several names, one missing",
       {"m.pak", "none.pak"},
       3,
       kBanner + archive_line + all_done + "0 files found (none.pak)\r\n",
       "",
       Extracted("m", every_name)},
      {"a name that starts with a dash, after --",
       {"--", "-m.pak"},
       0,
       kBanner + "Archive: -m.pak (" + m + ")\r\n" + all_done,
       "",
       Extracted("-m", every_name),
       [method](const TempDir& dir) { WriteBytes(dir / "-m.pak", Archive(method)); }},
  };
}

TEST(OptionsTest, EachOptionOnBothMethods) {
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    for (const OptionCase& c : Cases(method)) {
      SCOPED_TRACE(Method(method) + ": " + c.label);
      if (c.linux_only != nullptr && TestingWindowsBuild()) continue;
      // A new folder for each case, so files left by one run can't change the next.
      TempDir dir;
      WriteBytes(dir / "m.pak", Archive(method));
      WriteBytes(dir / "d.pak", DamagedArchive(method));
      if (c.setup) c.setup(dir);
      // Taken after the setup and before the run, so the comparison at the end sees only what the
      // program did.
      const Tree before = SnapshotTree(dir.path());
      const RunResult run = RunQuorvane(dir.path(), c.arguments);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.exit_code, c.exit_code);
      EXPECT_EQ(run.out, c.out);
      EXPECT_EQ(run.err, c.err);
      Tree expected = before;
      // Adds to or replaces what was there. Nothing is ever taken out, so a run that deleted or
      // changed an archive fails the comparison, as does one that leaves a file not listed in
      // `made`.
      for (const auto& [path, what] : c.made) expected[path] = what;
      EXPECT_EQ(SnapshotTree(dir.path()), expected);
    }
  }
}

TEST(OptionsTest, HelpVersionAndUsageErrors) {
  TempDir dir;
  const RunResult help = RunQuorvane(dir.path(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // rfind with position 0 looks only at the start of the text, so this asks whether the help
  // begins with the usage line.
  EXPECT_EQ(help.out.rfind("Usage: quorvane [options] NAME...", 0), 0u) << help.out;
  EXPECT_EQ(RunQuorvane(dir.path(), {"-h"}).out, help.out);
  EXPECT_RUN(RunQuorvane(dir.path(), {"--version"}), 0, "quorvane 1.0\r\n");
  // No m.pak exists in this folder, so these lines also show that the arguments are judged before
  // any archive is looked for: otherwise the answer would be "0 files found" with exit code 3.
  const std::vector<std::pair<std::vector<std::string>, std::string>> errors = {
      {{"--bogus", "m.pak"}, "Error: unknown option '--bogus'\r\n"},
      {{"m.pak", "-i"}, "Error: --include needs a pattern\r\n"},
      {{"m.pak", "-C"}, "Error: -C needs a folder\r\n"},
      {{"-l", "-t", "m.pak"}, "Error: choose one of --list, --test and --stdout\r\n"},
      {{"--json", "m.pak"}, "Error: --json goes with --list\r\n"},
      {{"-p", "-n", "m.pak"}, "Error: --keep goes with extracting into files\r\n"},
      {{"-q"}, "Error: give an archive's name or a mask\r\n"},
      {{"--names=koi8", "m.pak"}, "Error: --names takes cp1252, not 'koi8'\r\n"},
  };
  for (const auto& [arguments, first_line] : errors) {
    SCOPED_TRACE(first_line);
    // A usage error prints its line and then the whole help, without the banner.
    EXPECT_RUN(RunQuorvane(dir.path(), arguments), 1, first_line + help.out);
  }
  // The options themselves are right here, so the banner comes first and the help is left out,
  // though the exit code is 1 as well.
  EXPECT_RUN(RunQuorvane(dir.path(), {"-C", "nowhere", "m.pak"}), 1,
             kBanner + "Error: cannot use the folder nowhere. " +
                 SystemText("No such file or directory", "File not found.") + "\r\n");
  // Holds for all the runs above: none made a file, nor the folder "nowhere".
  EXPECT_EQ(SnapshotTree(dir.path()), Tree{});
}

// The README shows the packer's usage as --help prints it.
TEST(OptionsTest, TheReadmeShowsThePackersHelpAsItIs) {
  TempDir dir;
  std::string help = RunPacker(dir.path(), {"--help"}).out;
  // The help's lines end in "\r\n" while the text searched for in the README has bare line feeds,
  // so the carriage returns are taken out first.
  for (size_t at; (at = help.find('\r')) != std::string::npos;) help.erase(at, 1);
  const pak::Bytes readme = testing_support::ReadBytes(QUORVANE_README);
  const std::string text = AsText(readme);
  const std::string shown = "\n$ quorvane-pack --help\n";
  const size_t block = text.find(shown);
  // Has to stop the test: with npos the start below would wrap round to a small number and compare
  // some other part of the README.
  ASSERT_NE(block, std::string::npos);
  const size_t start = block + shown.size();
  // Takes everything from the line after the command up to the closing fence, including the last
  // line feed. Without a closing fence the count is huge and substr runs to the end of the text,
  // which then fails the comparison.
  EXPECT_EQ(text.substr(start, text.find("```", start) - start), help);
}

// Names of archives made on Windows, every byte of the code page's upper
// half, become UTF-8 on disk with --names=cp1252 and go back into an
// archive byte for byte with the packer's --names=cp1252.
TEST(OptionsTest, CodePage1252NamesRoundTripExactly) {
  SKIP_UNDER_WINE("Windows takes the code page's bytes as names; there is nothing to convert");
  TempDir dir;
  MakeFolder(dir / "src");
  MakeFolder(dir / "src/f\xE9");
  // The counter is an int because one of a single byte could never pass 0xFF, and the loop would
  // not end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    WriteText(dir / ("src/f\xE9/n" + std::string(1, static_cast<char>(byte))), "x");
  }
  // Packed without --names, so the raw bytes go into the archive as they are and stand for names
  // made on Windows.
  ASSERT_EQ(RunPacker(dir.path(), {"orig.pak", "src"}).exit_code, 0);
  const RunResult extracted = RunQuorvane(dir.path(), {"--names=cp1252", "orig.pak"});
  EXPECT_EQ(extracted.exit_code, 0) << extracted.out;
  const Tree unpacked = SnapshotTree(dir / "orig");
  EXPECT_EQ(unpacked.count("f\xC3\xA9/n\xE2\x82\xAC"), 1u);  // 0x80 is the euro sign
  EXPECT_EQ(unpacked.count("f\xC3\xA9/n\xC2\x81"), 1u);      // undefined: U+0081
  EXPECT_EQ(unpacked.count("f\xC3\xA9/n\xC3\xBF"), 1u);      // y with diaeresis
  // The folder and one file for each of the 128 bytes: had two bytes become the same name, one
  // file would have overwritten the other and the count would be short.
  EXPECT_EQ(unpacked.size(), 1u + 128u);
  const RunResult repacked = RunPacker(dir.path(), {"--names=cp1252", "again.pak", "orig"});
  EXPECT_EQ(repacked.exit_code, 0) << repacked.out;
  // Equal bytes mean equal order too. On disk the name from byte 80 is now E2 82 AC and sorts
  // after C3 BF, the one from FF, while in the code page 80 comes before FF.
  EXPECT_EQ(testing_support::ReadBytes(dir / "again.pak"),
            testing_support::ReadBytes(dir / "orig.pak"));

  // A name the code page has no bytes for is left out with its own line.
  WriteText(dir / "orig/\xE4\xB8\xAD.txt", "x");
  // The entry left out still counts in the total: one folder, 128 files and this one make 130. It
  // comes last because its first byte, E4, is above the "f" of the folder.
  const RunResult refused = RunPacker(dir.path(), {"--names=cp1252", "--store", "x.pak", "orig"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.out.find("[130/130] \xE4\xB8\xAD.txt...name not in code page 1252. skip\r\n"),
            std::string::npos)
      << refused.out;
}

}  // namespace
}  // namespace e2e
