// Finding the archives: the argument, file masks, and the files that are
// turned away before any directory is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// An archive without entries: its whole transcript is "Archive: NAME (store)".
Bytes EmptyArchive() { return tools::ArchiveBuilder(pak::kMethodStore).Finish(); }

// Each case runs in a fresh folder that holds one good archive, a.pak. An argument that matched it
// by mistake would print an "Archive:" line and create the folder a, so both the transcript and
// the tree comparison would catch it.
TEST(FindArchivesTest, UsageAndArgumentsThatMatchNothing) {
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    std::string transcript;
    // The cases fill this struct by position. One that needs another exit code must therefore
    // write out nullptr here first, as "no argument" does to reach its 0.
    const char* linux_only = nullptr;  // why the case does not hold on Windows
    int exit_code = 3;                 // no archive found
  };
  // A failed search repeats the argument as typed between the parentheses, down to "()" for an
  // empty one. Several arguments are near misses of a.pak: "[a].pak" would find it if brackets
  // formed a character class, "\\a.pak" if the backslash were an escape, and "a.pak?" if "?" could
  // match nothing.
  const Case cases[] = {
      {"no argument",
       {},
       kBanner + "Usage: Quorvane <filename or filemask> - extract files from archive\r\n",
       nullptr,
       0},
      {"empty argument", {""}, kBanner + "0 files found ()\r\n"},
      {"missing name", {"b.pak"}, kBanner + "0 files found (b.pak)\r\n"},
      {"mask matching nothing", {"*.zip"}, kBanner + "0 files found (*.zip)\r\n"},
      {"names are case-sensitive",
       {"A.PAK"},
       kBanner + "0 files found (A.PAK)\r\n",
       "Windows matches any case"},
      {"masks are case-sensitive",
       {"*.PAK"},
       kBanner + "0 files found (*.PAK)\r\n",
       "Windows matches any case"},
      {"? needs a byte", {"a.pak?"}, kBanner + "0 files found (a.pak?)\r\n"},
      {"[ is an ordinary byte", {"[a].pak"}, kBanner + "0 files found ([a].pak)\r\n"},
      {"\\ is an ordinary byte", {"\\a.pak"}, kBanner + "0 files found (\\a.pak)\r\n"},
      {"missing folder", {"nowhere/*.pak"}, kBanner + "0 files found (nowhere/*.pak)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.linux_only != nullptr && TestingWindowsBuild()) continue;
    TempDir dir;
    WriteBytes(dir / "a.pak", OneFileArchive("f", "data"));
    const Tree before = SnapshotTree(dir.path());
    EXPECT_RUN(RunQuorvane(dir.path(), c.arguments), c.exit_code, c.transcript);
    EXPECT_EQ(SnapshotTree(dir.path()), before);
  }
}

// Checks which names a mask selects and in what order they are processed. The archives have no
// entries, so each match adds one line to the transcript and nothing to the folder.
TEST(FindArchivesTest, MasksMatchLastComponentInByteOrder) {
  SKIP_UNDER_WINE(
      "byte order, case-sensitive bytes and \\ in names are the Linux search's; the Windows "
      "search has its own table");
  // Listed in the byte order the transcripts expect: "." is 0x2E, "Z" 0x5A, "[" 0x5B, "a" 0x61 and
  // the first byte of the last name 0xC3. "a.pak" comes before "a\\b.pak" because they first
  // differ at "." (0x2E) against "\\" (0x5C), and a.txt, written below, falls between those two.
  const std::string names[] = {".hidden.pak", "Z.pak", "[x].pak", "a.pak",
                               "a\\b.pak",    "b.pak", "c.pak",   "\xC3\xA9.pak"};
  struct Case {
    std::string mask;
    std::string transcript;
    // Stays 0 when files that are no archive turn up beside at least one that is. "*." finds only
    // the two folders "." and "..", so that case expects 3.
    int exit_code = 0;
  };
  // The last cases pin down the literal bytes: "[x]*" must find the name that begins with a
  // bracket, and "a\\*" the one with a backslash after the "a", with "*" still acting as a
  // wildcard there.
  const Case cases[] = {
      {"*.pak",  // "*" takes a leading dot; bytes above 0x7F sort last
       kBanner + "Archive: .hidden.pak (store)\r\n"
                 "Archive: Z.pak (store)\r\n"
                 "Archive: [x].pak (store)\r\n"
                 "Archive: a.pak (store)\r\n"
                 "Archive: a\\b.pak (store)\r\n"
                 "Archive: b.pak (store)\r\n"
                 "Archive: c.pak (store)\r\n"
                 "Archive: \xC3\xA9.pak (store)\r\n"},
      {"?.pak",  // one byte: not the two bytes of "\xC3\xA9"
       kBanner + "Archive: Z.pak (store)\r\n"
                 "Archive: a.pak (store)\r\n"
                 "Archive: b.pak (store)\r\n"
                 "Archive: c.pak (store)\r\n"},
      {"??.pak", kBanner + "Archive: \xC3\xA9.pak (store)\r\n"},
      {"a*",  // a file that is no archive, between two that are
       kBanner + "Archive: a.pak (store)\r\n"
                 "Archive: a.txt not Dolmrath PAK archive\r\n"
                 "Archive: a\\b.pak (store)\r\n"},
      {"*",  // "." and ".." too, turned away as folders
       kBanner + "Archive: . not Dolmrath PAK archive\r\n"
                 "Archive: .. not Dolmrath PAK archive\r\n"
                 "Archive: .hidden.pak (store)\r\n"
                 "Archive: Z.pak (store)\r\n"
                 "Archive: [x].pak (store)\r\n"
                 "Archive: a.pak (store)\r\n"
                 "Archive: a.txt not Dolmrath PAK archive\r\n"
                 "Archive: a\\b.pak (store)\r\n"
                 "Archive: b.pak (store)\r\n"
                 "Archive: c.pak (store)\r\n"
                 "Archive: \xC3\xA9.pak (store)\r\n"},
      {".*", kBanner + "Archive: . not Dolmrath PAK archive\r\n"
                       "Archive: .. not Dolmrath PAK archive\r\n"
                       "Archive: .hidden.pak (store)\r\n"},
      {"*.",  // "*" may match nothing at all; neither match is an archive
       kBanner + "Archive: . not Dolmrath PAK archive\r\n"
                 "Archive: .. not Dolmrath PAK archive\r\n",
       3},
      {"[x]*", kBanner + "Archive: [x].pak (store)\r\n"},
      {"a\\*", kBanner + "Archive: a\\b.pak (store)\r\n"},
      {"c.pak", kBanner + "Archive: c.pak (store)\r\n"},
      {"[x].pak", kBanner + "Archive: [x].pak (store)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    TempDir dir;
    for (const std::string& name : names) WriteBytes(dir / name, EmptyArchive());
    // Matched by "a*" and "*" but not by "*.pak", so it shows that a mask selects by name alone
    // and the content is judged afterwards.
    WriteText(dir / "a.txt", "hello, not an archive");
    const Tree before = SnapshotTree(dir.path());
    EXPECT_RUN(RunQuorvane(dir.path(), {c.mask}), c.exit_code, c.transcript);
    EXPECT_EQ(SnapshotTree(dir.path()), before);
  }
}

// "sub/MASK" looks in sub/ and opens sub/NAME, but the transcript shows
// NAME alone and the output folder is made from NAME in the working folder.
TEST(FindArchivesTest, MaskWithFolderPartExtractsIntoTheWorkingFolder) {
  // `made` holds just what the run adds; the loop merges it into a snapshot taken before the run,
  // so the decoy and everything in sub/ must also come through unchanged.
  struct Case {
    std::string mask;
    std::string transcript;
    Tree made;
  };
  const Case cases[] = {
      {"sub/*.pak",
       kBanner + "Archive: x.pak (store)\r\n"
                 "[1/1] f...done\r\n"
                 "Archive: y.pak (store)\r\n"
                 "[1/1] f...done\r\n",
       {{"x", kFolder}, {"x/f", "from sub/x.pak"}, {"y", kFolder}, {"y/f", "from sub/y.pak"}}},
      {"sub/x.pak",
       kBanner + "Archive: x.pak (store)\r\n"
                 "[1/1] f...done\r\n",
       {{"x", kFolder}, {"x/f", "from sub/x.pak"}}},
      {"sub/n*",  // an archive without extension outside the working folder: no ".d"
       kBanner + "Archive: noext (store)\r\n"
                 "[1/1] f...done\r\n"
                 "Archive: notes.txt not Dolmrath PAK archive\r\n",
       {{"noext", kFolder}, {"noext/f", "from sub/noext"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    TempDir dir;
    // A decoy of the same name in the working folder: it must not be opened.
    WriteText(dir / "x.pak", "not the archive in sub/");
    MakeFolder(dir / "sub");
    // Each archive's single file holds the archive's own path, so the extracted text proves which
    // archive was opened, not merely that some f was written.
    WriteBytes(dir / "sub/x.pak", OneFileArchive("f", "from sub/x.pak"));
    WriteBytes(dir / "sub/y.pak", OneFileArchive("f", "from sub/y.pak"));
    WriteBytes(dir / "sub/noext", OneFileArchive("f", "from sub/noext"));
    WriteText(dir / "sub/notes.txt", "hello");
    Tree expected = SnapshotTree(dir.path());
    expected.insert(c.made.begin(), c.made.end());
    EXPECT_RUN(RunQuorvane(dir.path(), {c.mask}), 0, c.transcript);
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

// Files that cannot be archives are named and passed over; the run goes on
// and the exit code stays 0.
TEST(FindArchivesTest, TurnsAwayFilesThatAreNoArchive) {
  const Bytes archive = OneFileArchive("f", "data");
  // Works on a copy, so every case starts from the same good archive and differs from it in one
  // respect only. Index 0 is the method byte.
  const auto with_byte = [&archive](size_t index, uint8_t value) {
    Bytes bytes = archive;
    bytes[index] = value;
    return bytes;
  };
  // The directory offset takes bytes 1 to 4, right after the method byte. They are overwritten in
  // place, so the length does not change and `size` below holds for the patched copy too.
  const auto with_dir_offset = [&archive](uint32_t offset) {
    Bytes bytes = archive;
    const Bytes field = Le32(offset);
    std::copy(field.begin(), field.end(), bytes.begin() + 1);
    return bytes;
  };
  const uint32_t size = static_cast<uint32_t>(archive.size());
  struct Case {
    const char* label;
    std::function<void(const std::string& path)> make;
  };
  // The header is 5 bytes long, so the 4-byte file falls one short of it. The named pipe has no
  // writer, and an ordinary blocking open for reading would wait there forever, so that case also
  // checks that the run ends at all.
  const Case cases[] = {
      {"empty file", [](const std::string& path) { WriteBytes(path, {}); }},
      {"4 bytes",
       [](const std::string& path) {
         WriteBytes(path, {0, 4, 0, 0});
       }},
      {"method 2", [&](const std::string& path) { WriteBytes(path, with_byte(0, 2)); }},
      {"method 255", [&](const std::string& path) { WriteBytes(path, with_byte(0, 255)); }},
      {"DirOffset one past the end",
       [&](const std::string& path) { WriteBytes(path, with_dir_offset(size + 1)); }},
      {"DirOffset 0xFFFFFFFF",
       [&](const std::string& path) { WriteBytes(path, with_dir_offset(0xFFFFFFFF)); }},
      {"folder",
       [&](const std::string& path) {
         MakeFolder(path);
         // A good archive inside the folder: the transcript names only r.pak, so the mask must not
         // descend into a folder that it matches.
         WriteBytes(path + "/inner.pak", archive);
       }},
      {"named pipe", [](const std::string& path) { MakeFifo(path); }},
      {"device", [](const std::string& path) { MakeSymlink("/dev/null", path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    c.make(dir / "r.pak");
    // Sorts after r.pak, so its line in the transcript proves that the run went on past the
    // rejected file. It is also the one real archive found, without which the exit code would not
    // be 0.
    WriteBytes(dir / "s.pak", EmptyArchive());
    const Tree before = SnapshotTree(dir.path());
    EXPECT_RUN(RunQuorvane(dir.path(), {"*.pak"}), 0,
               kBanner +
                   "Archive: r.pak not Dolmrath PAK archive\r\n"
                   "Archive: s.pak (store)\r\n");
    EXPECT_EQ(SnapshotTree(dir.path()), before);
  }
}

// Unlike a file that is turned away as no archive, one that cannot be opened makes the run exit 2,
// even when s.pak after it is handled normally.
TEST(FindArchivesTest, ReportsArchivesThatCannotBeOpened) {
  SKIP_UNDER_WINE("dangling and looping symbolic links");
  struct Case {
    const char* label;
    std::string argument;
    std::function<void(const TempDir& dir)> make;
    std::string transcript;
  };
  // A link counts as found by its own name, whatever its target, so a dangling one gives "cannot
  // open" and not "0 files found". Targets are relative to the link's folder: "r.pak" points at
  // itself and loops, while "s.pak/inner" treats a regular file as a folder.
  const Case cases[] = {
      {"dangling symlink found by mask", "*.pak",
       [](const TempDir& dir) { MakeSymlink("missing", dir / "r.pak"); },
       kBanner + "Archive: r.pak cannot open. No such file or directory\r\n"
                 "Archive: s.pak (store)\r\n"},
      {"dangling symlink named", "r.pak",
       [](const TempDir& dir) { MakeSymlink("missing", dir / "r.pak"); },
       kBanner + "Archive: r.pak cannot open. No such file or directory\r\n"},
      {"symlink loop", "*.pak", [](const TempDir& dir) { MakeSymlink("r.pak", dir / "r.pak"); },
       kBanner + "Archive: r.pak cannot open. Too many levels of symbolic links\r\n"
                 "Archive: s.pak (store)\r\n"},
      {"symlink through a file", "*.pak",
       [](const TempDir& dir) { MakeSymlink("s.pak/inner", dir / "r.pak"); },
       kBanner + "Archive: r.pak cannot open. Not a directory\r\n"
                 "Archive: s.pak (store)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    c.make(dir);
    // Must exist before the run: without s.pak, the link to "s.pak/inner" would fail with "No such
    // file or directory" instead of "Not a directory". Writing it after the link is fine, since a
    // symbolic link may be created before its target.
    WriteBytes(dir / "s.pak", EmptyArchive());
    const Tree before = SnapshotTree(dir.path());
    EXPECT_RUN(RunQuorvane(dir.path(), {c.argument}), 2, c.transcript);
    EXPECT_EQ(SnapshotTree(dir.path()), before);
  }
}

}  // namespace
}  // namespace e2e
