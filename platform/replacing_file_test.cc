#include "platform/replacing_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/temp_dir.h"

namespace platform {
namespace {

using testing_support::Exists;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Only the named files are in `folder`: no temporary file was left behind.
void ExpectOnlyFiles(const std::string& folder, std::vector<std::string> names) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    found.push_back(entry.path().filename().string());
  }
  std::sort(found.begin(), found.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(found, names);
}

TEST(ReplacingFileTest, CommitReplacesTheOldFile) {
  TempDir dir;
  WriteBytes(dir / "f", Bytes("old contents"));
  ReplacingFile file;
  std::string error;
  ASSERT_TRUE(file.Create(dir / "f", error)) << error;
  ASSERT_TRUE(file.Write("new", 3, error)) << error;
  EXPECT_EQ(ReadBytes(dir / "f"), Bytes("old contents"));  // not yet
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(ReadBytes(dir / "f"), Bytes("new"));
  ExpectOnlyFiles(dir.path(), {"f"});
}

TEST(ReplacingFileTest, DiscardOrDestructionLeavesTheOldFile) {
  TempDir dir;
  WriteBytes(dir / "f", Bytes("old"));
  std::string error;
  {
    ReplacingFile file;
    ASSERT_TRUE(file.Create(dir / "f", error)) << error;
    ASSERT_TRUE(file.Write("new", 3, error)) << error;
    file.Discard();
  }
  {
    ReplacingFile file;
    ASSERT_TRUE(file.Create(dir / "f", error)) << error;
    ASSERT_TRUE(file.Write("new", 3, error)) << error;
  }
  EXPECT_EQ(ReadBytes(dir / "f"), Bytes("old"));
  ExpectOnlyFiles(dir.path(), {"f"});
}

TEST(ReplacingFileTest, ALinkAtThePathIsReplacedNotFollowed) {
  TempDir dir;
  WriteBytes(dir / "target", Bytes("keep me"));
  std::error_code link_error;
  std::filesystem::create_symlink(dir / "target", dir / "f", link_error);
  if (link_error) GTEST_SKIP() << "no symbolic links here: " << link_error.message();
  ReplacingFile file;
  std::string error;
  ASSERT_TRUE(file.Create(dir / "f", error)) << error;
  ASSERT_TRUE(file.Write("new", 3, error)) << error;
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(ReadBytes(dir / "target"), Bytes("keep me"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "f"));
  EXPECT_EQ(ReadBytes(dir / "f"), Bytes("new"));
}

TEST(ReplacingFileTest, AFailedCommitLeavesNoTemporaryFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "f");  // a non-empty folder at the path
  WriteBytes(dir / "f/inside", Bytes("x"));
  ReplacingFile file;
  std::string error;
  ASSERT_TRUE(file.Create(dir / "f", error)) << error;
  EXPECT_FALSE(file.Commit(error));
  EXPECT_FALSE(error.empty());
  ExpectOnlyFiles(dir.path(), {"f"});
}

// With a backup: the old file under its backup name, or, when that rename
// fails (a name one byte longer than the system allows), everything as it
// was; a file made in place has nothing to back up.
TEST(ReplacingFileTest, CommitWithBackupKeepsTheOldFile) {
  const std::string longest(255, 'n');
  const struct {
    std::string name;
    bool old_there;
    bool commits;
    std::vector<std::string> after;
  } cases[] = {
      {"f", true, true, {"f", "f~"}},
      {"f", false, true, {"f"}},
      {longest, true, false, {longest}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 8));
    TempDir folder;
    if (c.old_there) WriteBytes(folder / c.name, Bytes("old"));
    ReplacingFile file;
    std::string error;
    if (c.old_there) {
      ASSERT_TRUE(file.Create(folder / c.name, error)) << error;
    } else {
      ASSERT_EQ(file.CreateInPlace(folder / c.name, error), ReplacingFile::InPlace::kCreated);
    }
    ASSERT_TRUE(file.Write("new", 3, error)) << error;
    std::string backup = "stale";
    EXPECT_EQ(file.CommitWithBackup(backup, error), c.commits) << error;
    ExpectOnlyFiles(folder.path(), c.after);
    EXPECT_EQ(ReadBytes(folder / c.name), Bytes(c.commits ? "new" : "old"));
    if (c.after.size() == 2) {
      EXPECT_EQ(backup, folder / "f~");
      EXPECT_EQ(ReadBytes(folder / "f~"), Bytes("old"));
    } else {
      EXPECT_EQ(backup, "");
    }
    if (!c.commits) {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(ReplacingFileTest, TheSystemSeesThePathUpToItsFirstZeroByte) {
  TempDir dir;
  ReplacingFile file;
  std::string error;
  ASSERT_TRUE(file.Create(dir / std::string("a\0/b", 4), error)) << error;
  ASSERT_TRUE(file.Commit(error)) << error;
  ExpectOnlyFiles(dir.path(), {"a"});
}

TEST(ReplacingFileTest, AMissingFolderFailsAtCreate) {
  TempDir dir;
  ReplacingFile file;
  std::string error;
  EXPECT_FALSE(file.Create(dir / "missing/f", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace platform
