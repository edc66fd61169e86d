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
