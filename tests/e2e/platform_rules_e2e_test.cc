// Where Linux and Windows differ: entry names that Windows would take for a
// device, a drive, a data stream or another name; "\" as a separator; and
// the search's case rules. Each case states what happens on both systems
// and runs on whichever the program under test was built for.
#include <gtest/gtest.h>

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

using pak::Bytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// `path` and every folder along it ("a/b/c" adds "a" and "a/b" as folders).
void AddWithFolders(Tree& tree, const std::string& path, const std::string& content) {
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    tree[path.substr(0, slash)] = kFolder;
  }
  tree[path] = content;
}

TEST(PlatformRulesTest, EntryNamesThatWindowsWouldMisdirect) {
  struct Case {
    std::string name;
    // Where the file lands below the output folder t/, or nullptr when the
    // entry is skipped as unsafe.
    const char* on_linux;
    const char* on_windows;
  };
  // Past 260 characters the system is given exact names (see
  // platform/windows_paths.h): the rules must hold there too.
  const std::string deep = std::string(250, 'l') + "/";
  const std::string deep_device = deep + "CON";
  const std::string deep_trimmed = deep + "b.";
  const std::string deep_stream = deep + "a.txt:evil";
  const Case cases[] = {
      {"..\\evil", "..\\evil", nullptr},
      {"a\\..\\..\\evil", "a\\..\\..\\evil", nullptr},
      {"C:evil.txt", "C:evil.txt", nullptr},
      {"C:\\x", "C:\\x", nullptr},
      {"a.txt:evil", "a.txt:evil", nullptr},
      {"a.txt::$DATA", "a.txt::$DATA", nullptr},
      {"CON", "CON", nullptr},
      {"nul.txt", "nul.txt", nullptr},
      {"a/AUX/b", "a/AUX/b", nullptr},
      {"LPT1 ", "LPT1 ", nullptr},
      {"conout$", "conout$", nullptr},
      {"COM\xB9", "COM\xB9", nullptr},
      // The same ports in UTF-8, as an archive packed where the ANSI code
      // page is UTF-8 names them.
      {"COM\xC2\xB9", "COM\xC2\xB9", nullptr},
      {"x/lpt\xC2\xB2.txt", "x/lpt\xC2\xB2.txt", nullptr},
      {"x/.. /y", "x/.. /y", nullptr},
      {"a.", "a.", nullptr},
      {"b ", "b ", nullptr},
      {"a*b?.txt", "a*b?.txt", nullptr},
      {"a<b>|\"c", "a<b>|\"c", nullptr},
      {deep_device, deep_device.c_str(), nullptr},
      {deep_trimmed, deep_trimmed.c_str(), nullptr},
      {deep_stream, deep_stream.c_str(), nullptr},
      {deep + "x/../../evil", nullptr, nullptr},
      // Names that only look like the ones above.
      {"com0", "com0", "com0"},
      {"console.txt", "console.txt", "console.txt"},
      {"a/./b.txt", "a/b.txt", "a/b.txt"},
      // "\" makes folders on Windows.
      {"a\\b\\c.txt", "a\\b\\c.txt", "a/b/c.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* lands = TestingWindowsBuild() ? c.on_windows : c.on_linux;
    TempDir root;
    MakeFolder(root / "work");
    tools::ArchiveBuilder builder(pak::kMethodStore);
    builder.AddFile(c.name, AsBytes("entry"));
    builder.AddFile("ok", AsBytes("fine"));
    const Bytes archive = builder.Finish();
    WriteBytes(root / "work/t.pak", archive);

    const std::string outcome = lands != nullptr ? "done" : "unsafe path. skip";
    EXPECT_RUN(RunQuorvane(root / "work", {"t.pak"}), lands != nullptr ? 0 : 2,
               kBanner + "Archive: t.pak (store)\r\n" + "[1/2] " + c.name + "..." + outcome +
                   "\r\n" + "[2/2] ok...done\r\n");
    // Nothing outside the output folder, and the file where it belongs.
    Tree expected = {{"work", kFolder},
                     {"work/t.pak", AsText(archive)},
                     {"work/t", kFolder},
                     {"work/t/ok", "fine"}};
    if (lands != nullptr) AddWithFolders(expected, std::string("work/t/") + lands, "entry");
    EXPECT_EQ(SnapshotTree(root.path()), expected);
  }
}

// A port numbered with a superscript is a device to Windows whichever the
// ANSI code page: the packer leaves it out, in code page 1252 and in UTF-8.
TEST(PlatformRulesTest, PortsNumberedWithASuperscriptAreNotPacked) {
  SKIP_UNDER_WINE("these names cannot be made on Windows");
  TempDir dir;
  MakeTree(dir / "src/", {{"COM\xB9", AsBytes("x")},
                          {"COM\xC2\xB9", AsBytes("x")},
                          {"COM\xC2\xBD", AsBytes("one half: a name")},
                          {"lpt\xC2\xB3.txt", AsBytes("x")}});
  const RunResult run = RunPacker(dir.path(), {"-q", "out.pak", "src"});
  EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
  EXPECT_NE(run.out.find("COM\xC2\xB9...unsafe name. skip\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("lpt\xC2\xB3.txt...unsafe name. skip\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("written. 1 of 4 entries"), std::string::npos) << run.out;
}

TEST(PlatformRulesTest, SearchCaseAndSeparators) {
  struct Case {
    std::string argument;
    std::string on_linux;  // transcripts after the banner
    std::string on_windows;
  };
  const std::string found_a = "Archive: a.pak (store)\r\n[1/1] f...done\r\n";
  const std::string found_c = "Archive: c.pak (store)\r\n[1/1] f...done\r\n";
  const Case cases[] = {
      // Windows matches names and masks in any case, and reports the name
      // as it is on disk.
      {"A.PAK", "0 files found (A.PAK)\r\n", found_a},
      {"?.PaK", "0 files found (?.PaK)\r\n", found_a},
      // "\" separates the folder part of a mask on Windows.
      {"sub\\c.pak", "0 files found (sub\\c.pak)\r\n", found_c},
      {"sub\\*.pak", "0 files found (sub\\*.pak)\r\n", found_c},
      {"SUB/C.*", "0 files found (SUB/C.*)\r\n", found_c},
      // The same on both.
      {"sub/c.pak", found_c, found_c},
      {"a.pak", found_a, found_a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    TempDir dir;
    WriteBytes(dir / "a.pak", OneFileArchive("f", "from a"));
    MakeFolder(dir / "sub");
    WriteBytes(dir / "sub/c.pak", OneFileArchive("f", "from c"));
    Tree expected = SnapshotTree(dir.path());
    const std::string& transcript = TestingWindowsBuild() ? c.on_windows : c.on_linux;
    const bool found = transcript == found_a || transcript == found_c;
    EXPECT_RUN(RunQuorvane(dir.path(), {c.argument}), found ? 0 : 3, kBanner + transcript);
    if (transcript == found_a) AddWithFolders(expected, "a/f", "from a");
    if (transcript == found_c) AddWithFolders(expected, "c/f", "from c");
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

// An argument with spaces reaches the program whole on both systems (on
// Windows through the quotes the starting program puts around it).
TEST(PlatformRulesTest, ArgumentWithSpaces) {
  TempDir dir;
  WriteBytes(dir / "my archive.pak", OneFileArchive("f", "spaced"));
  EXPECT_RUN(RunQuorvane(dir.path(), {"my archive.pak"}), 0,
             kBanner + "Archive: my archive.pak (store)\r\n[1/1] f...done\r\n");
  EXPECT_EQ(SnapshotTree(dir.path())["my archive/f"], "spaced");
}

// A file name the Windows code page cannot spell ("\xC5\x82" is U+0142, l
// with a stroke, which code page 1252 lacks) reaches the packer with a "?"
// for that character, which no file name holds: the file is left out as an
// unsafe name. Never as the look-alike "l.txt", which would pack the other
// file's bytes under its name and lose this one's.
TEST(PlatformRulesTest, PackerNeverTakesALookAlikeForANameTheCodePageLacks) {
  TempDir dir;
  MakeTree(dir / "src/",
           {{"\xC5\x82.txt", AsBytes("l with a stroke")}, {"l.txt", AsBytes("plain l")}});
  const std::string banner = "Dolmrath PAK Archives Packer v1.0 [https://quorvane.example/]\r\n";
  if (TestingWindowsBuild()) {
    EXPECT_RUN(RunPacker(dir.path(), {"out.pak", "src"}), 2,
               banner +
                   "Archive: out.pak (zlib)\r\n[1/2] ?.txt...unsafe name. skip\r\n"
                   "[2/2] l.txt...done\r\nArchive: out.pak written. 1 of 2 entries\r\n");
  } else {
    EXPECT_RUN(RunPacker(dir.path(), {"out.pak", "src"}), 0,
               banner +
                   "Archive: out.pak (zlib)\r\n[1/2] l.txt...done\r\n"
                   "[2/2] \xC5\x82.txt...done\r\nArchive: out.pak written. 2 of 2 entries\r\n");
  }
  EXPECT_EQ(RunQuorvane(dir.path(), {"out.pak"}).exit_code, 0);
  Tree expected = {{"l.txt", "plain l"}};
  if (!TestingWindowsBuild()) expected["\xC5\x82.txt"] = "l with a stroke";
  EXPECT_EQ(SnapshotTree(dir / "out"), expected);
}

}  // namespace
}  // namespace e2e
