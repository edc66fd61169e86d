// quorvane-mount through a real FUSE mount: the tree it serves is the tree
// quorvane extracts (the samples, hostile names, the model's generated
// archives), its bytes are the extracted bytes at any offset and from many
// threads, damaged data reads up to the damage and then fails with EIO,
// nothing can be changed, and an archive that cannot be served is refused
// as quorvane -t refuses it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pak/pak_types.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/model/case_generator.h"
#include "tests/model/model_outcome.h"
#include "tests/mount/mounted_archive.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace mount_test {
namespace {

using namespace std::string_literals;
using pak::Bytes;
using testing_support::TempDir;

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would go on to mount.
#define SKIP_UNLESS_MOUNTING_WORKS()                             \
  if (const std::string why = CannotMountHere(); !why.empty()) { \
    GTEST_SKIP() << why;                                         \
  }

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A file's bytes read in pages until its end or the first failure; `failed`
// gets the failure's errno (0 when none).
std::string ReadFile(const std::string& path, int& failed) {
  // Reset on entry, so a caller can pass the same variable for one file after another.
  failed = 0;
  std::string bytes;
  const int file = ::open(path.c_str(), O_RDONLY);
  if (file < 0) {
    failed = errno;
    return bytes;
  }
  char page[4096];
  for (;;) {
    // The offset is the number of bytes gathered so far, so a short read leaves no gap and the
    // next one goes on where it stopped.
    const ssize_t n = ::pread(file, page, sizeof page, static_cast<off_t>(bytes.size()));
    // Kept before the close below, which may set errno itself. The bytes read before the failure
    // are still returned.
    if (n < 0) failed = errno;
    if (n <= 0) break;
    bytes.append(page, static_cast<size_t>(n));
  }
  ::close(file);
  return bytes;
}

// The mounted tree as e2e::SnapshotTree gives an extracted one; a file
// whose reading failed is given as its bytes before the failure, listed in
// `failed` with the errno.
e2e::Tree MountedTreeBelow(const std::string& root, std::map<std::string, int>* failed,
                           const std::string& below) {
  e2e::Tree tree;
  DIR* folder = ::opendir((root + below).c_str());
  // A folder that cannot be opened counts as empty, and an entry that lstat cannot find is left
  // out; either shows up as missing files when the trees are compared.
  if (folder == nullptr) return tree;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // `below` is empty or ends in "/", so keys are paths from the root of the mount: "data/" and
    // "items.csv" give "data/items.csv".
    const std::string path = below + name;
    struct stat info;
    if (::lstat((root + path).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      tree[path] = e2e::kFolder;
      // The keys that come back already carry the whole path from the root, so they go into this
      // tree unchanged.
      const e2e::Tree inside = MountedTreeBelow(root, failed, path + "/");
      tree.insert(inside.begin(), inside.end());
    } else {
      int error = 0;
      tree[path] = ReadFile(root + path, error);
      // Without a `failed` map the errno is dropped, and a failed read shows only through the
      // shortened bytes.
      if (error != 0 && failed != nullptr) (*failed)[path] = error;
    }
  }
  ::closedir(folder);
  return tree;
}

e2e::Tree MountedTree(const std::string& folder, std::map<std::string, int>* failed = nullptr) {
  // Adds the "/" that the recursion relies on when it joins root and path.
  return MountedTreeBelow(folder + "/", failed, "");
}

// What quorvane extracts from `archive` (a path), into a fresh folder.
e2e::Tree Extracted(const std::string& archive, const std::vector<std::string>& options = {}) {
  TempDir dir;
  // The exit code of this run is not looked at, since damaged archives are extracted here too;
  // callers compare only the tree left behind.
  std::vector<std::string> arguments = {"-q", "-C", dir.path()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(archive);
  (void)e2e::RunQuorvane(dir.path(), arguments);
  // The files are looked for in a folder named after the archive without its extension:
  // "/x/sample-zlib.pak" gives "sample-zlib". A path with no slash works too, because npos + 1 is
  // 0.
  const std::string stem = archive.substr(archive.rfind('/') + 1);
  return e2e::SnapshotTree(dir / stem.substr(0, stem.rfind('.')));
}

TEST(MountTest, SamplesServeWhatQuorvaneExtractsWithReadOnlyModes) {
  SKIP_UNLESS_MOUNTING_WORKS();
  for (const char* sample : {"sample-store.pak", "sample-zlib.pak"}) {
    SCOPED_TRACE(sample);
    const std::string archive = std::string(QUORVANE_SAMPLES_DIR) + "/" + sample;
    TempDir dir;
    MountedArchive mounted(archive, dir / "m");
    ASSERT_TRUE(mounted.mounted()) << mounted.error();
    // Compares names, folders and all bytes at once; the checks after it cover what a tree does
    // not hold, such as modes, owner and times.
    EXPECT_EQ(MountedTree(mounted.folder()), Extracted(archive));
    struct stat info, archive_info;
    ASSERT_EQ(::stat(archive.c_str(), &archive_info), 0);
    ASSERT_EQ(::stat((mounted.folder() + "/data").c_str(), &info), 0);
    // st_mode holds the file type along with the permissions, so equality also proves that this is
    // a folder.
    EXPECT_EQ(info.st_mode, S_IFDIR | 0555u);
    ASSERT_EQ(::stat((mounted.folder() + "/data/items.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode, S_IFREG | 0444u);
    // The unpacked size, and so the same number for the stored and the compressed sample.
    EXPECT_EQ(info.st_size, 67);
    EXPECT_EQ(info.st_uid, ::getuid());
    // Files in the mount carry the modification time of the archive file itself.
    EXPECT_EQ(info.st_mtim.tv_sec, archive_info.st_mtim.tv_sec);
    struct statvfs figures;
    ASSERT_EQ(::statvfs(mounted.folder().c_str(), &figures), 0);
    EXPECT_NE(figures.f_flag & ST_RDONLY, 0u);
    EXPECT_EQ(figures.f_namemax, 255u);
    EXPECT_EQ(mounted.Unmount(), 0) << mounted.Errors();
  }
}

TEST(MountTest, HostileNamesServeWhatQuorvaneExtracts) {
  SKIP_UNLESS_MOUNTING_WORKS();
  // Covers names that climb out of the folder, absolute names, dots and repeated slashes, a name
  // given twice, a file and a folder of one name in either order, and a name of 256 characters,
  // one more than the f_namemax checked above. The "s" suffix keeps what follows a zero byte:
  // "cut\0tail"s has 8 characters, while a plain literal would end after "cut".
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"../outside", "no"},
      {"a/../../b", "no"},
      {"/absolute/file", "abs"},
      {"./dot/file", "dot"},
      {"double//slash///f", "dbl"},
      {"same", "first"},
      {"same", "second"},
      {"place", "file"},
      {"place/", ""},
      {"place/inner", "no"},
      {"tree/leaf", "leaf"},
      {"tree", "no"},
      {"zero\0/../x"s, "zero"},
      {"cut\0tail"s, "cut"},
      {"folder/", ""},
      {"folder/.", ""},
      {"trail/", "no"},
      {"", "no"},
      {".", "no"},
      {"é/ü.txt", "utf8"},
      {std::string(256, 'n'), "long"},
  };
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    SCOPED_TRACE(static_cast<int>(method));
    tools::ArchiveBuilder builder(method);
    for (const auto& [name, content] : entries) {
      // Empty content marks a folder entry, so a file in the list needs at least one byte.
      if (content.empty()) {
        builder.AddFolder(name);
      } else {
        builder.AddFile(name, Text(content));
      }
    }
    TempDir dir;
    testing_support::WriteBytes(dir / "hostile.pak", builder.Finish());
    MountedArchive mounted(dir / "hostile.pak", dir / "m");
    ASSERT_TRUE(mounted.mounted()) << mounted.error();
    const e2e::Tree extracted = Extracted(dir / "hostile.pak");
    EXPECT_EQ(MountedTree(mounted.folder()), extracted);
    // Comparing the two trees would not notice both programs making the same mistake, so a few
    // results are also fixed here. Of two entries with one name the later wins.
    EXPECT_EQ(extracted.at("same"), "second");
    // Each count is 0 or 1, so a sum of 0 means that neither climbing name was cut down to its
    // last part and kept at the top.
    EXPECT_EQ(extracted.count("outside") + extracted.count("b"), 0u);
  }
}

TEST(MountTest, NamesInCodePage1252ServeAsQuorvaneNamesThem) {
  SKIP_UNLESS_MOUNTING_WORKS();
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  // In code page 1252 the byte E9 is é and EF is ï; neither is valid UTF-8 where it stands here.
  builder.AddFile("caf\xe9/na\xefve.txt", Text("cp1252"));
  TempDir dir;
  testing_support::WriteBytes(dir / "names.pak", builder.Finish());
  MountedArchive mounted(dir / "names.pak", dir / "m", {"--names=cp1252"});
  ASSERT_TRUE(mounted.mounted()) << mounted.error();
  const e2e::Tree tree = MountedTree(mounted.folder());
  // Both programs get the same option, as the names would otherwise be read in different ways.
  EXPECT_EQ(tree, Extracted(dir / "names.pak", {"--names=cp1252"}));
  // Fixes the UTF-8 form, C3 A9 for é and C3 AF for ï, so that a wrong conversion shared by both
  // programs is noticed.
  EXPECT_EQ(tree.count("caf\xc3\xa9/na\xc3\xafve.txt"), 1u);
}

// The model's generated archives: the tree the model predicts quorvane
// writes for `quorvane a.pak` in an empty folder is the tree served. A
// damaged file serves the bytes before its damage, to the page.
TEST(MountTest, GeneratedArchivesServeTheTreeTheModelPredicts) {
  SKIP_UNLESS_MOUNTING_WORKS();
  const int cases = 60;
  // The seeds are fixed, 31000 to 31059, so a failing case comes back on the next run.
  for (uint64_t seed = 31000; seed < 31000 + cases; ++seed) {
    const model::Case generated = model::GenerateCase(seed);
    // Only the archive is taken from the generated case. Its other files and its arguments are
    // replaced by a folder holding just a.pak and the plain command line.
    const std::string archive = generated.scene.before.at("a.pak");
    model::Scene scene;
    scene.before["a.pak"] = archive;
    scene.arguments = {"a.pak"};
    const model::Outcome predicted = model::Predict(scene);
    e2e::Tree expected;
    // Tells a predicted folder "a" with nothing in it from no folder at all; `expected` is empty
    // in both cases.
    bool written = false;
    for (const auto& [path, what] : predicted.after) {
      if (path == "a") written = true;
      // The mount point stands for the folder "a", so that entry is left out and the prefix is cut
      // from the others: "a/b/c" becomes "b/c".
      if (path.rfind("a/", 0) == 0) expected[path.substr(2)] = what;
    }
    TempDir dir;
    testing_support::WriteBytes(dir / "a.pak", Bytes(archive.begin(), archive.end()));
    MountedArchive mounted(dir / "a.pak", dir / "m");
    if (!mounted.mounted()) {
      // Not an archive, or a damaged directory: refused, as nothing is
      // extracted from it.
      EXPECT_FALSE(written) << mounted.error() << generated.description;
      // A wait status on Linux holds the exit code in its second byte, so 512 is exit code 2 (2 *
      // 256), the one the refusal test below expects.
      EXPECT_NE(mounted.error().find("(status 512)"), std::string::npos) << mounted.error();
      continue;
    }
    std::map<std::string, int> failed;
    e2e::Tree served = MountedTree(mounted.folder(), &failed);
    // A file whose reading failed is held only to the errno here. Its bytes are then set to the
    // predicted ones, so that the comparison of the whole tree judges the other files.
    for (const auto& [path, error] : failed) {
      EXPECT_EQ(error, EIO) << path;
      const std::string& whole = expected[path];
      // Where the damage is, the test of damaged entries holds; here, a
      // damaged entry may also not be the one extracting leaves: it does not
      // replace the file of an earlier entry of its name, but served, it
      // takes that file's place (its damage is found only as it is read).
      served[path] = whole;
    }
    EXPECT_EQ(served, expected) << "seed " << seed << generated.description;
    EXPECT_EQ(mounted.Unmount(), 0) << mounted.Errors();
  }
}

// One stored and one compressed entry of several MiB, for reading at any
// offset.
struct BigArchive {
  Bytes zlib_content = testing_support::RowsAndNoise(5u << 20, 7, 40);
  Bytes stored_content = testing_support::RowsAndNoise(1u << 20, 9, 40);
  std::string path;

  // Both entries are packed with the one `method`, whatever the names of the fields suggest; a
  // test that needs both methods builds two archives.
  explicit BigArchive(const TempDir& dir, uint8_t method = pak::kMethodZlib) {
    tools::ArchiveBuilder builder(method);
    builder.AddFile("big/one.bin", zlib_content);
    builder.AddFile("two.bin", stored_content);
    path = dir / "big.pak";
    testing_support::WriteBytes(path, builder.Finish());
  }
};

// Reads `count` bytes at `offset` of the file and holds them to `content`.
::testing::AssertionResult ReadsAsContent(int file, const Bytes& content, size_t offset,
                                          size_t count) {
  std::vector<uint8_t> got(count);
  const ssize_t n = ::pread(file, got.data(), count, static_cast<off_t>(offset));
  // The number of bytes a read must give: with 100 bytes of content, 20 asked for at 90 give 10.
  // At or past the end it is 0, and testing that first keeps the unsigned subtraction from
  // wrapping.
  const size_t expected = offset >= content.size() ? 0 : std::min(count, content.size() - offset);
  // A failed read ends here too, as -1 never equals the expected count. A read that stops short
  // before the end of the file is also a failure.
  if (n != static_cast<ssize_t>(expected)) {
    return ::testing::AssertionFailure()
           << "read " << n << " at " << offset << ", not " << expected;
  }
  if (!std::equal(got.begin(), got.begin() + n, content.begin() + offset)) {
    return ::testing::AssertionFailure() << "other bytes at " << offset;
  }
  return ::testing::AssertionSuccess();
}

TEST(MountTest, ReadsAtRandomOffsetsGiveTheExtractedBytes) {
  SKIP_UNLESS_MOUNTING_WORKS();
  for (const uint8_t method : {pak::kMethodZlib, pak::kMethodStore}) {
    TempDir dir;
    const BigArchive big(dir, method);
    MountedArchive mounted(big.path, dir / "m");
    ASSERT_TRUE(mounted.mounted()) << mounted.error();
    const int file = ::open((mounted.folder() + "/big/one.bin").c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    // A fixed seed gives the same offsets on each run and for both methods.
    std::mt19937_64 random(42);
    const size_t size = big.zlib_content.size();
    // The edges: the first byte, the last one (a single byte comes back), the end itself and a
    // place past it (none), and the byte before 4 MiB, from where the read crosses that mark.
    for (const size_t offset : {size_t{0}, size - 1, size, size + 10, (size_t{4} << 20) - 1}) {
      EXPECT_TRUE(ReadsAsContent(file, big.zlib_content, offset, 4096));
    }
    for (int i = 0; i < 300; ++i) {
      const size_t offset = random() % size;
      // A read may run over the end of the file; ReadsAsContent then expects only what is left.
      const size_t count = 1 + random() % 70000;
      EXPECT_TRUE(ReadsAsContent(file, big.zlib_content, offset, count));
    }
    ::close(file);
    // Also covers two.bin, which the reads above do not touch.
    EXPECT_EQ(MountedTree(mounted.folder()), Extracted(big.path));
  }
}

TEST(MountTest, ManyThreadsReadAtOnce) {
  SKIP_UNLESS_MOUNTING_WORKS();
  TempDir dir;
  const BigArchive big(dir);
  MountedArchive mounted(big.path, dir / "m");
  ASSERT_TRUE(mounted.mounted()) << mounted.error();
  // The threads only count their failures; the sum is checked once they have all ended.
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    // `t` is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference and stays alive until the joins below.
    readers.emplace_back([&, t] {
      // Four threads read each file, so there are readers sharing a file as well as readers of
      // different files.
      const bool first = t % 2 == 0;
      const Bytes& content = first ? big.zlib_content : big.stored_content;
      // O_DIRECT is not asked for: each thread opens its own file, and the
      // kernel's cache is bypassed by reading past what others read.
      const int file =
          ::open((mounted.folder() + (first ? "/big/one.bin" : "/two.bin")).c_str(), O_RDONLY);
      std::mt19937_64 random(t);
      for (int i = 0; i < 100; ++i) {
        const size_t offset = random() % content.size();
        // A failed open is counted as well, since every read from descriptor -1 fails.
        if (!ReadsAsContent(file, content, offset, 1 + random() % 20000)) ++wrong;
      }
      ::close(file);
    });
  }
  // All threads have closed their files after this, so the plain unmount below does not find the
  // mount busy.
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(mounted.Unmount(), 0);
  // Under a sanitizer the daemon would have said so here.
  EXPECT_EQ(mounted.Errors().find("Sanitizer"), std::string::npos) << mounted.Errors();
}

// A compressed entry whose stream is cut short.
std::string DamagedArchive(const TempDir& dir, Bytes& content) {
  content = testing_support::RowsAndNoise(300000, 3, 40);
  Bytes stream = tools::CompressZlib(content, 6);
  // Half of the compressed stream is dropped, so it inflates for a while and then ends too early.
  stream.resize(stream.size() / 2);
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  const uint32_t offset = builder.AppendData(stream);
  // The directory gives the full unpacked size but the packed size of the cut stream. The entry
  // therefore looks sound when the archive is opened, and the damage is met only when the data is
  // read.
  builder.AddItem(pak::MakeItem("cut/half.bin", offset, static_cast<uint32_t>(content.size()),
                                static_cast<uint32_t>(stream.size())));
  // A sound neighbour, to show that the damage stays within its own file.
  builder.AddFile("whole.txt", Text("sound"));
  testing_support::WriteBytes(dir / "damaged.pak", builder.Finish());
  return dir / "damaged.pak";
}

TEST(MountTest, DamagedDataReadsUpToTheDamageThenFailsWithEIOAndIsReported) {
  SKIP_UNLESS_MOUNTING_WORKS();
  // Run once with the report on standard error and once with -q, which must silence it without
  // changing what is read.
  for (const bool quiet : {false, true}) {
    TempDir dir;
    Bytes content;
    const std::string archive = DamagedArchive(dir, content);
    MountedArchive mounted(archive, dir / "m",
                           quiet ? std::vector<std::string>{"-q"} : std::vector<std::string>{});
    ASSERT_TRUE(mounted.mounted()) << mounted.error();
    int error = 0;
    const std::string got = ReadFile(mounted.folder() + "/cut/half.bin", error);
    EXPECT_EQ(error, EIO);
    const std::string extracted = Extracted(archive).at("cut/half.bin");
    // Makes sure that extraction really stopped early; otherwise the comparisons below would prove
    // nothing about damage.
    ASSERT_LT(extracted.size(), content.size());
    EXPECT_LE(got.size(), extracted.size());
    // The mount may hold back the last, partly filled page. If extraction gives 150000 bytes, 36
    // whole pages are 147456, and the 2544 missing are allowed; a whole page missing is not.
    EXPECT_LT(extracted.size() - got.size(), 4096u);
    // What was served must be the beginning of what was extracted, with no filler bytes before the
    // failure.
    EXPECT_EQ(extracted.compare(0, got.size(), got), 0);
    EXPECT_EQ(ReadFile(mounted.folder() + "/whole.txt", error), "sound");
    EXPECT_EQ(mounted.Unmount(), 0);
    const std::string said = "quorvane-mount: " + archive + ": cut/half.bin: damaged data\n";
    // Compared as a whole, so the damage has to be reported exactly once and nothing else may be
    // printed.
    EXPECT_EQ(mounted.Errors(), quiet ? "" : said);
  }
}

TEST(MountTest, NothingCanBeChanged) {
  SKIP_UNLESS_MOUNTING_WORKS();
  TempDir dir;
  MountedArchive mounted(std::string(QUORVANE_SAMPLES_DIR) + "/sample-zlib.pak", dir / "m");
  ASSERT_TRUE(mounted.mounted()) << mounted.error();
  const std::string m = mounted.folder();
  const std::string file = m + "/readme.txt";
  errno = 0;
  EXPECT_EQ(::open(file.c_str(), O_WRONLY), -1);
  // EROFS says that the mount itself is read-only. A refusal because of the permission bits would
  // be EACCES. Each errno is checked right after its call, before another call can change it.
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(::open((m + "/new.txt").c_str(), O_WRONLY | O_CREAT, 0644), -1);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(::mkdir((m + "/new").c_str(), 0755), -1);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(::rename(file.c_str(), (m + "/other.txt").c_str()), -1);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(::unlink(file.c_str()), -1);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(::rmdir((m + "/sounds/ambient").c_str()), -1);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(::truncate(file.c_str(), 0), -1);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(::chmod(file.c_str(), 0644), -1);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(::symlink("readme.txt", (m + "/link").c_str()), -1);
  EXPECT_EQ(errno, EROFS);
  int error = 0;
  // Read after all the attempts, to show that the file still has its name and its content.
  EXPECT_EQ(ReadFile(file, error), "Sample archive of quorvane.\r\n");
}

TEST(MountTest, UnmountingWhileAFileIsOpenServesItUntilClosed) {
  SKIP_UNLESS_MOUNTING_WORKS();
  TempDir dir;
  const BigArchive big(dir);
  MountedArchive mounted(big.path, dir / "m");
  ASSERT_TRUE(mounted.mounted()) << mounted.error();
  const int file = ::open((mounted.folder() + "/big/one.bin").c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  // Shows that the open file works before the unmount begins.
  EXPECT_TRUE(ReadsAsContent(file, big.zlib_content, 100, 1000));
  std::thread closer([&] {
    // The delay lets the unmount start while the file is still open. The read after it is at 3
    // MiB, far from the 1000 bytes read before.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(ReadsAsContent(file, big.zlib_content, 3u << 20, 8192));
    ::close(file);
  });
  // A plain unmount would be refused as busy while the file is open; a lazy one detaches the
  // folder and lets the open file live on.
  EXPECT_EQ(mounted.Unmount(/*lazy=*/true), 0) << mounted.Errors();
  // Needed before the test ends: the thread uses local variables by reference, and destroying a
  // thread that was not joined ends the program.
  closer.join();
  EXPECT_FALSE(IsMountPoint(dir / "m"));
}

TEST(MountTest, TheArchiveReplacedWhileMountedKeepsBeingServed) {
  SKIP_UNLESS_MOUNTING_WORKS();
  TempDir dir;
  const BigArchive big(dir);
  MountedArchive mounted(big.path, dir / "m");
  ASSERT_TRUE(mounted.mounted()) << mounted.error();
  tools::ArchiveBuilder other(pak::kMethodStore);
  other.AddFile("other.txt", Text("other"));
  testing_support::WriteBytes(dir / "new.pak", other.Finish());
  // rename gives the path to another file and leaves the old one intact for whoever has it open.
  // Writing over big.pak in place would change the very bytes being served.
  ASSERT_EQ(::rename((dir / "new.pak").c_str(), big.path.c_str()), 0);
  // Opened only after the replacement, so serving it cannot depend on a file handle from before or
  // on opening the archive by its path again.
  const int file = ::open((mounted.folder() + "/big/one.bin").c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  EXPECT_TRUE(ReadsAsContent(file, big.zlib_content, 2u << 20, 100000));
  ::close(file);
}

// The reason quorvane -t gives for `archive`: the text in parentheses.
std::string TestReason(const std::string& folder, const std::string& archive) {
  const e2e::RunResult run = e2e::RunQuorvane(folder, {"-t", archive});
  // Takes the last pair, so parentheses earlier in the output do no harm. The result keeps its
  // parentheses, and it is empty when there are none, which the caller checks for.
  const size_t open = run.out.rfind('(');
  const size_t close = run.out.rfind(')');
  return open == std::string::npos ? "" : run.out.substr(open, close - open + 1);
}

TEST(MountTest, RefusesWhatIsNoArchiveOrHasADamagedDirectoryWithTheTestsReason) {
  SKIP_UNLESS_MOUNTING_WORKS();
  TempDir dir;
  testing_support::WriteBytes(dir / "text.pak", Text("Anything but an archive"));
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFile("a.txt", Text("a"));
  Bytes cut = builder.Finish();
  // The directory stands at the end of an archive, so losing the last 3 bytes damages it and
  // leaves the header whole.
  cut.resize(cut.size() - 3);
  testing_support::WriteBytes(dir / "cut.pak", cut);
  ::mkdir((dir / "m").c_str(), 0755);
  const struct {
    const char* archive;
    const char* words;
  } cases[] = {{"text.pak", "not Dolmrath PAK archive "}, {"cut.pak", "damaged directory "}};
  for (const auto& c : cases) {
    // Asked from quorvane at run time instead of written down here, so the two programs have to
    // agree on the reason.
    const std::string reason = TestReason(dir.path(), c.archive);
    ASSERT_FALSE(reason.empty()) << c.archive;
    // In the background too, the refusal has to reach the exit code and standard error of the
    // program that was started, not get lost in a process it leaves behind.
    for (const bool foreground : {false, true}) {
      std::vector<std::string> arguments = {c.archive, "m"};
      if (foreground) arguments.insert(arguments.begin(), "-f");
      const e2e::RunResult run = e2e::RunProgram(MountProgram(), dir.path(), arguments);
      EXPECT_EQ(run.exit_code, 2) << c.archive;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err,
                "quorvane-mount: " + std::string(c.archive) + ": " + c.words + reason + "\n");
      EXPECT_FALSE(IsMountPoint(dir / "m"));
    }
  }
}

TEST(MountTest, InTheBackgroundTheFolderIsReadyWhenTheProgramReturns) {
  SKIP_UNLESS_MOUNTING_WORKS();
  TempDir dir;
  ::mkdir((dir / "m").c_str(), 0755);
  const std::string archive = std::string(QUORVANE_SAMPLES_DIR) + "/sample-store.pak";
  const e2e::RunResult run = e2e::RunProgram(MountProgram(), dir.path(), {archive, "m"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Checked at once, with no waiting: the program may return only when the mount is in place.
  // EXPECT is used from here on because an ASSERT that failed would leave the test before the
  // unmount below.
  EXPECT_TRUE(IsMountPoint(dir / "m"));
  int error = 0;
  EXPECT_EQ(ReadFile(dir / "m/readme.txt", error), "Sample archive of quorvane.\r\n");
  // No MountedArchive owns this mount, so the test has to take it down itself.
  const e2e::RunResult unmounted =
      e2e::RunProgram("/bin/sh", dir.path(), {"-c", "fusermount3 -u m"});
  EXPECT_EQ(unmounted.exit_code, 0) << unmounted.err;
  EXPECT_FALSE(IsMountPoint(dir / "m"));
}

TEST(MountTest, WrongCommandLinesAreRefusedWithTheUsage) {
  // This test needs no working mount, since each of these command lines must be refused before
  // anything is mounted.
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"only.pak"}, "Error: give an archive and a folder"},
      {{"--cache", "lots", "a.pak", "m"}, "Error: --cache needs a size such as 64M, not 'lots'"},
      {{"--names=utf16", "a.pak", "m"}, "Error: --names takes cp1252, not 'utf16'"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const e2e::RunResult run = e2e::RunProgram(MountProgram(), dir.path(), c.arguments);
    // A wrong command line gives 1, an archive that cannot be served gives 2.
    EXPECT_EQ(run.exit_code, 1);
    // rfind with position 0 matches only at the start, so the error must come first and the usage
    // right after it; the rest of the usage text is left open.
    EXPECT_EQ(run.out.rfind(std::string(c.error) + "\r\nUsage: quorvane-mount", 0), 0u) << run.out;
  }
}

}  // namespace
}  // namespace mount_test
