// An archive the packer writes lasts through a power cut: its bytes are on
// the disk before it takes the old archive's name, and the rename is on
// the disk after; a sync that fails is a write that fails. Extracted files
// are not synced, as tar and unzip do not sync theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/temp_dir.h"

namespace e2e {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

const std::string kPackerFirstLine =
    "Dolmrath PAK Archives Packer v1.0 [https://quorvane.example/]\r\n";

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// LeakSanitizer cannot run in a traced process (a sanitizer build): the
// traced programs run without it.
void NoLeakCheckInTracedPrograms() {
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string value = std::string(options != nullptr ? options : "") + ":detect_leaks=0";
  ::setenv("ASAN_OPTIONS", value.c_str(), 1);
}

// The place of the first call that `matches`, or the list's size.
size_t FirstCall(const std::vector<std::string>& calls,
                 const std::function<bool(const std::string&)>& matches) {
  return static_cast<size_t>(std::find_if(calls.begin(), calls.end(), matches) - calls.begin());
}

TEST(DurableArchiveTest, TheArchiveIsSyncedThenRenamedThenItsFolderSynced) {
  SKIP_UNDER_WINE("ptrace");
  NoLeakCheckInTracedPrograms();
  for (const bool old_archive : {false, true}) {
    SCOPED_TRACE(old_archive ? "over an old archive" : "a new archive");
    TempDir dir;
    MakeTree(dir / "src/", {{"a.txt", AsBytes("a")}, {"b/c.raw", NoiseBytes(100000, 3)}});
    if (old_archive) WriteBytes(dir / "out.pak", AsBytes("old"));
    RunOptions options;
    options.trace_sync_and_rename = true;
    const RunResult run = RunPacker(dir.path(), {"-q", "out.pak", "src"}, options);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::vector<std::string>& calls = run.sync_and_rename_calls;
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    const size_t file_synced = FirstCall(calls, [&](const std::string& call) {
      return StartsWith(call, "fsync " + folder + "/.quorvane-");
    });
    const size_t renamed = FirstCall(calls, [&](const std::string& call) {
      return StartsWith(call, "rename ") && call.find(".quorvane-") != std::string::npos &&
             call.size() > 8 && call.compare(call.size() - 8, 8, " out.pak") == 0;
    });
    const size_t folder_synced =
        FirstCall(calls, [&](const std::string& call) { return call == "fsync " + folder; });
    EXPECT_LT(file_synced, renamed) << testing::PrintToString(calls);
    EXPECT_LT(renamed, folder_synced) << testing::PrintToString(calls);
    EXPECT_LT(folder_synced, calls.size()) << testing::PrintToString(calls);
  }
}

TEST(DurableArchiveTest, ASyncThatFailsLeavesTheOldArchive) {
  SKIP_UNDER_WINE("ptrace");
  NoLeakCheckInTracedPrograms();
#if !defined(__x86_64__)
  GTEST_SKIP() << "a system call made to fail: x86-64 only";
#endif
  TempDir dir;
  MakeTree(dir / "src/", {{"a.txt", AsBytes("a")}});
  const pak::Bytes old_archive = AsBytes("the old archive, kept whole");
  WriteBytes(dir / "out.pak", old_archive);
  RunOptions options;
  options.trace_sync_and_rename = true;
  options.fail_sync_of = [](const std::string& path) {
    return path.find("/.quorvane-") != std::string::npos;
  };
  const RunResult run = RunPacker(dir.path(), {"out.pak", "src"}, options);
  EXPECT_RUN(run, 1,
             kPackerFirstLine +
                 "Archive: out.pak (zlib)\r\n"
                 "[1/1] a.txt...done\r\n"
                 "Archive: out.pak not written. Input/output error\r\n");
  EXPECT_EQ(ReadBytes(dir / "out.pak"), old_archive);
  EXPECT_EQ(LeftoverTemporaries(dir.path()), std::vector<std::string>{});
  for (const std::string& call : run.sync_and_rename_calls) {
    EXPECT_FALSE(StartsWith(call, "rename ")) << call;
  }
}

TEST(DurableArchiveTest, ExtractedFilesAreNotSynced) {
  SKIP_UNDER_WINE("ptrace");
  NoLeakCheckInTracedPrograms();
  TempDir dir;
  MakeTree(dir / "src/", {{"a.txt", AsBytes("a")}, {"b/c.raw", NoiseBytes(100000, 3)}});
  ASSERT_EQ(RunPacker(dir.path(), {"-q", "in.pak", "src"}).exit_code, 0);
  // An old file at an entry's place: the entry is written beside it and
  // renamed over it.
  MakeTree(dir / "out/in/", {{"a.txt", AsBytes("an old file, replaced")}});
  RunOptions options;
  options.trace_sync_and_rename = true;
  const RunResult run = RunQuorvane(dir.path(), {"-C", "out", "in.pak"}, options);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  for (const std::string& call : run.sync_and_rename_calls) {
    EXPECT_FALSE(StartsWith(call, "fsync ")) << call;
  }
  EXPECT_EQ(ReadBytes(dir / "out/in/a.txt"), AsBytes("a")) << run.out;
  EXPECT_NE(FirstCall(run.sync_and_rename_calls,
                      [](const std::string& call) { return StartsWith(call, "rename "); }),
            run.sync_and_rename_calls.size());
}

}  // namespace
}  // namespace e2e
