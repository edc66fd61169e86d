// --backup: a file at an entry's place that the entry would replace is
// renamed to its first free backup name (f~, f~2~, ...) first, and the
// entry's line says so; nothing else changes: identical files, damaged
// entries, folders and -n are as without it.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// One entry holding "new", stored or compressed by `method`. All cases but the damaged one extract
// it, so an expected x/f of "new" means the entry's text is in place.
Bytes NewArchive(uint8_t method, const std::string& name) {
  tools::ArchiveBuilder builder(method);
  builder.AddFile(name, AsBytes("new"));
  return builder.Finish();
}

// Size 10, but only 6 bytes stored: the entry is damaged.
Bytes DamagedArchive() {
  tools::ArchiveBuilder builder(pak::kMethodStore);
  // AppendData returns where the six bytes lie, and the item is added with sizes that disagree on
  // purpose. The damaged case's line takes its numbers from here: "6 of 10 bytes".
  builder.AddItem(pak::MakeItem("f", builder.AppendData(AsBytes("abcdef")), 10, 6));
  return builder.Finish();
}

// Each case lays out x/ beside x.pak and extracts the archive, which writes into x/, so what
// `setup` puts there is already at the entry's place. Transcript, exit code and the whole tree
// must then match exactly, which shows both that the right file was renamed and that nothing else
// changed.
TEST(BackupTest, ADifferentFileIsRenamedBeforeTheEntryTakesItsPlace) {
  // With "~" added the name would be 256 bytes, so the rename fails and the old file must stay.
  // Declared before the table because that case's `setup` captures it by reference.
  const std::string longest(255, 'n');  // the longest name a folder holds: no room for "~"
  const struct {
    const char* label;
    bool linux_only;
    std::string entry;
    Bytes archive;
    std::function<void(const TempDir& dir)> setup;  // in x/, which is made first
    std::vector<std::string> options;
    std::string line;  // after "[1/1] NAME..."
    int exit_code;
    Tree tree;  // x/ after the run
  } cases[] = {
      {"nothing there",
       false,
       "f",
       NewArchive(pak::kMethodStore, "f"),
       [](const TempDir&) {},
       {"--backup"},
       "done",
       0,
       {{"x/f", "new"}}},
      {"the same bytes there",
       false,
       "f",
       NewArchive(pak::kMethodStore, "f"),
       [](const TempDir& dir) { WriteText(dir / "x/f", "new"); },
       {"--backup"},
       "done",
       0,
       {{"x/f", "new"}}},
      {"other bytes there",
       false,
       "f",
       NewArchive(pak::kMethodStore, "f"),
       [](const TempDir& dir) { WriteText(dir / "x/f", "edited"); },
       {"--backup"},
       "done. old file renamed to f~",
       0,
       {{"x/f", "new"}, {"x/f~", "edited"}}},
      {"other bytes there, compressed entry",
       false,
       "f",
       NewArchive(pak::kMethodZlib, "f"),
       [](const TempDir& dir) { WriteText(dir / "x/f", "ne"); },
       {"--backup"},
       "done. old file renamed to f~",
       0,
       {{"x/f", "new"}, {"x/f~", "ne"}}},
      {"f~ taken by a file",
       false,
       "f",
       NewArchive(pak::kMethodStore, "f"),
       [](const TempDir& dir) {
         // The two texts differ so that the tree shows which file went where: the earlier backup
         // stays at f~ and the file just replaced goes to f~2~.
         WriteText(dir / "x/f", "edited");
         WriteText(dir / "x/f~", "edited before");
       },
       {"--backup"},
       "done. old file renamed to f~2~",
       0,
       {{"x/f", "new"}, {"x/f~", "edited before"}, {"x/f~2~", "edited"}}},
      {"f~ taken by a folder",
       false,
       "f",
       NewArchive(pak::kMethodStore, "f"),
       [](const TempDir& dir) {
         // A folder takes a backup name just as a file does: f~ stays a folder, with nothing moved
         // into it.
         WriteText(dir / "x/f", "edited");
         MakeFolder(dir / "x/f~");
       },
       {"--backup"},
       "done. old file renamed to f~2~",
       0,
       {{"x/f", "new"}, {"x/f~", kFolder}, {"x/f~2~", "edited"}}},
      {"f~ and f~2~ taken",
       false,
       "f",
       NewArchive(pak::kMethodStore, "f"),
       [](const TempDir& dir) {
         // The numbers start at 2 and go up until a name is free: f~, f~2~, then f~3~.
         WriteText(dir / "x/f", "edited");
         WriteText(dir / "x/f~", "1");
         WriteText(dir / "x/f~2~", "2");
       },
       {"--backup"},
       "done. old file renamed to f~3~",
       0,
       {{"x/f", "new"}, {"x/f~", "1"}, {"x/f~2~", "2"}, {"x/f~3~", "edited"}}},
      {"a read-only file there",
       false,
       "f",
       NewArchive(pak::kMethodStore, "f"),
       [](const TempDir& dir) {
         // Written before the mode is changed, since a file of mode 0444 can refuse the write.
         // Renaming needs write permission on the folder, not on the file, so the backup still
         // succeeds.
         WriteText(dir / "x/f", "edited");
         ::chmod((dir / "x/f").c_str(), 0444);
       },
       {"--backup"},
       "done. old file renamed to f~",
       0,
       {{"x/f", "new"}, {"x/f~", "edited"}}},
      {"a link there: the link is renamed, its target kept",
       true,
       "f",
       NewArchive(pak::kMethodStore, "f"),
       [](const TempDir& dir) {
         // Had the entry been written through the link, this text would become "new"; the expected
         // tree has it unchanged.
         WriteText(dir / "x/target", "the link's target");
         // The target is relative to the link's own folder, so the link still leads to x/target
         // once it is called f~.
         MakeSymlink("target", dir / "x/f");
       },
       {"--backup"},
       "done. old file renamed to f~",
       0,
       {{"x/f", "new"}, {"x/f~", "<symlink to target>"}, {"x/target", "the link's target"}}},
      {"a folder there: as without --backup",
       false,
       "f",
       NewArchive(pak::kMethodStore, "f"),
       [](const TempDir& dir) { MakeFolder(dir / "x/f"); },
       {"--backup"},
       "write error. " + SystemText("Is a directory", "Access denied."),
       2,
       {{"x/f", kFolder}}},
      {"a damaged entry: nothing renamed, the old file kept",
       false,
       "f",
       DamagedArchive(),
       [](const TempDir& dir) { WriteText(dir / "x/f", "edited"); },
       {"--backup"},
       "damaged data. 6 of 10 bytes. old file kept",
       2,
       {{"x/f", "edited"}}},
      {"-n wins",
       false,
       "f",
       NewArchive(pak::kMethodStore, "f"),
       [](const TempDir& dir) { WriteText(dir / "x/f", "edited"); },
       {"-n", "--backup"},
       "exists. skip",
       0,
       {{"x/f", "edited"}}},
      {"the rename fails: a name with no room for ~",
       true,
       longest,
       NewArchive(pak::kMethodStore, longest),
       [&](const TempDir& dir) { WriteText(dir / "x/" + longest, "edited"); },
       {"--backup"},
       "write error. File name too long",
       2,
       {{"x/" + longest, "edited"}}},
      {"without --backup the file is replaced",
       false,
       "f",
       NewArchive(pak::kMethodStore, "f"),
       [](const TempDir& dir) { WriteText(dir / "x/f", "edited"); },
       {},
       "done",
       0,
       {{"x/f", "new"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.linux_only && TestingWindowsBuild()) continue;  // links; the name limit wine words
    // A fresh folder for each case: an f~ left by an earlier one would turn the next backup into
    // f~2~.
    TempDir dir;
    WriteBytes(dir / "x.pak", c.archive);
    MakeFolder(dir / "x");
    c.setup(dir);
    std::vector<std::string> arguments = c.options;
    arguments.push_back("x.pak");
    // The archive's first byte is its method, which picks the word in brackets. A renamed file
    // gives "[1/1] f...done. old file renamed to f~".
    EXPECT_RUN(RunQuorvane(dir.path(), arguments), c.exit_code,
               kBanner + "Archive: x.pak (" +
                   (c.archive[0] == pak::kMethodZlib ? "zlib" : "store") + ")\r\n[1/1] " + c.entry +
                   "..." + c.line + "\r\n");
    // The table lists only what is inside x/. Adding the folder and the untouched archive lets the
    // comparison cover the whole directory, so a stray file anywhere fails the case.
    Tree expected = c.tree;
    expected["x"] = kFolder;
    expected["x.pak"] = AsText(c.archive);
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
    // Holds for the failing cases too: an entry that never takes its place must not leave its
    // temporary file in x/.
    EXPECT_EQ(LeftoverTemporaries(dir / "x"), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace e2e
