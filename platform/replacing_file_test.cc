/*
 * Runs ReplacingFile against real files in temporary folders, in the order its calls need: Create
 * or CreateInPlace, then any Write, then a commit, a Discard or plain destruction. Results are
 * judged from outside, by the bytes at the final path and by the folder's listing, where a
 * leftover temporary file would show up as an extra name. Failures are provoked by real obstacles,
 * such as a folder at the path, a missing parent or a backup name that is too long.
 */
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

// Done, or the system's reason in the failure.
::testing::AssertionResult IsDone(const Status& outcome) {
  if (outcome.ok()) return ::testing::AssertionSuccess();
  // Carries the system's reason into the test log, which a bare ok() would lose.
  return ::testing::AssertionFailure() << outcome.message;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Only the named files are in `folder`: no temporary file was left behind.
void ExpectOnlyFiles(const std::string& folder, std::vector<std::string> names) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    found.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so both lists are sorted before they are compared.
  std::sort(found.begin(), found.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(found, names);
}

TEST(ReplacingFileTest, CommitReplacesTheOldFile) {
  TempDir dir;
  WriteBytes(dir / "f", Bytes("old contents"));
  ReplacingFile file;
  ASSERT_TRUE(IsDone(file.Create(dir / "f")));
  ASSERT_TRUE(IsDone(file.Write("new", 3)));
  EXPECT_EQ(ReadBytes(dir / "f"), Bytes("old contents"));  // not yet
  ASSERT_TRUE(IsDone(file.Commit()));
  EXPECT_EQ(ReadBytes(dir / "f"), Bytes("new"));
  ExpectOnlyFiles(dir.path(), {"f"});
}

TEST(ReplacingFileTest, DiscardOrDestructionLeavesTheOldFile) {
  TempDir dir;
  WriteBytes(dir / "f", Bytes("old"));
  {
    ReplacingFile file;
    ASSERT_TRUE(IsDone(file.Create(dir / "f")));
    ASSERT_TRUE(IsDone(file.Write("new", 3)));
    file.Discard();
  }
  {
    ReplacingFile file;
    ASSERT_TRUE(IsDone(file.Create(dir / "f")));
    ASSERT_TRUE(IsDone(file.Write("new", 3)));
  }
  // Checked after both scopes, so the second file's destructor has already run.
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
  ASSERT_TRUE(IsDone(file.Create(dir / "f")));
  ASSERT_TRUE(IsDone(file.Write("new", 3)));
  ASSERT_TRUE(IsDone(file.Commit()));
  EXPECT_EQ(ReadBytes(dir / "target"), Bytes("keep me"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "f"));
  EXPECT_EQ(ReadBytes(dir / "f"), Bytes("new"));
}

TEST(ReplacingFileTest, AFailedCommitLeavesNoTemporaryFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "f");  // a non-empty folder at the path
  WriteBytes(dir / "f/inside", Bytes("x"));
  ReplacingFile file;
  ASSERT_TRUE(IsDone(file.Create(dir / "f")));
  // Create succeeds, since the temporary file goes beside the folder and not into it; it is the
  // rename over a folder that the system refuses.
  const Status committed = file.Commit();
  EXPECT_FALSE(committed.ok());
  EXPECT_FALSE(committed.message.empty());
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
    if (c.old_there) {
      ASSERT_TRUE(IsDone(file.Create(folder / c.name)));
    } else {
      ASSERT_TRUE(file.CreateInPlace(folder / c.name).Is(ReplacingFile::InPlace::kCreated));
    }
    ASSERT_TRUE(IsDone(file.Write("new", 3)));
    // Starts non-empty to show that CommitWithBackup clears it even when no backup is made, as in
    // the second and third cases.
    std::string backup = "stale";
    const Status committed = file.CommitWithBackup(backup);
    EXPECT_EQ(committed.ok(), c.commits) << committed.message;
    ExpectOnlyFiles(folder.path(), c.after);
    EXPECT_EQ(ReadBytes(folder / c.name), Bytes(c.commits ? "new" : "old"));
    // Two expected names mean that a backup was made: f~ must then hold the old bytes while f
    // holds the new ones.
    if (c.after.size() == 2) {
      EXPECT_EQ(backup, folder / "f~");
      EXPECT_EQ(ReadBytes(folder / "f~"), Bytes("old"));
    } else {
      EXPECT_EQ(backup, "");
    }
    if (!c.commits) {
      EXPECT_FALSE(committed.message.empty());
    }
  }
}

TEST(ReplacingFileTest, TheSystemSeesThePathUpToItsFirstZeroByte) {
  TempDir dir;
  ReplacingFile file;
  // The length 4 keeps the zero byte and what follows it in the string; a plain literal would
  // already end after "a". Cut at that byte, the path names the file a, whereas the full text
  // would point into a folder.
  ASSERT_TRUE(IsDone(file.Create(dir / std::string("a\0/b", 4))));
  ASSERT_TRUE(IsDone(file.Commit()));
  ExpectOnlyFiles(dir.path(), {"a"});
}

TEST(ReplacingFileTest, AMissingFolderFailsAtCreate) {
  TempDir dir;
  ReplacingFile file;
  // The temporary file needs the same folder as the final path, so the failure shows here, before
  // anything is written.
  const Status created = file.Create(dir / "missing/f");
  EXPECT_FALSE(created.ok());
  EXPECT_FALSE(created.message.empty());
}

}  // namespace
}  // namespace platform
