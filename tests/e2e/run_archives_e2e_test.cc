// No entry replaces an archive of the run: the one being read, or one the
// mask matched that is still to be read, whatever name it is reached by.
// Its line says so, nothing is written for it, and the run goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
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

// A stored archive of files named `names`, each holding "new NAME".
Bytes ArchiveOf(std::initializer_list<std::string> names) {
  // Each file's content carries its entry's name, so a tree taken afterwards shows which entry
  // wrote a file and tells it apart from an archive that kept its bytes.
  tools::ArchiveBuilder builder(pak::kMethodStore);
  for (const std::string& name : names) builder.AddFile(name, AsBytes("new " + name));
  return builder.Finish();
}

// The end of a refused entry's line. Expected transcripts join it after the entry's name, and a
// run with such a line is expected to exit with 2 though its other entries are done.
const std::string kRefused = "write error. File is an archive being extracted\r\n";

TEST(RunArchivesTest, NoEntryReplacesAnArchiveOfTheRun) {
  const Bytes data = ArchiveOf({"data.pak", "other.pak", "notes.txt"});
  // Its single entry shows that the archive was still whole when its turn came, after an entry
  // named other.pak had been refused.
  const Bytes other = ArchiveOf({"o.txt"});
  // The first three names are each the target of one case below and ordinary files in the others;
  // "ok" comes last to show that the run goes on after a refusal.
  const Bytes t = ArchiveOf({"copy.pak", "link.pak", "up/t.pak", "ok"});
  struct Case {
    const char* what;
    std::function<void(const TempDir& dir)> setup;
    std::string argument;
    std::string transcript;  // after the banner
    int exit_code;
    Tree output;  // the working folder afterwards
    // Where set, the case is skipped when a Windows build is tested; only whether it is null
    // matters to the loop.
    const char* linux_only = nullptr;
  };
  const Case cases[] = {
      {"the archive being read, in its own output folder",
       [&](const TempDir& dir) {
         // The output folder takes the archive's name and is made in the working folder, not
         // beside the archive: data/data.pak unpacks into data/, so its entry data.pak lands on
         // the archive itself.
         MakeFolder(dir / "data");
         WriteBytes(dir / "data/data.pak", data);
         // The argument does not match this file, so it is replaced like any other: the name alone
         // does not protect it.
         WriteText(dir / "data/other.pak", "not of this run");
       },
       "data/data.pak",
       "Archive: data.pak (store)\r\n"
       "[1/3] data.pak..." +
           kRefused +
           "[2/3] other.pak...done\r\n"
           "[3/3] notes.txt...done\r\n",
       2,
       {{"data", kFolder},
        {"data/data.pak", AsText(data)},
        {"data/other.pak", "new other.pak"},
        {"data/notes.txt", "new notes.txt"}}},
      {"an archive of the mask still to be read",
       [&](const TempDir& dir) {
         MakeFolder(dir / "data");
         WriteBytes(dir / "data/data.pak", data);
         // Matched by the mask but second in turn, so it must be refused while data.pak is
         // unpacked; its own entry then goes to other/.
         WriteBytes(dir / "data/other.pak", other);
       },
       "data/*.pak",
       "Archive: data.pak (store)\r\n"
       "[1/3] data.pak..." +
           kRefused + "[2/3] other.pak..." + kRefused +
           "[3/3] notes.txt...done\r\n"
           "Archive: other.pak (store)\r\n"
           "[1/1] o.txt...done\r\n",
       2,
       {{"data", kFolder},
        {"data/data.pak", AsText(data)},
        {"data/other.pak", AsText(other)},
        {"data/notes.txt", "new notes.txt"},
        {"other", kFolder},
        {"other/o.txt", "new o.txt"}}},
      {"a hard link to the archive",
       [&](const TempDir& dir) {
         WriteBytes(dir / "t.pak", t);
         MakeFolder(dir / "t");
         // One file under two names: the entry's path differs from the archive's, so comparing
         // paths would not find the match.
         ASSERT_EQ(::link((dir / "t.pak").c_str(), (dir / "t/copy.pak").c_str()), 0);
       },
       "t.pak",
       "Archive: t.pak (store)\r\n"
       "[1/4] copy.pak..." +
           kRefused +
           "[2/4] link.pak...done\r\n"
           "[3/4] up/t.pak...done\r\n"
           "[4/4] ok...done\r\n",
       2,
       {{"t.pak", AsText(t)},
        {"t", kFolder},
        {"t/copy.pak", AsText(t)},
        {"t/link.pak", "new link.pak"},
        {"t/up", kFolder},
        {"t/up/t.pak", "new up/t.pak"},
        {"t/ok", "new ok"}}},
      {"a symbolic link to the archive is replaced, not followed",
       [&](const TempDir& dir) {
         WriteBytes(dir / "t.pak", t);
         MakeFolder(dir / "t");
         // The target is resolved from t/, so it leads to the archive. Replacing the link leaves
         // the archive's bytes alone, hence no refusal and exit code 0.
         MakeSymlink("../t.pak", dir / "t/link.pak");
       },
       "t.pak",
       "Archive: t.pak (store)\r\n"
       "[1/4] copy.pak...done\r\n"
       "[2/4] link.pak...done\r\n"
       "[3/4] up/t.pak...done\r\n"
       "[4/4] ok...done\r\n",
       0,
       {{"t.pak", AsText(t)},
        {"t", kFolder},
        {"t/copy.pak", "new copy.pak"},
        {"t/link.pak", "new link.pak"},
        {"t/up", kFolder},
        {"t/up/t.pak", "new up/t.pak"},
        {"t/ok", "new ok"}},
       "symbolic links"},
      {"the archive's folder reached through a link in the output folder",
       [&](const TempDir& dir) {
         WriteBytes(dir / "t.pak", t);
         MakeFolder(dir / "t");
         // Here the link is a folder on the way, not the entry's own place, so it is followed:
         // t/up/t.pak is the working folder's t.pak.
         MakeSymlink("..", dir / "t/up");
       },
       "t.pak",
       "Archive: t.pak (store)\r\n"
       "[1/4] copy.pak...done\r\n"
       "[2/4] link.pak...done\r\n"
       "[3/4] up/t.pak..." +
           kRefused + "[4/4] ok...done\r\n",
       2,
       {{"t.pak", AsText(t)},
        {"t", kFolder},
        {"t/copy.pak", "new copy.pak"},
        {"t/link.pak", "new link.pak"},
        {"t/up", "<symlink to ..>"},
        {"t/ok", "new ok"}},
       "symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.linux_only != nullptr && TestingWindowsBuild()) continue;
    TempDir dir;
    c.setup(dir);
    EXPECT_RUN(RunQuorvane(dir.path(), {c.argument}), c.exit_code, kBanner + c.transcript);
    // The whole tree is compared, so a changed archive, a missing file or a leftover temporary one
    // fails the case even when the transcript is right.
    EXPECT_EQ(SnapshotTree(dir.path()), c.output);
  }
}

}  // namespace
}  // namespace e2e
