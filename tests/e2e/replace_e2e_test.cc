// A user's files are never lost to an entry: where something stands at an
// entry's place, the entry is written beside it and renamed over it only
// when written, so whatever stood there is replaced, never written
// through, and stays as it was when the entry fails or the run is
// interrupted; a plain file that holds the entry's bytes already is left
// as it is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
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

// Unpacking again over the same files writes nothing: a plain file that
// holds exactly the entry's bytes keeps its inode and time. Any other
// difference, however small, and anything that is no plain file (a link,
// a file with another name), is replaced as always.
TEST(ReplaceTest, AFileThatHoldsTheEntrysBytesAlreadyIsLeftAsItIs) {
  SKIP_UNDER_WINE("inodes, links and file times as Linux keeps them");
  const std::string content(300000, 'c');
  const struct {
    const char* label;
    std::function<void(const std::string& path)> setup;
    bool kept;
  } cases[] = {
      {"the same bytes", [&](const std::string& path) { WriteText(path, content); }, true},
      {"the last byte differs",
       [&](const std::string& path) { WriteText(path, content.substr(1) + "x"); }, false},
      {"the first byte differs",
       [&](const std::string& path) { WriteText(path, "x" + content.substr(1)); }, false},
      {"one byte longer", [&](const std::string& path) { WriteText(path, content + "c"); }, false},
      {"one byte shorter", [&](const std::string& path) { WriteText(path, content.substr(1)); },
       false},
      {"the same bytes under two names",
       [&](const std::string& path) {
         WriteText(path, content);
         ASSERT_EQ(::link(path.c_str(), (path + ".other").c_str()), 0);
       },
       false},
      {"a link to the same bytes",
       [&](const std::string& path) {
         WriteText(path + ".target", content);
         MakeSymlink(path + ".target", path);
       },
       false},
  };
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(pak::MethodName(method)) + ": " + c.label);
      TempDir dir;
      tools::ArchiveBuilder builder(method);
      builder.AddFile("f", AsBytes(content));
      WriteBytes(dir / "t.pak", builder.Finish());
      MakeFolder(dir / "t");
      c.setup(dir / "t/f");
      const Tree others = [&] {
        Tree tree = SnapshotTree(dir.path());
        tree.erase("t/f");
        return tree;
      }();
      struct stat before;
      ASSERT_EQ(::lstat((dir / "t/f").c_str(), &before), 0);
      EXPECT_RUN(
          RunQuorvane(dir.path(), {"t.pak"}), 0,
          kBanner + "Archive: t.pak (" + pak::MethodName(method) + ")\r\n[1/1] f...done\r\n");
      Tree expected = others;
      expected["t/f"] = content;
      EXPECT_EQ(SnapshotTree(dir.path()), expected);  // links' targets and other names as they were
      struct stat after;
      ASSERT_EQ(::lstat((dir / "t/f").c_str(), &after), 0);
      EXPECT_EQ(after.st_ino == before.st_ino, c.kept);
      if (c.kept) {
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
      }
    }
  }
}

// An interrupt while an entry is written removes what was made for it: its
// temporary file beside an old file, which stays as it was, or the file
// made in place where nothing was; the entries done before stay.
TEST(ReplaceTest, InterruptedRunLeavesNoTemporaryFile) {
  SKIP_UNDER_WINE("POSIX signals, and the program is held with ptrace");
  for (const bool old_file : {true, false}) {
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(::strsignal(signal_number)) + (old_file ? ", old file" : ""));
      TempDir dir;
      tools::ArchiveBuilder builder(pak::kMethodZlib);
      builder.AddFile("a.txt", AsBytes("done before"));
      builder.AddFile("b.txt", AsBytes("new b"));
      const Bytes archive = builder.Finish();
      WriteBytes(dir / "t.pak", archive);
      MakeFolder(dir / "t");
      if (old_file) WriteText(dir / "t/b.txt", "the user's old b");
      // Held at the file made for b.txt: the first after a.txt's.
      WriteText(dir / "t/a.txt", "done before");

      std::string created;
      RunOptions options;
      options.on_first_created_file = [&](HeldChild& held) {
        created = held.created_path;
        ::kill(held.pid, signal_number);
      };
      const RunResult run = RunQuorvane(dir.path(), {"t.pak"}, options);
      EXPECT_EQ(created.rfind(old_file ? "t/.quorvane-" : "t/b.txt", 0), 0u) << created;
      EXPECT_EQ(run.signal, signal_number);
      EXPECT_EQ(run.err, "");
      Tree expected = {{"t.pak", AsText(archive)}, {"t", kFolder}, {"t/a.txt", "done before"}};
      if (old_file) expected["t/b.txt"] = "the user's old b";
      EXPECT_EQ(SnapshotTree(dir.path()), expected);
    }
  }
}

}  // namespace
}  // namespace e2e
