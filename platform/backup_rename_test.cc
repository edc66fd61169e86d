/*
 * Runs the backup naming and renaming against real files in a temporary folder. The tests check
 * both sides of each rename: what arrived under the backup name, and what must be left untouched
 * or absent elsewhere. Only the naming test works on strings alone.
 */
#include "platform/backup_rename.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "tests/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(BackupRenameTest, NamesAsNumberedBackups) {
  EXPECT_EQ(BackupName("d/f.lua", 1), "d/f.lua~");
  EXPECT_EQ(BackupName("d/f.lua", 2), "d/f.lua~2~");
  EXPECT_EQ(BackupName("f", 12), "f~12~");
}

// The first name nothing holds, whatever holds the others; what holds
// them is left exactly as it was.
TEST(BackupRenameTest, TakesTheFirstFreeNameAndReplacesNothing) {
  // Files and folders both count as holding a name. In the gap case f~ and f~3~ are taken, so the
  // search tries 1, then 2, and stops at f~2~ without looking at f~3~.
  const struct {
    const char* label;
    std::vector<std::string> files, folders;  // there before
    std::string backup;
  } cases[] = {
      {"nothing taken", {}, {}, "f~"},       {"f~ a file", {"f~"}, {}, "f~2~"},
      {"f~ a folder", {}, {"f~"}, "f~2~"},   {"f~ and f~2~", {"f~"}, {"f~2~"}, "f~3~"},
      {"a gap", {"f~", "f~3~"}, {}, "f~2~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteBytes(dir / "f", Bytes("old"));
    // Each file holds its own name as content, so a backup that replaced one would show up as
    // "old" when it is read back.
    for (const std::string& file : c.files) WriteBytes(dir / file, Bytes(file));
    for (const std::string& folder : c.folders) std::filesystem::create_directory(dir / folder);
    std::string backup;
    const Status renamed = RenameToBackup(dir / "f", backup);
    ASSERT_TRUE(renamed.ok()) << renamed.message;
    EXPECT_EQ(backup, dir / c.backup);
    EXPECT_EQ(ReadBytes(dir / c.backup), Bytes("old"));
    EXPECT_FALSE(std::filesystem::exists(dir / "f"));
    for (const std::string& file : c.files) EXPECT_EQ(ReadBytes(dir / file), Bytes(file));
    for (const std::string& folder : c.folders) {
      EXPECT_TRUE(std::filesystem::is_directory(dir / folder));
    }
  }
}

// A missing source must end the search at once with a failure; treating it as a taken name would
// go on trying number after number.
TEST(BackupRenameTest, NothingThereFailsWithTheSystemsReason) {
  TempDir dir;
  std::string backup;
  const Status renamed = RenameToBackup(dir / "none", backup);
  EXPECT_FALSE(renamed.ok());
  EXPECT_FALSE(renamed.message.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "none~"));
}

// A link is renamed itself; what it leads to stays where it is.
TEST(BackupRenameTest, ALinkItselfIsRenamed) {
  TempDir dir;
  WriteBytes(dir / "target", Bytes("t"));
  // With an error code the call does not throw, so a system that refuses symbolic links skips the
  // test instead of failing it.
  std::error_code failed;
  std::filesystem::create_symlink("target", dir / "f", failed);
  if (failed) GTEST_SKIP() << "no symbolic links here: " << failed.message();
  std::string backup;
  const Status renamed = RenameToBackup(dir / "f", backup);
  ASSERT_TRUE(renamed.ok()) << renamed.message;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "f~"));
  // The stored target is relative and must come through unchanged.
  EXPECT_EQ(std::filesystem::read_symlink(dir / "f~"), "target");
  EXPECT_EQ(ReadBytes(dir / "target"), Bytes("t"));
}

}  // namespace
}  // namespace platform
