#include "extract/archive_extractor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>

#include "tests/host_system.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace extract {
namespace {

using pak::Bytes;
using testing_support::Exists;
using testing_support::ReadBytes;
using testing_support::TempDir;

Bytes Content(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 256);
  return bytes;
}

// Extracts `item`, the one entry of `archive`'s directory, to `prefix`
// followed by its name, the way the program extracts every entry.
EntryOutcome ExtractOne(pak::ByteSource& archive, uint8_t method, const pak::TPAKItem& item,
                        const std::string& prefix) {
  const pak::TPAKDirectory items{item};
  ArchiveExtractor extractor(archive, method, items, prefix, 0);
  return extractor.ExtractEntry(0);
}

struct ExtractCase {
  const char* what;
  uint8_t method;
  // Builds the archive and returns the entry to extract.
  std::function<pak::TPAKItem(tools::ArchiveBuilder&)> entry;
  EntryEnd kind;
  Bytes file;  // expected content of the output file
};

TEST(ExtractEntryTest, WritesWhatTheDataHoldsAndSaysWhetherItWasAll) {
  const Bytes content = Content(5000);
  const Bytes stream = tools::CompressZlib(content, 6);
  Bytes tail_and_empty_directory(content.begin() + 4900, content.end());
  tail_and_empty_directory.resize(104, 0);
  const auto stored = [&](uint32_t size, uint32_t packed) {
    return [&content, size, packed](tools::ArchiveBuilder& b) {
      return pak::MakeItem("f.bin", b.AppendData(content), size, packed);
    };
  };
  const ExtractCase cases[] = {
      {"stored, sizes equal", pak::kMethodStore, stored(5000, 5000), EntryEnd::kDone, content},
      {"stored, Size below PackedSize", pak::kMethodStore, stored(100, 5000), EntryEnd::kDone,
       Bytes(content.begin(), content.begin() + 100)},
      {"stored, Size above PackedSize", pak::kMethodStore, stored(5000, 100), EntryEnd::kDamaged,
       Bytes(content.begin(), content.begin() + 100)},
      {"stored, PackedSize with the top bit set", pak::kMethodStore, stored(100, 0x80000000u),
       EntryEnd::kDone, Bytes(content.begin(), content.begin() + 100)},
      {"stored, data runs past the end", pak::kMethodStore,
       [&](tools::ArchiveBuilder& b) {
         return pak::MakeItem("f.bin", b.AppendData(content) + 4900, 5000, 5000);
       },
       // the last 100 bytes of data, then the 4 bytes of an empty directory
       EntryEnd::kDamaged, tail_and_empty_directory},
      {"stored, offset past the end",
       pak::kMethodStore,
       [&](tools::ArchiveBuilder&) { return pak::MakeItem("f.bin", 0xFFFFFFF0u, 10, 10); },
       EntryEnd::kDamaged,
       {}},
      {"zlib, complete", pak::kMethodZlib,
       [&](tools::ArchiveBuilder& b) {
         return pak::MakeItem("f.bin", b.AppendData(stream), 5000,
                              static_cast<uint32_t>(stream.size()));
       },
       EntryEnd::kDone, content},
      {"zlib, PackedSize past the end of the file", pak::kMethodZlib,
       [&](tools::ArchiveBuilder& b) {
         return pak::MakeItem("f.bin", b.AppendData(stream), 5000, ~0u);
       },
       EntryEnd::kDone, content},
      {"zlib, Size larger than the content", pak::kMethodZlib,
       [&](tools::ArchiveBuilder& b) {
         return pak::MakeItem("f.bin", b.AppendData(stream), ~0u,
                              static_cast<uint32_t>(stream.size()));
       },
       EntryEnd::kDamaged, content},
      {"zlib, stream cut off", pak::kMethodZlib,
       [&](tools::ArchiveBuilder& b) {
         return pak::MakeItem("f.bin", b.AppendData(stream), 5000,
                              static_cast<uint32_t>(stream.size() - 4));
       },
       EntryEnd::kDamaged, content},
      {"zlib, not a zlib stream", pak::kMethodZlib, stored(5000, 5000), EntryEnd::kDamaged, {}},
  };
  for (const ExtractCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    tools::ArchiveBuilder builder(c.method);
    const pak::TPAKItem item = c.entry(builder);
    pak::MemoryByteSource archive(builder.Finish());
    const EntryOutcome outcome = ExtractOne(archive, c.method, item, dir / "out/");
    EXPECT_EQ(outcome.end, c.kind);
    EXPECT_EQ(outcome.bytes, c.file.size());
    EXPECT_EQ(ReadBytes(dir / "out/f.bin"), c.file);
  }
}

// Whatever stands at a damaged entry's place may be the whole file, from a
// sound copy of the archive: it stays as it was, byte for byte, with its
// time and permissions, and nothing is left beside it. Where nothing
// stood, the recovered bytes are written. The same whether the entry is
// read here, inflated ahead whole, or streamed by the workers.
TEST(ExtractEntryTest, ADamagedEntryLeavesWhatIsAtItsPlaceAsItWas) {
  namespace fs = std::filesystem;
  const Bytes content = Content(50000);
  const Bytes stream = tools::CompressZlib(content, 6);
  const uint32_t cut_stream = static_cast<uint32_t>(stream.size() / 2);
  const struct {
    const char* what;
    uint8_t method;
    uint32_t packed;  // of Size 50000: cut short
  } entries[] = {
      {"stored", pak::kMethodStore, 20000},
      {"zlib", pak::kMethodZlib, cut_stream},
  };
  const Bytes stored_head(content.begin(), content.begin() + 20000);
  Bytes longer = content;
  longer.push_back('+');
  const struct {
    const char* what;
    Bytes old;
  } olds[] = {
      {"the whole file", content},
      {"longer", longer},
      {"shorter", Bytes(content.begin(), content.begin() + 10)},
      {"the bytes a stored entry recovers", stored_head},
      {"other bytes", Bytes(50000, 'x')},
      {"empty", {}},
  };
  DecodeLimits streamed;
  streamed.whole_entry = 4096;
  streamed.piece = 4096;
  const struct {
    const char* what;
    unsigned workers;
    DecodeLimits limits;
  } ways[] = {{"read here", 0, {}}, {"inflated ahead", 2, {}}, {"streamed", 2, streamed}};
  const fs::file_time_type old_time = fs::file_time_type::clock::now() - std::chrono::hours(50);
  for (const auto& entry : entries) {
    tools::ArchiveBuilder builder(entry.method);
    const Bytes& data = entry.method == pak::kMethodZlib ? stream : content;
    const pak::TPAKDirectory items{
        pak::MakeItem("f.bin", builder.AppendData(data), 50000, entry.packed)};
    pak::MemoryByteSource archive(builder.Finish());
    for (const auto& way : ways) {
      for (const auto& old : olds) {
        SCOPED_TRACE(std::string(entry.what) + ", " + way.what + ", old file " + old.what);
        TempDir dir;
        fs::create_directories(dir / "out");
        const std::string path = dir / "out/f.bin";
        testing_support::WriteBytes(path, old.old);
        fs::last_write_time(path, old_time);
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
        // As the system keeps them (Windows rounds times, and has its own
        // permissions).
        const fs::file_time_type time = fs::last_write_time(path);
        const fs::perms permissions = fs::status(path).permissions();
        ArchiveExtractor extractor(archive, entry.method, items, dir / "out/", way.workers,
                                   way.limits);
        const EntryOutcome outcome = extractor.ExtractEntry(0);
        EXPECT_EQ(outcome.end, EntryEnd::kDamagedOldKept);
        EXPECT_EQ(ReadBytes(path), old.old);
        EXPECT_EQ(fs::last_write_time(path), time);
        EXPECT_EQ(fs::status(path).permissions(), permissions);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
        fs::permissions(path, fs::perms::owner_all);
      }
      SCOPED_TRACE(std::string(entry.what) + ", " + way.what + ", nothing there");
      TempDir dir;
      ArchiveExtractor extractor(archive, entry.method, items, dir / "out/", way.workers,
                                 way.limits);
      const EntryOutcome outcome = extractor.ExtractEntry(0);
      EXPECT_EQ(outcome.end, EntryEnd::kDamaged);
      EXPECT_EQ(ReadBytes(dir / "out/f.bin"),
                Bytes(content.begin(), content.begin() + outcome.bytes));
      EXPECT_GT(outcome.bytes, 0u);
    }
  }
}

TEST(ExtractEntryTest, FolderEntriesMakeFoldersOnly) {
  const struct {
    const char* name;
    uint32_t size, packed;
    const char* folder;  // made
    const char* absent;  // not made
  } cases[] = {
      {"a/b/", 0, 0, "out/a/b", nullptr},
      {"a/b", 0, 0, "out/a", "out/a/b"},
      {"c/empty.txt", 0, 10, "out/c", "out/c/empty.txt"},
      {"d/no-data.txt", 10, 0, "out/d", "out/d/no-data.txt"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    pak::MemoryByteSource archive(Bytes(64, 0));
    const EntryOutcome outcome = ExtractOne(
        archive, pak::kMethodStore, pak::MakeItem(c.name, 5, c.size, c.packed), dir / "out/");
    EXPECT_EQ(outcome.end, EntryEnd::kFolder) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(dir / c.folder)) << c.name;
    if (c.absent != nullptr) {
      EXPECT_FALSE(Exists(dir / c.absent)) << c.name;
    }
  }
}

TEST(ExtractEntryTest, NamesThatClimbOutMakeNothing) {
  const std::string unsafe[] = {
      "..",
      "../x",
      "a/../../x",
      "a/..",
      "../",
      std::string("a/..\0x", 6),
      std::string("..\0/x", 5),
      std::string("x\0/../y", 7),
  };
  for (const std::string& name : unsafe) {
    TempDir dir;
    pak::MemoryByteSource archive(Bytes(64, 'z'));
    const EntryOutcome outcome =
        ExtractOne(archive, pak::kMethodStore, pak::MakeItem(name, 5, 4, 4), dir / "out/");
    EXPECT_EQ(outcome.end, EntryEnd::kUnsafePath) << name;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << name;
  }
}

TEST(ExtractEntryTest, WriteFailuresCarryTheSystemsReason) {
  TempDir dir;
  testing_support::WriteBytes(dir / "blocked", {1});
  std::filesystem::create_directories(dir / "out/taken");
  pak::MemoryByteSource archive(Bytes(64, 'z'));
  const EntryOutcome not_a_folder =
      ExtractOne(archive, pak::kMethodStore, pak::MakeItem("x", 5, 4, 4), dir / "blocked/");
  EXPECT_EQ(not_a_folder.end, EntryEnd::kWriteError);
  EXPECT_FALSE(not_a_folder.message.empty());
  if (!testing_support::RunningOnWindows()) {
    EXPECT_EQ(not_a_folder.message, "Not a directory");
  }
  const EntryOutcome is_a_folder =
      ExtractOne(archive, pak::kMethodStore, pak::MakeItem("taken", 5, 4, 4), dir / "out/");
  EXPECT_EQ(is_a_folder.end, EntryEnd::kWriteError);
  EXPECT_FALSE(is_a_folder.message.empty());
  if (!testing_support::RunningOnWindows()) {
    EXPECT_EQ(is_a_folder.message, "Is a directory");
  }
}

}  // namespace
}  // namespace extract
