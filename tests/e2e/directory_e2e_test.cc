// Reading an archive's directory: empty, damaged, and values no directory
// can hold, which end the run with a failure report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "pak/archive_writer.h"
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

TEST(DirectoryTest, EmptyDirectoryGivesTheMethodLineOnly) {
  const struct {
    uint8_t method;
    std::string transcript;
  } cases[] = {
      {pak::kMethodStore, kBanner + "Archive: e.pak (store)\r\n"},
      {pak::kMethodZlib, kBanner + "Archive: e.pak (zlib)\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    TempDir dir;
    const Bytes archive = tools::ArchiveBuilder(c.method).Finish();
    WriteBytes(dir / "e.pak", archive);
    EXPECT_RUN(RunQuorvane(dir.path(), {"e.pak"}), 0, c.transcript);
    EXPECT_EQ(SnapshotTree(dir.path()), (Tree{{"e.pak", AsText(archive)}}));
  }
}

// A directory that runs past the end of the file: one line for the archive,
// nothing of it extracted, the next archive still done, exit code 2.
TEST(DirectoryTest, DamagedDirectoryIsSkipped) {
  // Two entries; the first is 4 + 16 + 12 = 32 bytes, a real file.
  const Bytes two_entries = pak::EncodeDirectory(
      {pak::MakeItem("abcdefghijklmnop", 5, 7, 7), pak::MakeItem("second", 5, 7, 7)});
  // Two entries; the first is 4 + 15 + 12 = 31 bytes.
  const Bytes short_first = pak::EncodeDirectory(
      {pak::MakeItem("abcdefghijklmno", 5, 7, 7), pak::MakeItem("second", 5, 7, 7)});
  const Bytes one_entry = pak::EncodeDirectory({pak::MakeItem("abcde", 5, 7, 7)});
  // The second entry, 4 + 0 + 12 bytes, has an empty name.
  const Bytes empty_second_name = pak::EncodeDirectory(
      {pak::MakeItem("abcdefghijklmnop", 5, 7, 7), pak::MakeItem("", 5, 7, 7)});
  const struct {
    const char* label;
    Bytes archive;
  } cases[] = {
      {"DirOffset at the end of the file: no count", Header(pak::kMethodStore, 5)},
      {"count cut short", Join({Header(pak::kMethodZlib, 5), {1, 0, 0}})},
      {"count 1 and no entry", Join({Header(pak::kMethodStore, 5), Le32(1)})},
      {"fewer than 16 bytes per counted entry",
       Join({Header(pak::kMethodStore, 12), AsBytes("payload"), FirstBytes(short_first, 4 + 31)})},
      {"second entry missing",
       Join({Header(pak::kMethodStore, 12), AsBytes("payload"), FirstBytes(two_entries, 4 + 32)})},
      {"name length past the end",
       Join({Header(pak::kMethodStore, 5), Le32(1), Le32(100), Bytes(12, 0)})},
      {"last field one byte short", Join({Header(pak::kMethodStore, 12), AsBytes("payload"),
                                          FirstBytes(one_entry, one_entry.size() - 1)})},
      {"second entry's fields cut short",
       Join({Header(pak::kMethodStore, 12), AsBytes("payload"),
             FirstBytes(empty_second_name, empty_second_name.size() - 1)})},
      {"largest count the reader takes",
       Join({Header(pak::kMethodStore, 5), Le32(107374182), Bytes(64, 0)})},
  };
  const Bytes good = OneFileArchive("f", "fine");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteBytes(dir / "a.pak", c.archive);
    WriteBytes(dir / "b.pak", good);
    const std::string method = c.archive[0] == pak::kMethodZlib ? "zlib" : "store";
    EXPECT_RUN(RunQuorvane(dir.path(), {"*.pak"}), 2,
               kBanner + "Archive: a.pak (" + method + ")\r\n" +
                   "damaged directory. skip\r\n"
                   "Archive: b.pak (store)\r\n"
                   "[1/1] f...done\r\n");
    const Tree expected = {
        {"a.pak", AsText(c.archive)}, {"b.pak", AsText(good)}, {"b", kFolder}, {"b/f", "fine"}};
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

// A count or name length that no directory can have ends the run: the
// failure report follows the archive's (complete) line, later archives are
// left alone and the exit code is 1.
TEST(DirectoryTest, ImpossibleCountOrNameLengthEndsTheRun) {
  // A folder entry with the count raised to 2.
  Bytes count_two = pak::EncodeDirectory({pak::MakeItem("abc/", 5, 0, 0)});
  count_two[0] = 2;
  const struct {
    const char* label;
    Bytes archive;
  } cases[] = {
      {"count -1", Join({Header(pak::kMethodStore, 5), Le32(0xFFFFFFFF), Bytes(64, 0)})},
      {"count -2^31", Join({Header(pak::kMethodZlib, 5), Le32(0x80000000)})},
      {"count 107374183", Join({Header(pak::kMethodStore, 5), Le32(107374183)})},
      // The length is checked before the bytes left: only 12 follow here.
      {"name length 2^31",
       Join({Header(pak::kMethodStore, 5), Le32(1), Le32(0x80000000), Bytes(12, 0)})},
      {"second name length 0xFFFFFFFF",
       Join({Header(pak::kMethodZlib, 5), count_two, Le32(0xFFFFFFFF), Bytes(12, 0)})},
  };
  const Bytes before = OneFileArchive("f", "zero");
  const Bytes after = OneFileArchive("f", "never");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteBytes(dir / "0.pak", before);
    WriteBytes(dir / "a.pak", c.archive);
    WriteBytes(dir / "b.pak", after);
    RunResult run = RunQuorvane(dir.path(), {"*.pak"});
    run.out = WithoutAddress(run.out);
    const std::string method = c.archive[0] == pak::kMethodZlib ? "zlib" : "store";
    EXPECT_RUN(run, 1,
               kBanner +
                   "Archive: 0.pak (store)\r\n"
                   "[1/1] f...done\r\n"
                   "Archive: a.pak (" +
                   method + ")\r\n" + "Exception ERangeError in module " + ModuleName() +
                   " at <address>.\r\n"
                   "Range check error.\r\n"
                   "\r\n");
    const Tree expected = {{"0.pak", AsText(before)},
                           {"0", kFolder},
                           {"0/f", "zero"},
                           {"a.pak", AsText(c.archive)},
                           {"b.pak", AsText(after)}};
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

// A directory that fits its file but not the memory the program may use
// (an address-space limit in the child) ends the run with the out-of-memory
// report. The archive is a sparse file of 1.7 GB holding nothing but zeros.
TEST(DirectoryTest, DirectoryLargerThanMemoryEndsTheRun) {
#ifdef QUORVANE_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  SKIP_UNDER_WINE("the memory limit is set with setrlimit in the child");
  const uint32_t count = 107374182;
  TempDir dir;
  WriteBytes(dir / "huge.pak", Join({Header(pak::kMethodStore, 5), Le32(count)}));
  ASSERT_EQ(::truncate((dir / "huge.pak").c_str(), 9 + off_t{count} * 16), 0);
  RunOptions options;
  options.address_space_limit = uint64_t{512} << 20;
  RunResult run = RunQuorvane(dir.path(), {"huge.pak"}, options);
  run.out = WithoutAddress(run.out);
  EXPECT_RUN(run, 1,
             kBanner +
                 "Archive: huge.pak (store)\r\n"
                 "Exception EOutOfMemory in module " +
                 ModuleName() +
                 " at <address>.\r\n"
                 "Out of memory.\r\n"
                 "\r\n");
  EXPECT_FALSE(testing_support::Exists(dir / "huge"));
}

}  // namespace
}  // namespace e2e
