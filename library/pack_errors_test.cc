// What stops the library's packing, writing or comparing: an exception of
// the library's own type, whose words are the program's last line for the
// same run, and no archive or temporary file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "packer/pack_run.h"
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
  testing_support::RecordingSink sink;
  console::Console console(sink);
  packer::RunPacker(arguments, console);
  console.Flush();
  std::vector<std::string> lines;
  std::istringstream text(sink.Text());
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The files in `folder`, at any depth.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

enum class Thrown { kFileError, kNotAnArchive, kWriteRefused };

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
    TempDir dir;
    std::filesystem::create_directories(dir / "tree");
    WriteBytes(dir / "tree/a", {'a'});
    WriteBytes(dir / "file", {'f'});
    Pack(dir / "old.pak", dir / "tree");
    const std::vector<std::string> before = FilesIn(dir.path());
    std::string words;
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
    EXPECT_EQ(FilesIn(dir.path()), before);
    if (c.program) {
      const std::vector<std::string> lines = Lines(c.program(dir));
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.line_start + words), lines.end())
          << testing::PrintToString(lines);
    }
  }
}

// Each refusal leaves the writer as it was: the archive holds what was
// added before and after.
TEST(PackErrorsTest, WriterRefusesWhatTheFormatCannotHoldAndGoesOn) {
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
  EXPECT_THROW(writer.AddStream("empty", [](void*, size_t) { return size_t{0}; }), WriteRefused);
  writer.Add("last", {'2'});
  EXPECT_FALSE(testing_support::Exists(dir / "out.pak"));
  writer.Finish();
  EXPECT_THROW(writer.Add("late", {'3'}), WriteRefused);
  EXPECT_THROW(writer.Finish(), WriteRefused);

  // The same two entries packed from files.
  std::filesystem::create_directories(dir / "tree");
  WriteBytes(dir / "tree/first", {'1'});
  WriteBytes(dir / "tree/last", {'2'});
  Pack(dir / "packed.pak", dir / "tree");
  EXPECT_EQ(ReadBytes(dir / "out.pak"), ReadBytes(dir / "packed.pak"));
}

TEST(PackErrorsTest, WriterNotFinishedLeavesTheOldArchiveAndNoTemporaryFile) {
  TempDir dir;
  WriteBytes(dir / "out.pak", {'o', 'l', 'd'});
  {
    ArchiveWriter writer(dir / "out.pak");
    writer.Add("entry", std::vector<uint8_t>(100000, 'e'));
  }
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"out.pak"});
  EXPECT_EQ(ReadBytes(dir / "out.pak"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace quorvane
