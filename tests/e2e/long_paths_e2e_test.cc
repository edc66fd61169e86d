// Paths past Windows' old limit of 260 characters: an entry whose full path
// is that long is extracted, listed, tested and packed back, and an archive
// in such a folder is found by a mask and unpacked there with -C. The same
// on Linux, which has no such limit below its own 4,096 bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace e2e {
namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;

const std::string kPackBanner = "Dolmrath PAK Archives Packer v1.0 [https://quorvane.example/]\r\n";
const std::string kContent = "long path";

// A name of `length` bytes: folders of 99 letters, then a file.
std::string LongEntryName(size_t length) {
  std::string name;
  char letter = 'a';
  while (name.size() + 100 + 40 < length) {
    name += std::string(99, letter) + "/";
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
  }
  name += std::string(length - name.size() - 4, 'f') + ".txt";
  return name;
}

// The length of `path` as the program sees it: on Windows wine puts the
// machine's root at "Z:\".
size_t FullLength(const std::string& path) { return path.size() + (TestingWindowsBuild() ? 2 : 0); }

void CheckEntryWithFullPath(size_t full_length) {
  TempDir dir;
  const std::string name = LongEntryName(full_length - FullLength(dir / "t/"));
  const std::string folders = name.substr(0, name.rfind('/') + 1);
  SCOPED_TRACE("full path of " + std::to_string(FullLength(dir / "t/" + name)) + " characters");
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile(name, AsBytes(kContent));
  const pak::Bytes archive = builder.Finish();
  WriteBytes(dir / "t.pak", archive);
  const pak::Bytes short_archive = OneFileArchive("f", "short");
  WriteBytes(dir / "s.pak", short_archive);

  // Extracted.
  EXPECT_RUN(RunQuorvane(dir.path(), {"t.pak"}), 0,
             kBanner + "Archive: t.pak (store)\r\n[1/1] " + name + "...done\r\n");
  Tree expected = {{"t.pak", AsText(archive)}, {"s.pak", AsText(short_archive)}, {"t", kFolder}};
  for (size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    expected["t/" + name.substr(0, slash)] = kFolder;
  }
  expected["t/" + name] = kContent;
  EXPECT_EQ(SnapshotTree(dir.path()), expected);

  // Packed back from there, and extracted again the same.
  std::string pack_lines;
  const size_t count = static_cast<size_t>(std::count(name.begin(), name.end(), '/')) + 1;
  size_t number = 0;
  for (size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    pack_lines += "[" + std::to_string(++number) + "/" + std::to_string(count) + "] " +
                  name.substr(0, slash + 1) + "...done\r\n";
  }
  pack_lines +=
      "[" + std::to_string(count) + "/" + std::to_string(count) + "] " + name + "...done\r\n";
  EXPECT_RUN(RunPacker(dir.path(), {"back.pak", "t"}), 0,
             kPackBanner + "Archive: back.pak (zlib)\r\n" + pack_lines +
                 "Archive: back.pak written. " + std::to_string(count) + " of " +
                 std::to_string(count) + " entries\r\n");
  EXPECT_EQ(RunQuorvane(dir.path(), {"back.pak"}).exit_code, 0);
  EXPECT_EQ(SnapshotTree(dir / "back"), SnapshotTree(dir / "t"));

  // Listed and tested where it lies in the long folder, found by a mask.
  const std::string deep = "t/" + folders;
  WriteBytes(dir / deep + "t.pak", archive);
  EXPECT_RUN(RunQuorvane(dir.path(), {"-l", deep + "t.pak"}), 0,
             SystemLines(kBanner + "Archive: t.pak (store)\r\n" +
                         "      Size      Packed  Saved  Name\r\n"
                         "----------  ----------  -----  ----\r\n"
                         "         9           9     0%  " +
                         name +
                         "\r\n"
                         "----------  ----------  -----  ----\r\n"
                         "         9           9     0%  1 entry\r\n"));
  EXPECT_RUN(RunQuorvane(dir.path(), {"-t", deep + "*.pak"}), 0,
             SystemLines(kBanner + "Archive: t.pak (store)\r\n[1/1] " + name + "...ok\r\n"));

  // Unpacked into the long folder with -C.
  EXPECT_RUN(RunQuorvane(dir.path(), {"-C", deep, "s.pak"}), 0,
             kBanner + "Archive: s.pak (store)\r\n[1/1] f...done\r\n");
  const Tree in_deep = SnapshotTree(dir / deep);
  EXPECT_EQ(in_deep.count("s/f") == 1 ? in_deep.at("s/f") : "<missing>", "short");
}

// The entry's name alone is 300 bytes and more: files made in place in the
// output folder must still reach it.
TEST(LongPathsTest, AnEntryPastTheOldLimitOfWindows) {
  for (const size_t full_length : {300, 1000}) CheckEntryWithFullPath(full_length);
}

// Close to what the machine under wine takes at most: wine gives each path
// whole to Linux, which takes 4,096 bytes.
TEST(LongPathsTest, AnEntryWithAPathOfAlmostFourThousandCharacters) {
  CheckEntryWithFullPath(3800);
}

// What Windows itself takes, 32,767 characters, is more than any path Linux
// (and so wine on it) takes: measured, wine's file calls fail with "General
// failure." there. The conversion of such a path is tested on its own
// (ExtendedLengthPathTest); this case runs where the system takes it.
TEST(LongPathsTest, AnEntryWithAPathOfThirtyThousandCharacters) {
  const long limit = ::pathconf("/", _PC_PATH_MAX);
  if (limit >= 0 && limit < 30000) {
    GTEST_SKIP() << "this machine takes paths of at most " << limit
                 << " bytes, under wine too; only Windows itself reaches 30,000";
  }
  CheckEntryWithFullPath(30000);
}

}  // namespace
}  // namespace e2e
