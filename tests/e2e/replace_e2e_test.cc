// A user's files are never lost to an entry: where something stands at an
// entry's place, the entry is written beside it and renamed over it only
// when written, so whatever stood there is replaced, never written
// through, and stays as it was when the entry fails or the run is
// interrupted; a plain file that holds the entry's bytes already is left
// as it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/shared_texts.h"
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
    SCOPED_TRACE(console::MethodName(method));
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
               kBanner + "Archive: t.pak (" + console::MethodName(method) + ")\r\n" +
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
      SCOPED_TRACE(std::string(console::MethodName(method)) + ": " + c.label);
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
          kBanner + "Archive: t.pak (" + console::MethodName(method) + ")\r\n[1/1] f...done\r\n");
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

// A zlib stream of `data` in stored blocks of 65,535 bytes, so that a cut
// at a known place inflates to a known count of bytes.
Bytes StoredBlocksStream(const Bytes& data) {
  constexpr size_t kBlock = 65535;
  Bytes out = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary
  for (size_t at = 0; at < data.size(); at += kBlock) {
    const uint16_t length = static_cast<uint16_t>(std::min(kBlock, data.size() - at));
    const uint16_t complement = static_cast<uint16_t>(~length);
    out.insert(out.end(),
               {static_cast<uint8_t>(at + length == data.size() ? 1 : 0),
                static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                static_cast<uint8_t>(complement), static_cast<uint8_t>(complement >> 8)});
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  const uLong checksum =
      adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size()));
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(checksum >> shift));
  return out;
}

// Trees of files of megabytes: a difference is shown as the paths that
// differ and their sizes, not as all their bytes.
void ExpectSameTree(const Tree& actual, const Tree& expected) {
  if (actual == expected) return;
  std::string differences;
  const auto describe = [](const Tree& tree, const std::string& path) {
    const auto found = tree.find(path);
    return found == tree.end() ? std::string("nothing")
                               : std::to_string(found->second.size()) + " bytes";
  };
  for (const Tree* tree : {&actual, &expected}) {
    for (const auto& [path, what] : *tree) {
      const Tree& other = tree == &actual ? expected : actual;
      const auto found = other.find(path);
      if ((found == other.end() || found->second != what) &&
          differences.find("\n" + path + ":") == std::string::npos) {
        differences +=
            "\n" + path + ": " + describe(actual, path) + ", expected " + describe(expected, path);
      }
    }
  }
  ADD_FAILURE() << "the trees differ at:" << differences;
}

// A damaged entry never replaces what stands at its place, which may be the
// whole file from a sound copy of the archive: a file of any length or
// permissions keeps its bytes, time, permissions and inode, a link stays a
// link and what it leads to keeps its bytes, and no temporary file is left.
// Only where nothing stood are the recovered bytes written. The same for
// small entries, inflated ahead whole, and big ones, streamed.
TEST(ReplaceTest, ADamagedEntryLeavesWhatIsAtItsPlaceAsItWas) {
  const Bytes small = NoiseBytes(150000, 7);
  const Bytes big = NoiseBytes(5 << 20, 8);  // over 4 MiB: streamed
  struct Damaged {
    std::string label;
    uint8_t method;
    const Bytes* content;
    Bytes archive;  // "f" damaged, then "ok"
    uint64_t recovered;
  };
  // The entry's data, Size and PackedSize, and the data's place in the
  // archive from the start of what the builder appended.
  const auto archive_of = [](uint8_t method, const Bytes& data, uint32_t size, uint32_t packed,
                             uint32_t skip) {
    tools::ArchiveBuilder builder(method);
    builder.AddItem(pak::MakeItem("f", builder.AppendData(data) + skip, size, packed));
    builder.AddFile("ok", AsBytes("fine"));
    return builder.Finish();
  };
  const auto cut_stream = [&](const std::string& label, const Bytes& content, size_t blocks) {
    // Cut 1,000 bytes into the data of block `blocks` (counted from 0).
    const size_t cut = 2 + blocks * (5 + 65535) + 5 + 1000;
    const Bytes stream = FirstBytes(StoredBlocksStream(content), cut);
    return Damaged{label, pak::kMethodZlib, &content,
                   archive_of(pak::kMethodZlib, stream, static_cast<uint32_t>(content.size()),
                              static_cast<uint32_t>(cut), 0),
                   blocks * 65535 + 1000};
  };
  const auto wrong_checksum = [&](const std::string& label, const Bytes& content) {
    Bytes stream = tools::CompressZlib(content, 1);
    stream.back() ^= 1;
    return Damaged{label, pak::kMethodZlib, &content,
                   archive_of(pak::kMethodZlib, stream, static_cast<uint32_t>(content.size()),
                              static_cast<uint32_t>(stream.size()), 0),
                   content.size()};
  };
  const auto past_the_end = [&](const std::string& label, const Bytes& content) {
    // The data starts 100,000 bytes into the file's: the archive ends first.
    const uint32_t size = static_cast<uint32_t>(content.size());
    const Bytes archive = archive_of(pak::kMethodStore, content, size, size, 100000);
    return Damaged{label, pak::kMethodStore, &content, archive,
                   archive.size() - (pak::kHeaderSize + 100000)};
  };
  const Damaged damaged[] = {
      cut_stream("small zlib, stream cut", small, 1),
      wrong_checksum("small zlib, wrong checksum", small),
      past_the_end("small stored, cut short by the archive's end", small),
      cut_stream("big zlib, stream cut", big, 40),
      wrong_checksum("big zlib, wrong checksum", big),
      past_the_end("big stored, cut short by the archive's end", big),
  };

  struct There {
    const char* label;
    std::function<void(const TempDir& dir, const Bytes& content)> setup;
    bool linux_only = false;
  };
  const There theres[] = {
      {"nothing", [](const TempDir&, const Bytes&) {}},
      {"the whole file, from a sound copy",
       [](const TempDir& dir, const Bytes& content) { WriteBytes(dir / "t/f", content); }},
      {"a longer file, the entry's bytes and more",
       [](const TempDir& dir, const Bytes& content) {
         WriteBytes(dir / "t/f", Join({content, AsBytes("and more")}));
       }},
      {"a shorter file, the entry's first bytes",
       [](const TempDir& dir, const Bytes& content) {
         WriteBytes(dir / "t/f", FirstBytes(content, 1000));
       }},
      {"other bytes",
       [](const TempDir& dir, const Bytes& content) {
         WriteBytes(dir / "t/f", Bytes(content.size(), 'x'));
       }},
      {"a read-only file",
       [](const TempDir& dir, const Bytes& content) {
         WriteBytes(dir / "t/f", content);
         ASSERT_EQ(::chmod((dir / "t/f").c_str(), 0444), 0);
       }},
      {"a link to a file outside",
       [](const TempDir& dir, const Bytes&) {
         WriteText(dir / "outside", "outside, must stay");
         MakeSymlink(dir / "outside", dir / "t/f");
       },
       true},
  };

  for (const Damaged& d : damaged) {
    for (const There& there : theres) {
      SCOPED_TRACE(d.label + ", at its place: " + there.label);
      if (there.linux_only && TestingWindowsBuild()) continue;
      TempDir dir;
      WriteBytes(dir / "t.pak", d.archive);
      MakeFolder(dir / "t");
      there.setup(dir, *d.content);
      const bool something = Exists(dir / "t/f") || there.linux_only;
      Tree expected = SnapshotTree(dir.path());
      expected["t/ok"] = "fine";
      // Times set well in the past, so that a file written anew shows.
      struct stat before;
      if (something) {
        const struct timespec times[2] = {{1000000000, 5}, {1000000000, 5}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "t/f").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
      }
      ASSERT_EQ(::lstat((dir / "t/f").c_str(), &before), something ? 0 : -1);

      const std::string line = something ? " bytes. old file kept\r\n" : " bytes written\r\n";
      EXPECT_RUN(RunQuorvane(dir.path(), {"t.pak"}), 2,
                 kBanner + "Archive: t.pak (" + console::MethodName(d.method) + ")\r\n" +
                     "[1/2] f...damaged data. " + std::to_string(d.recovered) + " of " +
                     std::to_string(d.content->size()) + line + "[2/2] ok...done\r\n");
      if (!something) {
        expected["t/f"] =
            d.method == pak::kMethodStore
                ? AsText(Bytes(d.archive.end() - static_cast<std::ptrdiff_t>(d.recovered),
                               d.archive.end()))
                : AsText(FirstBytes(*d.content, d.recovered));
      }
      ExpectSameTree(SnapshotTree(dir.path()), expected);
      if (!something) continue;
      struct stat after;
      ASSERT_EQ(::lstat((dir / "t/f").c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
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

// Files are made on several threads at once: the child is held once two
// of its threads have each just made an entry's file (before either is
// registered for interrupts), and interrupted then. Those two files, and
// any other not yet whole, are removed; every file left is whole.
TEST(ReplaceTest, AnInterruptWhileFilesAreMadeOnSeveralThreadsLeavesOnlyWholeFiles) {
  SKIP_UNDER_WINE("POSIX signals, and the program is held with ptrace");
  if (std::thread::hardware_concurrency() < 2) {
    GTEST_SKIP() << "one processor: files are made on one thread";
  }
  tools::ArchiveBuilder builder(pak::kMethodStore);
  std::map<std::string, std::string> entries;
  for (int i = 0; i < 800; ++i) {
    const std::string name = "d" + std::to_string(i % 8) + "/f" + std::to_string(i);
    const std::string content(static_cast<size_t>(100 + i % 300), static_cast<char>('a' + i % 26));
    builder.AddFile(name, AsBytes(content));
    entries["t/" + name] = content;
  }
  const Bytes archive = builder.Finish();
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(::strsignal(signal_number));
    TempDir dir;
    WriteBytes(dir / "t.pak", archive);
    std::vector<std::string> held_files;
    RunOptions options;
    options.threads_to_hold = 2;
    options.on_first_created_file = [&](HeldChild& held) {
      held_files = held.created_paths;
      ::kill(held.pid, signal_number);
    };
    const RunResult run = RunQuorvane(dir.path(), {"t.pak"}, options);
    EXPECT_EQ(run.signal, signal_number);
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(held_files.size(), 2u);
    for (const std::string& held : held_files) {
      EXPECT_EQ(entries.count(held), 1u) << held;
      EXPECT_FALSE(Exists(dir / held)) << held;
    }
    for (const auto& [path, what] : SnapshotTree(dir.path())) {
      if (path == "t.pak" || what == kFolder) continue;
      EXPECT_FALSE(IsTemporaryFile(path)) << path;
      const auto entry = entries.find(path);
      ASSERT_NE(entry, entries.end()) << path;
      EXPECT_EQ(what, entry->second) << path;
    }
  }
}

}  // namespace
}  // namespace e2e
