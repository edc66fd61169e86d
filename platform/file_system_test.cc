#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/replacing_file.h"
#include "tests/host_system.h"
#include "tests/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::RunningOnWindows;
using testing_support::TempDir;
using testing_support::WriteBytes;
using Made = FolderMade;

// A folder is made where nothing is, found where one is (through a link
// too), and refused where anything else is, with the reason the system
// gives for that.
TEST(MakeFolderTest, MakesFindsOrGivesTheReason) {
  const struct {
    const char* what;
    std::function<void(const TempDir&)> setup;  // puts something at "p"
    Made status;
    const char* linux_reason;  // for kFailed
    int error_number;          // for kFailed, on every system
    bool needs_links = false;
  } cases[] = {
      {"nothing there", [](const TempDir&) {}, Made::kMade, "", 0},
      {"a folder", [](const TempDir& dir) { fs::create_directory(dir / "p"); }, Made::kFound, "",
       0},
      {"a file", [](const TempDir& dir) { WriteBytes(dir / "p", {1}); }, Made::kFailed,
       "Not a directory", ENOTDIR},
      {"a link to a folder",
       [](const TempDir& dir) {
         fs::create_directory(dir / "real");
         fs::create_symlink("real", dir / "p");
       },
       Made::kFound, "", 0, true},
      {"a link to a file",
       [](const TempDir& dir) {
         WriteBytes(dir / "real", {1});
         fs::create_symlink("real", dir / "p");
       },
       Made::kFailed, "Not a directory", ENOTDIR, true},
      {"a link to nothing", [](const TempDir& dir) { fs::create_symlink("nowhere", dir / "p"); },
       Made::kFailed, "No such file or directory", ENOENT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_links && RunningOnWindows()) continue;
    TempDir dir;
    c.setup(dir);
    const FolderResult result = MakeFolder(dir / "p");
    EXPECT_EQ(result.end, c.status);
    EXPECT_EQ(result.error_number, c.error_number);
    if (c.status == Made::kFailed) {
      EXPECT_FALSE(result.message.empty());
      if (!RunningOnWindows()) {
        EXPECT_EQ(result.message, c.linux_reason);
      }
    } else {
      EXPECT_TRUE(fs::is_directory(dir / "p"));
    }
  }
}

TEST(MakeFolderTest, AFolderInsideAFileGivesTheSystemsReason) {
  TempDir dir;
  WriteBytes(dir / "file", {1});
  const FolderResult result = MakeFolder(dir / "file/p");
  EXPECT_EQ(result.end, Made::kFailed);
  EXPECT_FALSE(result.message.empty());
  if (!RunningOnWindows()) {
    EXPECT_EQ(result.message, "Not a directory");
  }
}

// Where the system refuses, the outcome carries its error number beside
// its words: the same number on every system.
TEST(SystemErrorNumberTest, EachRefusalCarriesTheSystemsNumber) {
  TempDir dir;
  WriteBytes(dir / "file", {1});
  fs::create_directory(dir / "folder");
  const struct {
    const char* what;
    std::function<Status()> call;
    int error_number;
  } cases[] = {
      {"opening a missing file",
       [&] {
         InputFile file;
         return WithReasonOf(Ended::kFailed, file.Open(dir / "missing"));
       },
       ENOENT},
      {"a missing folder", [&] { return IsFolder(dir / "missing"); }, ENOENT},
      {"a file taken for a folder", [&] { return IsFolder(dir / "file"); }, ENOTDIR},
      {"listing a missing folder",
       [&] {
         std::vector<FolderEntry> entries;
         return ListFolder(dir / "missing", entries);
       },
       ENOENT},
      {"a file in a missing folder", [&] { return ReplacingFile().Create(dir / "missing/f"); },
       ENOENT},
      // Refused before the system is asked, with the number it would give.
      {"a file named as a folder", [&] { return ReplacingFile().Create(dir / "folder/"); }, EISDIR},
      {"a file named as a folder, in place",
       [&] { return WithReasonOf(Ended::kFailed, ReplacingFile().CreateInPlace(dir / "new/")); },
       EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Status outcome = c.call();
    EXPECT_FALSE(outcome.ok());
    EXPECT_FALSE(outcome.message.empty());
    EXPECT_EQ(outcome.error_number, c.error_number) << outcome.message;
  }
  EXPECT_EQ(IsFolder(dir / "folder").error_number, 0);
}

// A file's identity is shared by all its names, a symbolic link to it
// included; IdentityOfFile gives it for files alone.
TEST(FileIdentityTest, TellsNamesOfTheSameFileApart) {
  TempDir dir;
  WriteBytes(dir / "file", {1});
  WriteBytes(dir / "other", {1});
  WriteBytes(dir / "linked", {2});
  fs::create_hard_link(dir / "linked", dir / "hard");
  // Windows lets only some users make symbolic links.
  const bool symbolic = !RunningOnWindows();
  if (symbolic) fs::create_symlink("file", dir / "symbolic");

  const std::optional<FileIdentity> file = IdentityOf(dir / "file");
  ASSERT_TRUE(file.has_value());
  EXPECT_NE(IdentityOf(dir / "other"), file);
  EXPECT_EQ(IdentityOf(dir / "hard"), IdentityOf(dir / "linked"));
  EXPECT_FALSE(IdentityOf(dir / "missing").has_value());
  if (symbolic) {
    EXPECT_EQ(IdentityOf(dir / "symbolic"), file);
  }

  for (const char* name : {"file", "linked", "hard", "symbolic"}) {
    SCOPED_TRACE(name);
    if (!symbolic && name == std::string("symbolic")) continue;
    const std::optional<FileIdentity> named = IdentityOfFile(dir / name);
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named, IdentityOf(dir / name));
  }
  EXPECT_FALSE(IdentityOfFile(dir / "missing").has_value());
  // A folder is no archive.
  EXPECT_FALSE(IdentityOfFile(dir.path()).has_value());
}

}  // namespace
}  // namespace platform
