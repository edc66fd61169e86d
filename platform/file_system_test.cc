#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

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
    bool needs_links = false;
  } cases[] = {
      {"nothing there", [](const TempDir&) {}, Made::kMade, ""},
      {"a folder", [](const TempDir& dir) { fs::create_directory(dir / "p"); }, Made::kFound, ""},
      {"a file", [](const TempDir& dir) { WriteBytes(dir / "p", {1}); }, Made::kFailed,
       "Not a directory"},
      {"a link to a folder",
       [](const TempDir& dir) {
         fs::create_directory(dir / "real");
         fs::create_symlink("real", dir / "p");
       },
       Made::kFound, "", true},
      {"a link to a file",
       [](const TempDir& dir) {
         WriteBytes(dir / "real", {1});
         fs::create_symlink("real", dir / "p");
       },
       Made::kFailed, "Not a directory", true},
      {"a link to nothing", [](const TempDir& dir) { fs::create_symlink("nowhere", dir / "p"); },
       Made::kFailed, "No such file or directory", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_links && RunningOnWindows()) continue;
    TempDir dir;
    c.setup(dir);
    const FolderResult result = MakeFolder(dir / "p");
    EXPECT_EQ(result.end, c.status);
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
