// quorvane-pack end to end: trees packed by the real packer and unpacked by
// the real extractor come back the same; what the format cannot hold is
// left out with a line that says so; a failed run leaves the old archive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/temp_dir.h"

namespace e2e {
namespace {

using pak::Bytes;
using testing_support::Exists;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Runs the packer as a program in temporary folders and compares its exit code, output and
// resulting files with what each test spells out. Archives that should be good also go through the
// extractor, whose output folder is compared with the source tree or with a literal one. Exit code
// 0 means that nothing was refused, 2 that the archive was written with entries left out, and 1
// that no archive was written. RoundTripTrees and kMethodOptions feed both the round-trip and the
// determinism tests, so a change to either reaches both. Failure tests put old bytes at the
// archive's path first and look for them, and for stray temporary files, afterwards.
const std::string kPackBanner = "Dolmrath PAK Archives Packer v1.0 [https://quorvane.example/]\r\n";

// A few MiB: compressible rows with noise between them.
Bytes FewMebibytes() {
  Bytes bytes;
  const std::string row = "tile,grass,stone,stone,water,sand,road,road,road\n";
  // The size is tested before each pass, so the result ends a little past 3 MiB (3145728 bytes),
  // not exactly on it.
  while (bytes.size() < 3 * 1024 * 1024) {
    bytes.insert(bytes.end(), row.begin(), row.end());
    if (bytes.size() % 7 == 0) {
      // The size so far goes in as the second argument, so no two calls get the same value and the
      // noise need not repeat from block to block.
      const Bytes noise = NoiseBytes(700, static_cast<uint32_t>(bytes.size()));
      bytes.insert(bytes.end(), noise.begin(), noise.end());
    }
  }
  return bytes;
}

// Values 0 to 255 once each, in order. The run includes NUL, CR, LF and 0x1A, so content handled
// as text anywhere between packing and extracting would show up as a difference.
Bytes EveryByte() {
  Bytes bytes;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

// One source tree. Paths are relative to the tree's root and use "/"; a path ending in "/" stands
// for a folder and carries no bytes.
struct TreeCase {
  const char* name;
  std::vector<std::pair<std::string, Bytes>> files;
};

// None of these trees may hold an empty file: the packer leaves those out with exit code 2, and
// the round trip expects 0 and an identical tree. Empty folders are fine, since they are packed as
// entries of their own.
std::vector<TreeCase> RoundTripTrees() {
  std::vector<TreeCase> trees = {
      {"nested folders and empty folders",
       {{"top.txt", AsBytes("top\r\n")},
        {"a/b/c/deep.txt", AsBytes("deep")},
        {"a/b/bytes.bin", EveryByte()},
        {"a/empty inside/", {}},
        {"empty/", {}}}},
      {"names with spaces and high bytes",
       {{"with space.txt", AsBytes("s")},
        {"folder with space/", {}},
        {"-starts with a dash", AsBytes("-")},
        {"a b/", {}},
        {"a/x", AsBytes("names sort by bytes: 'a b/' < 'a/' < 'a0'")},
        {"a0", AsBytes("0")}}},
      {"a file of a few MiB",
       {{"maps/world.map", FewMebibytes()},
        {"maps/noise.raw", NoiseBytes(1024 * 1024 + 17, 9)},
        {"one byte", AsBytes("1")}}},
  };
  // Wine shows this machine's file names to a Windows program as UTF-8, so
  // bytes that are not UTF-8 do not reach it as names; on Windows itself
  // they are the system code page's characters.
  if (!TestingWindowsBuild()) {
    // trees[1] is the case of spaces and high bytes, so reordering the list above would send these
    // files to another tree. In the literals each \x escape ends at a character that is not a hex
    // digit ("t" or "."); a letter from a to f there would be read as part of the escape.
    trees[1].files.push_back({"folder with space/\xE9t\xE9.lua", AsBytes("print('\xE9')")});
    trees[1].files.push_back({"\xFF\x80\xA0.bin", NoiseBytes(1000, 3)});
  }
  return trees;
}

// The empty list runs the packer with its default method. The level is given once as a separate
// word and once after "=", so both spellings are exercised, as are both ends of the range 0 to 9.
const std::vector<std::vector<std::string>> kMethodOptions = {
    {"--store"}, {"--zlib"}, {}, {"--level", "0"}, {"--level=9"}};

// Labels a method for failure messages: {"--level", "0"} becomes "--level 0", and the empty list
// becomes "(default)" so that its trace is not blank.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text.empty() ? "(default)" : text;
}

// Three trees times five method options make fifteen pack and extract runs.
TEST(PackRoundTripTest, ExtractingAPackedTreeGivesItBackByteForByte) {
  for (const TreeCase& tree_case : RoundTripTrees()) {
    for (const std::vector<std::string>& method : kMethodOptions) {
      SCOPED_TRACE(std::string(tree_case.name) + ", " + Joined(method));
      // Made anew for each pair of tree and method, so that an archive or output folder from an
      // earlier pair cannot make a later one pass.
      TempDir dir;
      MakeTree(dir / "src/", tree_case.files);
      MakeFolder(dir / "work");
      std::vector<std::string> arguments = method;
      // The packer runs inside work/ and reaches the tree through "..", which must not end up in
      // the entry names: the extracted folder has to match src/ path for path.
      arguments.insert(arguments.end(), {"mod.pak", "../src"});
      const RunResult pack = RunPacker(dir / "work", arguments);
      EXPECT_EQ(pack.exit_code, 0) << pack.out;
      EXPECT_EQ(pack.err, "");
      const RunResult extract = RunQuorvane(dir / "work", {"mod.pak"});
      EXPECT_EQ(extract.exit_code, 0) << extract.out;
      // The extractor puts its output in a folder named after the archive without its extension,
      // here work/mod. The snapshots cover folders as well as files, so a lost empty folder fails
      // here too.
      EXPECT_EQ(SnapshotTree(dir / "work/mod"), SnapshotTree(dir / "src"));
    }
  }
}

TEST(PackTranscriptTest, ShowsEveryEntryAndTheArchiveWritten) {
  TempDir dir;
  // Listed out of order on purpose: the transcript below must show a/, a/c.txt, b.txt. The folder
  // counts as an entry, which makes three.
  MakeTree(dir / "src/", {{"b.txt", AsBytes("b")}, {"a/", {}}, {"a/c.txt", AsBytes("c")}});
  EXPECT_RUN(RunPacker(dir.path(), {"--store", "out.pak", "src"}), 0,
             kPackBanner +
                 "Archive: out.pak (store)\r\n"
                 "[1/3] a/...done\r\n"
                 "[2/3] a/c.txt...done\r\n"
                 "[3/3] b.txt...done\r\n"
                 "Archive: out.pak written. 3 of 3 entries\r\n");
  // Stored entries in name order, then the directory.
  const Bytes archive = ReadBytes(dir / "out.pak");
  // Five bytes come before the first content, then the two content bytes "c" and "b", four more
  // bytes, and one directory record per entry: 16 bytes plus the name's length, 2 for "a/", 7 for
  // "a/c.txt" and 5 for "b.txt". That is 11 + 18 + 23 + 21 = 73 bytes.
  EXPECT_EQ(archive.size(), 5u + 2 + 4 + (16 + 2) + (16 + 7) + (16 + 5));
  EXPECT_EQ(archive[0], pak::kMethodStore);
  // Contents follow entry order: a/ has none, so the "c" of a/c.txt comes first and the "b" of
  // b.txt right after it.
  EXPECT_EQ(archive[5], 'c');
  EXPECT_EQ(archive[6], 'b');
}

// The archive may depend only on the tree's names and contents: not on the order in which the file
// system lists them, on the folder's own name, or on a "/" after it.
TEST(PackDeterminismTest, TheSameTreeGivesTheSameBytes) {
  for (const std::vector<std::string>& method : kMethodOptions) {
    SCOPED_TRACE(Joined(method));
    TempDir dir;
    // The tree with the awkward names is used because it is where sorting matters most: "a b/",
    // "a/" and "a0" differ just after the first letter, at a space, "/" and "0".
    const std::vector<std::pair<std::string, Bytes>> files = RoundTripTrees()[1].files;
    MakeTree(dir / "one/", files);
    // The same tree made in the opposite order, elsewhere.
    MakeTree(dir / "two/", {files.rbegin(), files.rend()});
    // Three copies of the same method options; the runs differ only in the archive and folder
    // names added next.
    std::vector<std::string> first = method, second = method, third = method;
    first.insert(first.end(), {"1.pak", "one"});
    second.insert(second.end(), {"2.pak", "one/"});
    third.insert(third.end(), {"3.pak", "two"});
    for (const auto& arguments : {first, second, third}) {
      EXPECT_EQ(RunPacker(dir.path(), arguments).exit_code, 0);
    }
    EXPECT_EQ(ReadBytes(dir / "1.pak"), ReadBytes(dir / "2.pak"));
    EXPECT_EQ(ReadBytes(dir / "1.pak"), ReadBytes(dir / "3.pak"));
  }
}

// Every refused entry keeps its number and its line, and the archive is still written, with exit
// code 2 to tell the caller that it is incomplete.
TEST(PackRefusalTest, WhatTheFormatCannotHoldIsLeftOutWithALine) {
  SKIP_UNDER_WINE("symbolic links and named pipes");
  TempDir dir;
  MakeTree(dir / "src/", {{"empty.txt", {}}, {"kept.txt", AsBytes("kept")}});
  // One link points to a file inside the tree and the next to a folder outside it. Neither is
  // followed: /etc gives a single line and none of its contents.
  MakeSymlink("kept.txt", dir / "src/link");
  MakeSymlink("/etc", dir / "src/outside");
  // Opening a pipe for reading blocks until something writes to it, and nothing does here. The
  // packer has to judge it by its type, or this test would hang.
  MakeFifo(dir / "src/pipe");
  EXPECT_RUN(RunPacker(dir.path(), {"out.pak", "src"}), 2,
             kPackBanner +
                 "Archive: out.pak (zlib)\r\n"
                 "[1/5] empty.txt...empty file. skip\r\n"
                 "[2/5] kept.txt...done\r\n"
                 "[3/5] link...symbolic link. skip\r\n"
                 "[4/5] outside...symbolic link. skip\r\n"
                 "[5/5] pipe...not a file. skip\r\n"
                 "Archive: out.pak written. 1 of 5 entries\r\n");
  // Leaving entries out must not damage the archive: the extractor accepts it without complaint
  // and finds kept.txt alone.
  EXPECT_EQ(RunQuorvane(dir.path(), {"out.pak"}).exit_code, 0);
  EXPECT_EQ(SnapshotTree(dir / "out"), (Tree{{"kept.txt", "kept"}}));
}

// A file named as the programs' temporary files is one a killed run left
// behind: it is left out, and the run is as if it were not there (its
// count and exit code), also for --diff. A name only like it is packed, as
// is a folder of that name.
TEST(PackRefusalTest, TheProgramsLeftoverTemporaryFilesAreLeftOut) {
  // Each "{}" stands for the outcome of an entry that takes part, while the two skipped lines are
  // fixed. The skipped files still use up numbers, hence 8 here, but the closing line counts 6 of
  // 6.
  const std::string entries =
      "[1/8] .quorvane-1234-1.tmp...temporary file. skip\r\n"
      "[2/8] .quorvane-12a-1.tmp...{}\r\n"
      "[3/8] .quorvane-7-7.tmp/...{}\r\n"
      "[4/8] .quorvane-7-7.tmp/inner.txt...{}\r\n"
      "[5/8] quorvane-1-1.tmp...{}\r\n"
      "[6/8] sub/...{}\r\n"
      "[7/8] sub/.quorvane-5-0.tmp...temporary file. skip\r\n"
      "[8/8] sub/kept.txt...{}\r\n";
  // Works on a copy of the template, so the same lines serve with "done" for packing and
  // "unchanged" for --diff.
  const auto with = [&](const std::string& outcome) {
    std::string text = entries;
    // Searches from the start after each replacement and stops when no "{}" is left, so an outcome
    // that itself contained "{}" would loop forever.
    for (size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, outcome);
    return text;
  };
  // A std::string, not a const char*, because "--" + method below would not compile for two C
  // strings.
  for (const std::string method : {"store", "zlib"}) {
    SCOPED_TRACE(method);
    TempDir dir;
    MakeTree(dir / "src/", {{".quorvane-1234-1.tmp", AsBytes("left by kill -9")},
                            {".quorvane-12a-1.tmp", AsBytes("a user's file")},
                            {".quorvane-7-7.tmp/inner.txt", AsBytes("in a folder")},
                            {"quorvane-1-1.tmp", AsBytes("no dot")},
                            {"sub/.quorvane-5-0.tmp", AsBytes("left too")},
                            {"sub/kept.txt", AsBytes("kept")}});
    // Exit code 0 despite two skipped files, unlike the other refusals, which give 2.
    EXPECT_RUN(RunPacker(dir.path(), {"--" + method, "out.pak", "src"}), 0,
               kPackBanner + "Archive: out.pak (" + method + ")\r\n" + with("done") +
                   "Archive: out.pak written. 6 of 6 entries\r\n");
    EXPECT_EQ(RunQuorvane(dir.path(), {"out.pak"}).exit_code, 0);
    EXPECT_EQ(SnapshotTree(dir / "out"), (Tree{{".quorvane-12a-1.tmp", "a user's file"},
                                               {".quorvane-7-7.tmp", kFolder},
                                               {".quorvane-7-7.tmp/inner.txt", "in a folder"},
                                               {"quorvane-1-1.tmp", "no dot"},
                                               {"sub", kFolder},
                                               {"sub/kept.txt", "kept"}}));
    // No method option is passed here, yet the transcript must name the method the archive was
    // packed with, for store as well as for the default zlib.
    EXPECT_RUN(RunPacker(dir.path(), {"--diff", "out.pak", "src"}), 0,
               SystemLines(kPackBanner + "Archive: out.pak (" + method + ")\r\n" +
                           with("unchanged") + "Archive: out.pak matches src. 6 unchanged\r\n"));
  }
}

TEST(PackRefusalTest, NamesTheExtractorOrWindowsWouldMisreadAreLeftOut) {
  SKIP_UNDER_WINE("these names cannot be made on Windows");
  TempDir dir;
  // com0.txt is the control: it resembles a device name but must be packed. "kept" is a harmless
  // name inside a folder with a bad one, and is refused along with the folder, on a line of its
  // own. The folder is an entry too, so seven files give eight lines.
  MakeTree(dir / "src/", {{"CON.txt", AsBytes("x")},
                          {"a:b", AsBytes("x")},
                          {"back\\slash", AsBytes("x")},
                          {"com0.txt", AsBytes("ordinary")},
                          {"line\nbreak", AsBytes("x")},
                          {"trailing dot./kept", AsBytes("x")},
                          {"trailing space ", AsBytes("x")}});
  EXPECT_RUN(RunPacker(dir.path(), {"out.pak", "src"}), 2,
             kPackBanner +
                 "Archive: out.pak (zlib)\r\n"
                 "[1/8] CON.txt...unsafe name. skip\r\n"
                 "[2/8] a:b...unsafe name. skip\r\n"
                 "[3/8] back\\slash...unsafe name. skip\r\n"
                 "[4/8] com0.txt...done\r\n"
                 "[5/8] line\nbreak...unsafe name. skip\r\n"
                 "[6/8] trailing dot./...unsafe name. skip\r\n"
                 "[7/8] trailing dot./kept...unsafe name. skip\r\n"
                 "[8/8] trailing space ...unsafe name. skip\r\n"
                 "Archive: out.pak written. 1 of 8 entries\r\n");
}

TEST(PackRefusalTest, AFileOf4GiBOrMoreIsLeftOut) {
  TempDir dir;
  MakeTree(dir / "src/", {{"small.txt", AsBytes("small")}});
  // Sparse: no disk space is used, and a file left out is never read.
  WriteBytes(dir / "src/huge.bin", {});
  // 1 << 32 is 4294967296, one more than the largest 32-bit number, so this is the smallest size
  // to be refused. The shift is done in off_t because a plain int 1 cannot be shifted by 32.
  // Should truncate fail, the file would stay empty and be skipped for another reason, hence the
  // ASSERT.
  ASSERT_EQ(::truncate((dir / "src/huge.bin").c_str(), off_t{1} << 32), 0);
  for (const char* method : {"--store", "--zlib"}) {
    SCOPED_TRACE(method);
    // method + 2 steps over the two dashes, turning "--store" into the "store" of the transcript.
    EXPECT_RUN(RunPacker(dir.path(), {method, "out.pak", "src"}), 2,
               kPackBanner + "Archive: out.pak (" + (method + 2) +
                   ")\r\n"
                   "[1/2] huge.bin...4 GiB or more. skip\r\n"
                   "[2/2] small.txt...done\r\n"
                   "Archive: out.pak written. 1 of 2 entries\r\n");
  }
}

TEST(PackRefusalTest, AStoredArchiveOf4GiBOrMoreIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  MakeTree(dir / "src/", {{"a.bin", {}}, {"b.bin", {}}});
  // Each file is 2 GiB and acceptable alone; together they hold exactly 4294967296 bytes, so only
  // a check on the archive's total size can refuse them. The transcript has no [1/2] line: the
  // refusal comes before the first entry.
  ASSERT_EQ(::truncate((dir / "src/a.bin").c_str(), off_t{2} << 30), 0);
  ASSERT_EQ(::truncate((dir / "src/b.bin").c_str(), off_t{2} << 30), 0);
  WriteBytes(dir / "out.pak", AsBytes("old archive"));
  EXPECT_RUN(RunPacker(dir.path(), {"--store", "out.pak", "src"}), 1,
             kPackBanner +
                 "Archive: out.pak (store)\r\n"
                 "Archive: out.pak not written. the archive would be 4 GiB or more\r\n");
  EXPECT_EQ(ReadBytes(dir / "out.pak"), AsBytes("old archive"));
  EXPECT_EQ(LeftoverTemporaries(dir.path()), std::vector<std::string>{});
}

// The old archive may be replaced only once the new one is complete, so a failure in the middle
// has to leave its bytes untouched.
TEST(PackFailureTest, AWriteErrorHalfwayLeavesTheOldArchiveAsItWas) {
  SKIP_UNDER_WINE("a file size limit set with setrlimit");
  TempDir dir;
  // Noise, packed with --store, keeps b.raw at its full 200 KiB in the archive, well past the 64
  // KiB limit, while the one byte of a.txt fits. The first entry therefore succeeds and the second
  // fails partway.
  MakeTree(dir / "src/", {{"a.txt", AsBytes("a")}, {"b.raw", NoiseBytes(200 * 1024, 5)}});
  const Bytes old_archive = AsBytes("the old archive, kept whole");
  WriteBytes(dir / "out.pak", old_archive);
  RunOptions options;
  // The limit goes to the packer's run through the options, after the test has written its own
  // larger file. Going over it normally raises SIGXFSZ, which ends a process by default; the "File
  // too large" line can appear only if the packer survives that signal.
  options.file_size_limit = 64 * 1024;
  EXPECT_RUN(RunPacker(dir.path(), {"--store", "out.pak", "src"}, options), 1,
             kPackBanner +
                 "Archive: out.pak (store)\r\n"
                 "[1/2] a.txt...done\r\n"
                 "[2/2] b.raw...write error. File too large\r\n"
                 "Archive: out.pak not written\r\n");
  EXPECT_EQ(ReadBytes(dir / "out.pak"), old_archive);
  EXPECT_EQ(LeftoverTemporaries(dir.path()), std::vector<std::string>{});
}

TEST(PackFailureTest, AnInterruptedRunLeavesTheOldArchiveAndNoTemporaryFile) {
  SKIP_UNDER_WINE("POSIX signals");
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    // A transcript of many pages: the run cannot end while it is not read.
    std::vector<std::pair<std::string, Bytes>> files;
    // A transcript line such as "[123/401] textures/...-123.raw...done" takes about 63 bytes, so
    // the run prints some 25 KB. Far fewer files or shorter names could let it finish before its
    // output fills up, and the signal would then never be sent.
    for (int i = 0; i < 400; ++i) {
      files.push_back({"textures/a-long-name-for-tile-number-" + std::to_string(i) + ".raw",
                       NoiseBytes(100, static_cast<uint32_t>(i))});
    }
    MakeTree(dir / "src/", files);
    const Bytes old_archive = AsBytes("the old archive");
    WriteBytes(dir / "out.pak", old_archive);
    RunOptions options;
    options.signal_when_stdout_fills = signal_number;
    const RunResult run = RunPacker(dir.path(), {"out.pak", "src"}, options);
    // The run must be reported as ended by the very signal it was sent, so that a caller can tell
    // an interruption from an ordinary failure.
    EXPECT_EQ(run.signal, signal_number);
    EXPECT_EQ(ReadBytes(dir / "out.pak"), old_archive);
    EXPECT_EQ(LeftoverTemporaries(dir.path()), std::vector<std::string>{});
  }
}

// Each case ends with exit code 1 and a reason, given in the wording of the system the program was
// built for.
TEST(PackFailureTest, ArchiveOrFolderThatCannotBeUsed) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string transcript;
  };
  // The first three cases fail before any entry is packed. The last shows a.txt as done, because
  // the folder in the archive's place is met only at the end, so this case also checks that the
  // finished temporary file is removed.
  const Case cases[] = {
      {"missing folder",
       {"out.pak", "missing"},
       "Archive: out.pak (zlib)\r\n"
       "Archive: out.pak not written. cannot read missing. " +
           SystemText("No such file or directory", "Path not found.") + "\r\n"},
      {"folder is a file",
       {"out.pak", "src/a.txt"},
       "Archive: out.pak (zlib)\r\n"
       "Archive: out.pak not written. cannot read src/a.txt. " +
           SystemText("Not a directory", "Invalid name.") + "\r\n"},
      {"archive in a missing folder",
       {"no/such/out.pak", "src"},
       "Archive: no/such/out.pak (zlib)\r\n"
       "Archive: no/such/out.pak not written. " +
           SystemText("No such file or directory", "Path not found.") + "\r\n"},
      {"archive name is a folder",
       {"taken", "src"},
       "Archive: taken (zlib)\r\n"
       "[1/1] a.txt...done\r\n"
       "Archive: taken not written. " +
           SystemText("Is a directory", "Access denied.") + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeTree(dir / "src/", {{"a.txt", AsBytes("a")}});
    MakeTree(dir / "taken/", {{"inside", AsBytes("x")}});
    EXPECT_RUN(RunPacker(dir.path(), c.arguments), 1, kPackBanner + c.transcript);
    EXPECT_FALSE(Exists(dir / "out.pak"));
    EXPECT_EQ(LeftoverTemporaries(dir.path()), std::vector<std::string>{});
  }
}

TEST(PackFolderTest, AnOldArchiveInsideTheFolderIsNotPackedIntoItself) {
  TempDir dir;
  // The archive about to be replaced lies inside the folder being packed. It must be neither
  // packed nor counted, which is why the transcript reads 1 of 1 and has no skip line for it.
  MakeTree(dir / "src/", {{"a.txt", AsBytes("a")}, {"mod.pak", AsBytes("old")}});
  EXPECT_RUN(RunPacker(dir / "src", {"mod.pak", "."}), 0,
             kPackBanner +
                 "Archive: mod.pak (zlib)\r\n"
                 "[1/1] a.txt...done\r\n"
                 "Archive: mod.pak written. 1 of 1 entries\r\n");
  // Run from the parent folder: the output goes to the working folder, not beside the archive, so
  // it is found in mod and not in src/mod.
  EXPECT_EQ(RunQuorvane(dir.path(), {"src/mod.pak"}).exit_code, 0);
  EXPECT_EQ(SnapshotTree(dir / "mod"), (Tree{{"a.txt", "a"}}));
}

TEST(PackCommandLineTest, HelpVersionAndUsageErrors) {
  TempDir dir;
  const RunResult help = RunPacker(dir.path(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // rfind with position 0 can match only at the very start, which makes this a "starts with" test
  // that does not scan the whole text.
  EXPECT_EQ(help.out.rfind("Usage: quorvane-pack [options] ARCHIVE FOLDER", 0), 0u) << help.out;
  EXPECT_RUN(RunPacker(dir.path(), {"--version"}), 0, "quorvane-pack 1.0\r\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> errors = {
      {{}, "Error: give an archive and a folder\r\n"},
      {{"a.pak"}, "Error: give an archive and a folder\r\n"},
      {{"a.pak", "b", "c"}, "Error: give an archive and a folder\r\n"},
      {{"--fast", "a.pak", "b"}, "Error: unknown option '--fast'\r\n"},
      {{"--level", "10", "a.pak", "b"}, "Error: --level needs a number from 0 to 9, not '10'\r\n"},
      {{"a.pak", "b", "--level"}, "Error: --level needs a number from 0 to 9\r\n"},
  };
  for (const auto& [arguments, first_line] : errors) {
    SCOPED_TRACE(first_line);
    const RunResult run = RunPacker(dir.path(), arguments);
    EXPECT_EQ(run.exit_code, 1);
    // A usage error prints its one line and then the full help text, all on standard output.
    EXPECT_EQ(run.out, first_line + help.out);
  }
  // The folder is still empty, so none of the rejected command lines created a.pak.
  EXPECT_EQ(SnapshotTree(dir.path()), Tree{});
}

// -q: only the lines of entries left out or not packed, a Base line that
// could not be read, and the last line; no banner. Each case packs src/
// (a.txt, b/, b/c.txt, and what `setup` adds) in a fresh folder.
TEST(PackQuietTest, ShowsOnlyWhatDidNotGoInAndTheLastLine) {
  // One row of the table. An empty setup leaves the common tree as it is, and options carries
  // limits meant for the packer's run alone.
  struct QuietCase {
    const char* label;
    const char* linux_only;  // why the case needs Linux itself; nullptr for none
    std::function<void(const TempDir&)> setup;
    std::vector<std::string> arguments;
    RunOptions options;
    int exit_code;
    std::string out;
  };
  RunOptions small_files;
  small_files.file_size_limit = 64 * 1024;
  const QuietCase cases[] = {
      {"a clean tree: the last line only",
       nullptr,
       nullptr,
       {"-q", "out.pak", "src"},
       {},
       0,
       "Archive: out.pak written. 3 of 3 entries\r\n"},
      {"--quiet after the names",
       nullptr,
       nullptr,
       {"--store", "out.pak", "src", "--quiet"},
       {},
       0,
       "Archive: out.pak written. 3 of 3 entries\r\n"},
      {"an empty file",
       nullptr,
       [](const TempDir& dir) { WriteText(dir / "src/b/empty", ""); },
       {"-q", "out.pak", "src"},
       {},
       2,
       "[4/4] b/empty...empty file. skip\r\n"
       "Archive: out.pak written. 3 of 4 entries\r\n"},
      {"a leftover temporary file of ours: no failure, so not shown",
       nullptr,
       [](const TempDir& dir) { WriteText(dir / "src/.quorvane-12-3.tmp", "half"); },
       {"-q", "out.pak", "src"},
       {},
       0,
       "Archive: out.pak written. 3 of 3 entries\r\n"},
      {"a link and an empty file",
       "symbolic links",
       [](const TempDir& dir) {
         WriteText(dir / "src/b/empty", "");
         MakeSymlink("a.txt", dir / "src/link");
       },
       {"-q", "out.pak", "src"},
       {},
       2,
       "[4/5] b/empty...empty file. skip\r\n"
       "[5/5] link...symbolic link. skip\r\n"
       "Archive: out.pak written. 3 of 5 entries\r\n"},
      {"files taken unchanged from the old archive",
       nullptr,
       [](const TempDir& dir) {
         // The lambda must return void because ASSERT_EQ returns from the enclosing function on
         // failure. It leaves only the lambda, so the case still runs and then fails on its
         // transcript. The row expects 2 unchanged out of 3 entries: a.txt and b/c.txt have
         // content to reuse, the folder b/ has none.
         ASSERT_EQ(RunPacker(dir.path(), {"out.pak", "src"}).exit_code, 0);
       },
       {"-q", "--base", "out.pak", "out.pak", "src"},
       {},
       0,
       "Archive: out.pak written. 3 of 3 entries, 2 unchanged\r\n"},
      {"an old archive that cannot be opened",
       nullptr,
       nullptr,
       {"-q", "--base", "old.pak", "out.pak", "src"},
       {},
       1,
       "Base: old.pak cannot open. " + SystemText("No such file or directory", "File not found.") +
           "\r\n"
           "Archive: out.pak not written\r\n"},
      {"a write error",
       "a file size limit set with setrlimit",
       [](const TempDir& dir) { WriteBytes(dir / "src/big.raw", NoiseBytes(200 * 1024, 5)); },
       {"-q", "--store", "out.pak", "src"},
       small_files,
       1,
       "[4/4] big.raw...write error. File too large\r\n"
       "Archive: out.pak not written\r\n"},
      {"a folder that starts with -, there: a name",
       nullptr,
       [](const TempDir& dir) {
         // Because -src exists, the argument is taken as a name, and the result is 1 of 1 entries
         // from -src, not the 3 of src.
         MakeTree(dir / "-src/", {{"x", AsBytes("x")}});
       },
       {"-q", "out.pak", "-src"},
       {},
       0,
       "Archive: out.pak written. 1 of 1 entries\r\n"},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Skips this row only; SKIP_UNDER_WINE would give up the rows after it as well.
    if (c.linux_only != nullptr && TestingWindowsBuild()) continue;
    TempDir dir;
    MakeTree(dir / "src/", {{"a.txt", AsBytes("a")}, {"b/", {}}, {"b/c.txt", AsBytes("c")}});
    // Calling an empty std::function throws, so rows with nullptr have to be tested for first.
    if (c.setup) c.setup(dir);
    const RunResult run = RunPacker(dir.path(), c.arguments, c.options);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(LeftoverTemporaries(dir.path()), std::vector<std::string>{});
  }
}

// Short options bundle as the extractor's do; any other argument starting
// with "-" is a usage error unless a file of that name is there.
TEST(PackCommandLineTest, ShortOptionsBundleAndUnknownOnesAreUsageErrors) {
  TempDir dir;
  MakeTree(dir / "src/", {{"a.txt", AsBytes("a")}});
  const RunResult help = RunPacker(dir.path(), {"--help"});
  EXPECT_NE(help.out.find("\r\n  -q, --quiet "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\r\n  -h, --help "), std::string::npos) << help.out;
  // Help wins over the other options and names in both places, and exits with 0. The snapshot at
  // the end shows that no out.pak was made by the second call.
  EXPECT_RUN(RunPacker(dir.path(), {"-qh"}), 0, help.out);
  EXPECT_RUN(RunPacker(dir.path(), {"out.pak", "src", "-hq"}), 0, help.out);
  // Only arguments with a single dash get the hint about "--"; a misspelled long option such as
  // --quite gets the short message. No -src exists here, unlike in the quiet test, so it counts as
  // an unknown option.
  const std::vector<std::pair<std::vector<std::string>, std::string>> errors = {
      {{"-qz", "out.pak", "src"},
       "Error: unknown option '-qz'; to name a file that starts with '-', put -- before it: "
       "quorvane-pack -- -qz\r\n"},
      {{"out.pak", "-src"},
       "Error: unknown option '-src'; to name a file that starts with '-', put -- before it: "
       "quorvane-pack -- -src\r\n"},
      {{"--quite", "out.pak", "src"}, "Error: unknown option '--quite'\r\n"},
      {{"-q", "--diff", "old.pak", "src"}, "Error: --quiet goes with packing\r\n"},
  };
  for (const auto& [arguments, first_line] : errors) {
    SCOPED_TRACE(first_line);
    EXPECT_RUN(RunPacker(dir.path(), arguments), 1, first_line + help.out);
  }
  EXPECT_EQ(SnapshotTree(dir.path()), (Tree{{"src", kFolder}, {"src/a.txt", "a"}}));
}

TEST(PackCommandLineTest, NamesAfterDoubleDashMayStartWithADash) {
  TempDir dir;
  MakeTree(dir / "-src/", {{"a.txt", AsBytes("a")}});
  // The folder -src would pass as a name because it exists, but -out.pak does not exist yet and
  // needs the "--". Options such as --store have to come before it.
  EXPECT_EQ(RunPacker(dir.path(), {"--store", "--", "-out.pak", "-src"}).exit_code, 0);
  // The extractor gets the dashed name without "--" and must still open it, since the file is
  // there by now.
  EXPECT_EQ(RunQuorvane(dir.path(), {"-out.pak"}).exit_code, 0);
  EXPECT_EQ(SnapshotTree(dir / "-out"), (Tree{{"a.txt", "a"}}));
}

}  // namespace
}  // namespace e2e
