// Whole archives going through the program: the transcript, the exit code
// and the tree left in the working folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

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
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

struct Method {
  uint8_t id;
  const char* name;
};

const Method kMethods[] = {{pak::kMethodStore, "store"}, {pak::kMethodZlib, "zlib"}};

// A little over 1 MiB: half noise, half repeated text, so that a zlib
// archive holds stored and compressed blocks alike and every read and write
// buffer of the program fills up and wraps more than once.
Bytes WorldMap() {
  Bytes map = NoiseBytes(512 * 1024, 7);
  const std::string row = "grass,grass,stone,water,water,sand,road\n";
  const size_t size = 1024 * 1024 + 123;
  while (map.size() < size) map.insert(map.end(), row.begin(), row.end());
  map.resize(size);
  return map;
}

// Every byte value, 0, CR, LF and 0xFF included, up and down.
Bytes AllByteValues() {
  Bytes bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
  for (int i = 255; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

TEST(ExtractArchiveTest, ExtractsEveryKindOfEntryWithEitherMethod) {
  const Bytes map = WorldMap();
  const Bytes tiles = AllByteValues();
  const Bytes wind = NoiseBytes(3000, 11);
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    tools::ArchiveBuilder builder(method.id);
    builder.AddFile("readme.txt", AsBytes("Welcome to Dolmrath.\r\nMind the gate.\r\n"));
    builder.AddFolder("maps/");
    builder.AddFile("maps/world.map", map);
    builder.AddFile("maps/tiles/grass.bin", tiles);
    builder.AddFile("scripts/quests/q1.lua", AsBytes("quest.start(1)\n"));
    builder.AddFolder("sounds/ambient/");
    builder.AddFile("sounds/ambient/wind.raw", wind);
    builder.AddFile("notes", AsBytes("a file without extension"));
    builder.AddFolder("saves/");
    builder.AddFile("scripts/init.lua", AsBytes("require 'quests.q1'\n"));
    builder.AddFile("data/items.csv", AsBytes("id,name\n1,sword\n"));
    const Bytes archive = builder.Finish();

    TempDir dir;
    WriteBytes(dir / "game.pak", archive);
    EXPECT_RUN(RunQuorvane(dir.path(), {"game.pak"}), 0,
               kBanner + "Archive: game.pak (" + method.name + ")\r\n" +
                   "[1/11] readme.txt...done\r\n"
                   "[2/11] maps/...directory. skip\r\n"
                   "[3/11] maps/world.map...done\r\n"
                   "[4/11] maps/tiles/grass.bin...done\r\n"
                   "[5/11] scripts/quests/q1.lua...done\r\n"
                   "[6/11] sounds/ambient/...directory. skip\r\n"
                   "[7/11] sounds/ambient/wind.raw...done\r\n"
                   "[8/11] notes...done\r\n"
                   "[9/11] saves/...directory. skip\r\n"
                   "[10/11] scripts/init.lua...done\r\n"
                   "[11/11] data/items.csv...done\r\n");
    const Tree expected = {
        {"game.pak", AsText(archive)},
        {"game", kFolder},
        {"game/readme.txt", "Welcome to Dolmrath.\r\nMind the gate.\r\n"},
        {"game/maps", kFolder},
        {"game/maps/world.map", AsText(map)},
        {"game/maps/tiles", kFolder},
        {"game/maps/tiles/grass.bin", AsText(tiles)},
        {"game/scripts", kFolder},
        {"game/scripts/quests", kFolder},
        {"game/scripts/quests/q1.lua", "quest.start(1)\n"},
        {"game/sounds", kFolder},
        {"game/sounds/ambient", kFolder},
        {"game/sounds/ambient/wind.raw", AsText(wind)},
        {"game/notes", "a file without extension"},
        {"game/saves", kFolder},
        {"game/scripts/init.lua", "require 'quests.q1'\n"},
        {"game/data", kFolder},
        {"game/data/items.csv", "id,name\n1,sword\n"},
    };
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

TEST(ExtractArchiveTest, ExtractsTheShippedSamples) {
  const std::string samples = QUORVANE_SAMPLES_DIR;
  const Bytes store = ReadBytes(samples + "/sample-store.pak");
  const Bytes zlib = ReadBytes(samples + "/sample-zlib.pak");
  TempDir dir;
  WriteBytes(dir / "sample-store.pak", store);
  WriteBytes(dir / "sample-zlib.pak", zlib);

  EXPECT_RUN(RunQuorvane(dir.path(), {"sample-*.pak"}), 0,
             kBanner +
                 "Archive: sample-store.pak (store)\r\n"
                 "[1/6] readme.txt...done\r\n"
                 "[2/6] data/...directory. skip\r\n"
                 "[3/6] data/items.csv...done\r\n"
                 "[4/6] scripts/intro.lua...done\r\n"
                 "[5/6] textures/stone.raw...done\r\n"
                 "[6/6] sounds/ambient/...directory. skip\r\n"
                 "Archive: sample-zlib.pak (zlib)\r\n"
                 "[1/6] readme.txt...done\r\n"
                 "[2/6] data/...directory. skip\r\n"
                 "[3/6] data/items.csv...done\r\n"
                 "[4/6] scripts/intro.lua...done\r\n"
                 "[5/6] textures/stone.raw...done\r\n"
                 "[6/6] sounds/ambient/...directory. skip\r\n");

  std::string texture;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) texture.push_back(static_cast<char>((x * 7) ^ (y * 13)));
  }
  Tree expected = {{"sample-store.pak", AsText(store)}, {"sample-zlib.pak", AsText(zlib)}};
  for (const std::string folder : {"sample-store", "sample-zlib"}) {
    expected[folder] = kFolder;
    expected[folder + "/readme.txt"] = "Sample archive of quorvane.\r\n";
    expected[folder + "/data"] = kFolder;
    expected[folder + "/data/items.csv"] =
        "id,name,weight\n1,iron sword,12\n2,oak shield,20\n3,healing draught,1\n";
    expected[folder + "/scripts"] = kFolder;
    expected[folder + "/scripts/intro.lua"] =
        "-- opening scene\nlocal gate = world.find(\"north gate\")\n"
        "gate:open()\nplayer:say(\"The road to Dolmrath lies open.\")\n";
    expected[folder + "/textures"] = kFolder;
    expected[folder + "/textures/stone.raw"] = texture;
    expected[folder + "/sounds"] = kFolder;
    expected[folder + "/sounds/ambient"] = kFolder;
  }
  EXPECT_EQ(SnapshotTree(dir.path()), expected);
}

// The output folder is the archive's name without its extension, unless
// that would be no usable folder name or the archive itself; then ".d" is
// added to the whole name.
TEST(ExtractArchiveTest, NamesTheOutputFolderAfterTheArchive) {
  struct Case {
    std::string archive;
    std::string folder;
    std::string argument;      // the archive's name when empty
    bool windows_name = true;  // false: Windows cannot spell the archive's name
  };
  const Case cases[] = {
      {"a.b.pak", "a.b", ""},  // only the last extension goes
      {"x.y", "x", ""},
      {"trailing.", "trailing", "", false},  // an empty extension
      {"....pak", "...", "", false},         // "..." is an ordinary name
      {"x:y.pak", "x:y", "", false},
      {"a\\b.pak", "a\\b", "", false},
      {".pak", ".pak.d", ""},           // would be ""
      {"..pak", "..pak.d", ""},         // would be "."
      {"...pak", "...pak.d", ""},       // would be ".."
      {".hidden", ".hidden.d", ""},     // would be ""
      {"noext", "noext.d", ""},         // would be the archive itself
      {"noext", "noext.d", "./noext"},  // still the archive itself
      {"noext", "noext.d", "./noe?t"},
      {"a.b\\c", "a.b\\c.d", "", false},  // "\" ends the extension search: no extension
      {"a.b:c", "a.b:c.d", "", false},    // ":" too
  };
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile("f", AsBytes("x"));
  const Bytes archive = builder.Finish();
  for (const Case& c : cases) {
    const std::string argument = c.argument.empty() ? c.archive : c.argument;
    SCOPED_TRACE(argument);
    if (!c.windows_name && TestingWindowsBuild()) continue;
    TempDir dir;
    WriteBytes(dir / c.archive, archive);
    EXPECT_RUN(RunQuorvane(dir.path(), {argument}), 0,
               kBanner + "Archive: " + c.archive + " (store)\r\n[1/1] f...done\r\n");
    const Tree expected = {
        {c.archive, AsText(archive)}, {c.folder, kFolder}, {c.folder + "/f", "x"}};
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

TEST(ExtractArchiveTest, ExtractingAgainReplacesTheFiles) {
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    tools::ArchiveBuilder builder(method.id);
    builder.AddFile("a.txt", AsBytes("short"));
    builder.AddFile("sub/b.bin", NoiseBytes(5000, 3));
    const Bytes archive = builder.Finish();
    TempDir dir;
    WriteBytes(dir / "r.pak", archive);
    const std::string transcript = kBanner + "Archive: r.pak (" + method.name + ")\r\n" +
                                   "[1/2] a.txt...done\r\n"
                                   "[2/2] sub/b.bin...done\r\n";
    const Tree expected = {{"r.pak", AsText(archive)},
                           {"r", kFolder},
                           {"r/a.txt", "short"},
                           {"r/sub", kFolder},
                           {"r/sub/b.bin", AsText(NoiseBytes(5000, 3))}};

    EXPECT_RUN(RunQuorvane(dir.path(), {"r.pak"}), 0, transcript);
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
    // Longer files in their place must not leave a tail behind.
    WriteText(dir / "r/a.txt", "a much longer text than the archive holds");
    WriteBytes(dir / "r/sub/b.bin", NoiseBytes(9000, 4));
    EXPECT_RUN(RunQuorvane(dir.path(), {"r.pak"}), 0, transcript);
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

// Nobody reads the transcript: the program must not die of SIGPIPE; it
// stops at its first write, says so on standard error and exits 2, whatever
// the run would have come to (a failure report included), and what it
// extracted before is whole (see closed_pipe_e2e_test.cc for every output).
TEST(ExtractArchiveTest, StopsAtOnceWhenNobodyReadsStdout) {
  // Under wine the program's writes into the closed pipe report no error
  // (measured: it ran to the end and exited 0), so what it does with a
  // broken pipe cannot be seen there.
  SKIP_UNDER_WINE("wine does not tell the program that the pipe's reader is gone");
  tools::ArchiveBuilder good(pak::kMethodZlib);
  good.AddFile("a.txt", AsBytes("alpha"));
  good.AddFile("b/c.txt", AsBytes("gamma"));
  tools::ArchiveBuilder unsafe(pak::kMethodStore);
  unsafe.AddFile("../escape", AsBytes("no"));
  unsafe.AddFile("a.txt", AsBytes("alpha"));
  const Bytes fatal = Join({Header(pak::kMethodStore, 5), Le32(0xFFFFFFFF)});

  struct Case {
    const char* label;
    Bytes archive;
    Tree output;  // besides x.pak, when the run goes to its end
  };
  const Case cases[] = {
      {"all extracted",
       good.Finish(),
       {{"x", kFolder}, {"x/a.txt", "alpha"}, {"x/b", kFolder}, {"x/b/c.txt", "gamma"}}},
      {"an entry skipped", unsafe.Finish(), {{"x", kFolder}, {"x/a.txt", "alpha"}}},
      {"failure report", fatal, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteBytes(dir / "x.pak", c.archive);
    RunOptions options;
    options.stdout_reader_closed = true;
    const RunResult run = RunQuorvane(dir.path(), {"x.pak"}, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "quorvane: standard output closed (Broken pipe)\n");
    Tree expected = c.output;
    expected["x.pak"] = AsText(c.archive);
    for (const auto& [path, what] : SnapshotTree(dir.path())) {
      ASSERT_EQ(expected.count(path), 1u) << path;
      EXPECT_EQ(what, expected[path]) << path;
    }
  }
}

// Offsets are unsigned 32-bit: data and directory past 2 GiB and up to the
// last bytes below 4 GiB are found. The archive is a sparse file, so it
// takes almost no disk space.
TEST(ExtractArchiveTest, ReadsPositionsBeyondTwoGiB) {
  const Bytes scroll = AsBytes("An old scroll, far into the archive.");
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    const Bytes stored = method.id == pak::kMethodZlib ? tools::CompressZlib(scroll, 6) : scroll;
    const uint32_t size = static_cast<uint32_t>(scroll.size());
    const uint32_t packed = static_cast<uint32_t>(stored.size());
    const uint32_t first = 0x80000000u;
    const uint32_t second = 0xFFFFF000u;
    const uint32_t directory_offset = 0xFFFFF100u;
    const Bytes directory =
        pak::EncodeDirectory({pak::MakeItem("deep/first.txt", first, size, packed),
                              pak::MakeItem("last.txt", second, size, packed)});

    TempDir dir;
    const int fd = ::open((dir / "big.pak").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const auto put = [fd](const Bytes& bytes, uint64_t at) {
      ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
                static_cast<ssize_t>(bytes.size()));
    };
    put(Header(method.id, directory_offset), 0);
    put(stored, first);
    put(stored, second);
    put(directory, directory_offset);
    ::close(fd);

    EXPECT_RUN(RunQuorvane(dir.path(), {"big.pak"}), 0,
               kBanner + "Archive: big.pak (" + method.name + ")\r\n" +
                   "[1/2] deep/first.txt...done\r\n"
                   "[2/2] last.txt...done\r\n");
    EXPECT_EQ(SnapshotTree(dir / "big"), (Tree{{"deep", kFolder},
                                               {"deep/first.txt", AsText(scroll)},
                                               {"last.txt", AsText(scroll)}}));
  }
}

}  // namespace
}  // namespace e2e
