// What stops the library's packing, writing or comparing: an exception of
// the library's own type, whose words are the program's last line for the
// same run, and no archive or temporary file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "packer/pack_run.h"
#include "quorvane/archive.h"
#include "quorvane/pack.h"
#include "tests/support/recording_sink.h"
#include "tests/temp_dir.h"

namespace quorvane {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// The program's lines for a run, without their line ends.
std::vector<std::string> Lines(const std::vector<std::string>& arguments) {
  // The packer runs inside the test's own process, with the sink in place of a terminal.
  testing_support::RecordingSink sink;
  console::Console console(sink);
  packer::RunPacker(arguments, console);
  // Whatever the console still holds has to reach the sink before its text is read, or the last
  // lines, the ones looked for, could be missing.
  console.Flush();
  std::vector<std::string> lines;
  std::istringstream text(sink.Text());
  for (std::string line; std::getline(text, line);) {
    // getline takes off only the "\n", so a line ended by "\r\n" still has its "\r" here and would
    // match no exception's words.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The files in `folder`, at any depth.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Folders are listed as well as files, each relative to `folder` and with "/" on every system:
    // "tree" and "tree/a".
    names.push_back(entry.path().lexically_relative(folder).generic_string());
  }
  // The directory iterator promises no order, and two listings are compared as whole vectors.
  std::sort(names.begin(), names.end());
  return names;
}

// The exception types the test tells apart, one for each catch clause below.
enum class Thrown { kFileError, kNotAnArchive, kWriteRefused };

// One call that must fail, given a fresh folder that holds what the test sets up: "tree" with one
// file, "file" with a single byte, and "old.pak", packed from "tree".
struct FailureCase {
  const char* name;
  std::function<void(const TempDir&)> call;
  Thrown thrown;
  // The program's arguments for the same run, and the start of the line
  // that says what stopped it, where the library's words have none
  // ("Base: "); none: no program run to compare.
  std::function<std::vector<std::string>(const TempDir&)> program;
  const char* line_start;
};

// Names with "missing" in them are never created, and "file" serves both as an archive that is not
// one and as a parent that cannot be a folder.
const FailureCase kFailureCases[] = {
    {"a folder that is not there", [](const TempDir& d) { Pack(d / "out.pak", d / "missing"); },
     Thrown::kFileError,
     [](const TempDir& d) {
       return std::vector<std::string>{d / "out.pak", d / "missing"};
     },
     ""},
    {"an archive in a folder that is a file",
     [](const TempDir& d) { Pack(d / "file/out.pak", d / "tree"); }, Thrown::kFileError,
     [](const TempDir& d) {
       return std::vector<std::string>{d / "file/out.pak", d / "tree"};
     },
     ""},
    {"an old archive that is not one",
     [](const TempDir& d) {
       PackOptions options;
       // The file exists and can be read, so what fails is its content: NotAnArchive, where the
       // missing old archive of the next case gives FileError.
       options.base = d / "file";
       Pack(d / "out.pak", d / "tree", options);
     },
     Thrown::kNotAnArchive,
     [](const TempDir& d) {
       return std::vector<std::string>{"-q", "--base", d / "file", d / "out.pak", d / "tree"};
     },
     "Base: "},
    {"an old archive that is not there",
     [](const TempDir& d) {
       PackOptions options;
       options.base = d / "missing.pak";
       Pack(d / "out.pak", d / "tree", options);
     },
     Thrown::kFileError,
     [](const TempDir& d) {
       return std::vector<std::string>{"-q", "--base", d / "missing.pak", d / "out.pak",
                                       d / "tree"};
     },
     "Base: "},
    {"a level zlib has not",
     [](const TempDir& d) {
       PackOptions options;
       // zlib's levels end at 9, so 10 is the first one above them.
       options.level = 10;
       Pack(d / "out.pak", d / "tree", options);
     },
     Thrown::kWriteRefused, nullptr, ""},
    {"comparing with an archive that is not there",
     [](const TempDir& d) { Diff(d / "missing.pak", d / "tree"); }, Thrown::kFileError,
     [](const TempDir& d) {
       return std::vector<std::string>{"--diff", d / "missing.pak", d / "tree"};
     },
     "Archive: "},
    {"comparing a folder that is not there",
     [](const TempDir& d) { Diff(d / "old.pak", d / "missing"); }, Thrown::kFileError,
     [](const TempDir& d) {
       return std::vector<std::string>{"--diff", d / "old.pak", d / "missing"};
     },
     ""},
    {"a writer over an old archive that is not one",
     [](const TempDir& d) {
       PackOptions options;
       options.base = d / "file";
       // Making the writer is enough to throw: a bad old archive shows before any entry is added.
       ArchiveWriter writer(d / "out.pak", options);
     },
     Thrown::kNotAnArchive, nullptr, ""},
    {"a writer in a folder that is a file",
     [](const TempDir& d) { ArchiveWriter writer(d / "file/out.pak"); }, Thrown::kFileError,
     nullptr, ""},
};

TEST(PackErrorsTest, WhatStopsARunThrowsTheProgramsWordsAndLeavesNothing) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.name);
    // New for each case, so that nothing one case leaves can reach the next one's listing.
    TempDir dir;
    std::filesystem::create_directories(dir / "tree");
    WriteBytes(dir / "tree/a", {'a'});
    WriteBytes(dir / "file", {'f'});
    Pack(dir / "old.pak", dir / "tree");
    // Taken after the set-up, old.pak included, so that any difference later comes from the
    // failing call.
    const std::vector<std::string> before = FilesIn(dir.path());
    std::string words;
    // Only a starting value. A call that throws nothing is caught by ADD_FAILURE, even in the
    // cases that expect kFileError.
    Thrown thrown = Thrown::kFileError;
    try {
      c.call(dir);
      ADD_FAILURE() << "nothing thrown";
    } catch (const NotAnArchive& e) {
      thrown = Thrown::kNotAnArchive;
      words = e.what();
    } catch (const FileError& e) {
      thrown = Thrown::kFileError;
      words = e.what();
    } catch (const WriteRefused& e) {
      thrown = Thrown::kWriteRefused;
      words = e.what();
    }
    EXPECT_EQ(thrown, c.thrown);
    // An unfinished out.pak or a temporary file would show up here as an extra name.
    EXPECT_EQ(FilesIn(dir.path()), before);
    // Cases with nullptr have an empty function, which tests false, and skip the comparison.
    if (c.program) {
      // Run after the listing was checked, so that files the program might make cannot count
      // against the library.
      const std::vector<std::string> lines = Lines(c.program(dir));
      // The whole line has to match, at any place in the output: where line_start is "Base: " and
      // the exception says "x", a line "Base: x" is looked for.
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.line_start + words), lines.end())
          << testing::PrintToString(lines);
    }
  }
}

// Each refusal leaves the writer as it was: the archive holds what was
// added before and after.
TEST(PackErrorsTest, WriterRefusesWhatTheFormatCannotHoldAndGoesOn) {
  // Bad in themselves, whatever the writer already holds. As folders they get a "/" added, which
  // turns "" into "/".
  const std::vector<std::string> refused_names = {"", "../up", "a/../../b", "back\\slash"};
  TempDir dir;
  ArchiveWriter writer(dir / "out.pak");
  writer.Add("first", {'1'});
  for (const std::string& name : refused_names) {
    SCOPED_TRACE(name);
    EXPECT_THROW(writer.Add(name, {'x'}), WriteRefused);
    EXPECT_THROW(writer.AddFolder(name + "/"), WriteRefused);
  }
  EXPECT_THROW(writer.Add("empty", {}), WriteRefused);
  // A stream that ends at its first call has given no bytes, and is refused just as the empty
  // content above is.
  EXPECT_THROW(writer.AddStream("empty", [](void*, size_t) { return size_t{0}; }), WriteRefused);
  writer.Add("last", {'2'});
  // The archive takes its place under its own name only in Finish.
  EXPECT_FALSE(testing_support::Exists(dir / "out.pak"));
  writer.Finish();
  // Finish ends the writer's use: both another entry and a second Finish are refused.
  EXPECT_THROW(writer.Add("late", {'3'}), WriteRefused);
  EXPECT_THROW(writer.Finish(), WriteRefused);

  // The same two entries packed from files.
  std::filesystem::create_directories(dir / "tree");
  WriteBytes(dir / "tree/first", {'1'});
  WriteBytes(dir / "tree/last", {'2'});
  Pack(dir / "packed.pak", dir / "tree");
  // Equal bytes show that the refused entries left no trace, neither a name nor stray data between
  // the two that were taken.
  EXPECT_EQ(ReadBytes(dir / "out.pak"), ReadBytes(dir / "packed.pak"));
}

// One name refused either for its own form or for what `before` put into the archive, with the
// reason expected after "name: ".
struct NameCase {
  const char* what;
  std::vector<std::string> before;  // added first; folders end in "/"
  std::string name;                 // then refused, as a folder when it ends in "/"...
  bool as_file;                     // ...unless this says a file
  const char* reason;
};

// Where two rules could apply, the reason fixes which one is told: "/" is refused for its start,
// not for an empty component. The 0 byte case gives its length, 3, because a string made from the
// literal alone would end after "a".
const NameCase kRefusedNames[] = {
    {"no name", {}, "", true, "an entry needs a name"},
    {"a file named as a folder", {}, "d/", true, "a file's name cannot end in \"/\""},
    {"an absolute file", {}, "/abs", true, "a name cannot start with \"/\""},
    {"an absolute folder", {}, "/abs/", false, "a name cannot start with \"/\""},
    {"the root as a folder", {}, "/", false, "a name cannot start with \"/\""},
    {"an empty component", {}, "a//b", true, "a name cannot hold an empty component (\"//\")"},
    {"an empty last folder", {}, "a//", false, "a name cannot hold an empty component (\"//\")"},
    {"a leading dot", {}, "./a", true, "a name cannot hold a \".\" component"},
    {"a dot inside", {}, "a/./b", true, "a name cannot hold a \".\" component"},
    {"a dot at the end", {}, "a/.", true, "a name cannot hold a \".\" component"},
    {"a dot folder", {}, "a/./", false, "a name cannot hold a \".\" component"},
    {"climbing out", {}, "../up", true, "a name cannot hold a \"..\" component"},
    {"climbing back", {}, "a/../b", true, "a name cannot hold a \"..\" component"},
    {"a backslash", {}, "back\\slash", true, "a name cannot hold \"\\\", a separator on Windows"},
    {"a 0 byte", {}, std::string("a\0b", 3), true, "a name cannot hold a 0 byte"},
    {"a device",
     {},
     "x/CON.txt",
     true,
     "Windows would take this name for another (a device, a drive, a stream or a name it "
     "trims)"},
    {"a file given twice", {"f"}, "f", true, "the archive holds this name already"},
    {"a folder given twice", {"d/"}, "d/", false, "the archive holds this name already"},
    {"a file where a folder entry is",
     {"d/"},
     "d",
     true,
     "the archive holds a folder of this name"},
    {"a file where a folder is implied",
     {"f/g"},
     "f",
     true,
     "the archive holds a folder of this name"},
    {"a folder where a file is", {"f"}, "f/", false, "the archive holds a file of this name"},
    {"a file below a file",
     {"f"},
     "f/g",
     true,
     "the archive holds a file \"f\" where this name needs a folder"},
    {"a folder below a file",
     {"a/f"},
     "a/f/g/h/",
     false,
     "the archive holds a file \"a/f\" where this name needs a folder"},
};

// Chooses by the last character, as the archive's own names do: "d/" is a folder, "d" a file. The
// test for an empty name comes first because back() needs a character.
void AddEntry(ArchiveWriter& writer, const std::string& name) {
  if (!name.empty() && name.back() == '/') {
    writer.AddFolder(name);
  } else {
    // One byte, since empty content would be refused whatever the name.
    writer.Add(name, {'b'});
  }
}

std::vector<std::string> NamesIn(const std::string& archive) {
  std::vector<std::string> names;
  const Archive opened = Archive::Open(archive);
  // In the archive's own order, unsorted, so that callers can check the order as well as the
  // names.
  for (const Entry& entry : opened.entries()) names.push_back(entry.name_bytes);
  return names;
}

// Every name the packer would never make is refused with its reason, by
// each way of adding, and leaves the writer as it was.
TEST(PackErrorsTest, WriterRefusesNamesThePackerNeverMakes) {
  for (const NameCase& c : kRefusedNames) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ArchiveWriter writer(dir / "out.pak");
    for (const std::string& name : c.before) AddEntry(writer, name);
    // A file name is tried both whole and as a stream, a folder name in its one way.
    std::vector<std::function<void()>> attempts;
    if (c.as_file) {
      attempts.push_back([&] { writer.Add(c.name, {'x'}); });
      attempts.push_back([&] {
        bool given = false;
        writer.AddStream(c.name, [&](void* out, size_t) {
          // Gives one byte at the first call and the end at the second. Without that byte the
          // entry could be refused for being empty and not for its name.
          if (std::exchange(given, true)) return size_t{0};
          *static_cast<char*>(out) = 'x';
          return size_t{1};
        });
      });
    } else {
      attempts.push_back([&] { writer.AddFolder(c.name); });
    }
    // The attempts share one writer: had the first one left its name behind, the second would be
    // refused as a name held already, with the wrong reason.
    for (const std::function<void()>& attempt : attempts) {
      try {
        attempt();
        ADD_FAILURE() << "accepted";
      } catch (const WriteRefused& e) {
        // Given up to its first 0 byte, where the exception's text would end.
        EXPECT_EQ(e.what(), c.name.substr(0, c.name.find('\0')) + ": " + c.reason);
      }
    }
    writer.Add("last", {'2'});
    writer.Finish();
    // What went in before the refusal and after it, in that order, and nothing of the refused
    // name.
    std::vector<std::string> expected = c.before;
    expected.push_back("last");
    EXPECT_EQ(NamesIn(dir / "out.pak"), expected);
  }
}

TEST(PackErrorsTest, WriterTakesNamesThatOnlyLookClose) {
  TempDir dir;
  ArchiveWriter writer(dir / "out.pak");
  // Near misses of the refusals above: "d/" follows "d/x", which only implied that folder; "ab"
  // and "a.b" start like the file "a" without lying below it; "..a" starts with dots but is no
  // ".." component.
  const std::vector<std::string> names = {"d/x", "d/",   "a",      "ab", "a.b",
                                          "e/",  "e/f/", "e/f/g/", "..a"};
  for (const std::string& name : names) AddEntry(writer, name);
  writer.Finish();
  // The names come back in the order they were added, not sorted.
  EXPECT_EQ(NamesIn(dir / "out.pak"), names);
}

TEST(PackErrorsTest, WriterNotFinishedLeavesTheOldArchiveAndNoTemporaryFile) {
  TempDir dir;
  WriteBytes(dir / "out.pak", {'o', 'l', 'd'});
  {
    // Destroyed at the end of this block without Finish, with an entry already taken.
    ArchiveWriter writer(dir / "out.pak");
    writer.Add("entry", std::vector<uint8_t>(100000, 'e'));
  }
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"out.pak"});
  EXPECT_EQ(ReadBytes(dir / "out.pak"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace quorvane
