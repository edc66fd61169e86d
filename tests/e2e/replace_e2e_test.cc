// A user's files are never lost to an entry: each is written beside its
// place and renamed over it only when written, so whatever stood there is
// replaced, never written through, and stays as it was when the entry
// fails or the run is interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace e2e {
namespace {

using pak::Bytes;
using testing_support::Exists;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Every kind of thing at an entry's place becomes the entry's file; what a
// link pointed to, and the other name of a hard link, keep their bytes.
TEST(ReplaceTest, WhateverIsAtAnEntrysPlaceIsReplacedNotWrittenThrough) {
  SKIP_UNDER_WINE("symbolic links, hard links and named pipes");
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    SCOPED_TRACE(pak::MethodName(method));
    TempDir root;
    MakeFolder(root / "work");
    MakeFolder(root / "work/t");
    WriteText(root / "outside.txt", "outside, must stay");
    WriteText(root / "work/t/file", "an old file, longer than the new one");
    MakeSymlink(root / "outside.txt", root / "work/t/link");
    MakeSymlink(root / "created-through-link", root / "work/t/dangling");
    WriteText(root / "work/t/hard", "shared by two names");
    ASSERT_EQ(::link((root / "work/t/hard").c_str(), (root / "other-name").c_str()), 0);
    MakeFifo(root / "work/t/fifo");

    tools::ArchiveBuilder builder(method);
    for (const char* name : {"file", "link", "dangling", "hard", "fifo"}) {
      builder.AddFile(name, AsBytes(std::string("new ") + name));
    }
    const Bytes archive = builder.Finish();
    WriteBytes(root / "work/t.pak", archive);

    EXPECT_RUN(RunQuorvane(root / "work", {"t.pak"}), 0,
               kBanner + "Archive: t.pak (" + pak::MethodName(method) + ")\r\n" +
                   "[1/5] file...done\r\n"
                   "[2/5] link...done\r\n"
                   "[3/5] dangling...done\r\n"
                   "[4/5] hard...done\r\n"
                   "[5/5] fifo...done\r\n");
    const Tree expected = {
        {"outside.txt", "outside, must stay"},
        {"other-name", "shared by two names"},
        {"work", kFolder},
        {"work/t.pak", AsText(archive)},
        {"work/t", kFolder},
        {"work/t/file", "new file"},
        {"work/t/link", "new link"},
        {"work/t/dangling", "new dangling"},
        {"work/t/hard", "new hard"},
        {"work/t/fifo", "new fifo"},
    };
    EXPECT_EQ(SnapshotTree(root.path()), expected);
  }
}

// An interrupt while an entry's temporary file exists removes it; the old
// file at the entry's place and the entries done before stay.
TEST(ReplaceTest, InterruptedRunLeavesNoTemporaryFile) {
  SKIP_UNDER_WINE("POSIX signals, and the program is held with ptrace");
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal_number));
    TempDir dir;
    tools::ArchiveBuilder builder(pak::kMethodZlib);
    builder.AddFile("b.txt", AsBytes("new b"));
    const Bytes archive = builder.Finish();
    WriteBytes(dir / "t.pak", archive);
    MakeFolder(dir / "t");
    WriteText(dir / "t/b.txt", "the user's old b");

    bool temporary_was_there = false;
    RunOptions options;
    options.on_first_temporary_file = [&](HeldChild& held) {
      temporary_was_there = Exists(dir / held.temporary_path);
      ::kill(held.pid, signal_number);
    };
    const RunResult run = RunQuorvane(dir.path(), {"t.pak"}, options);
    EXPECT_TRUE(temporary_was_there);
    EXPECT_EQ(run.signal, signal_number);
    EXPECT_EQ(run.err, "");
    const Tree expected = {
        {"t.pak", AsText(archive)}, {"t", kFolder}, {"t/b.txt", "the user's old b"}};
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

}  // namespace
}  // namespace e2e
