// The packer's work spread over threads: whatever the number of workers
// and the memory budget, the archive and the transcript are the same, and
// every stream, from a file compressed whole or in parts, inflates back to
// the file.
#include "packer/pack_run.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pak/byte_source.h"
#include "pak/directory_reader.h"
#include "pak/header.h"
#include "pak/pak_types.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"

namespace packer {
namespace {

using pak::Bytes;
using testing_support::Noise;
using testing_support::ReadBytes;
using testing_support::RecordingSink;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Rows of text with runs of noise between them: some of it compresses.
Bytes Content(size_t size, uint32_t seed) { return testing_support::RowsAndNoise(size, seed, 40); }

// Name, then content, of every file entry, each stream inflated by zlib
// and required to end exactly where the entry's data ends.
std::map<std::string, Bytes> Inflated(const Bytes& archive) {
  pak::MemoryByteSource source(archive);
  pak::TPAKHeader header;
  EXPECT_TRUE(pak::CheckHeader(source, header));
  EXPECT_EQ(header.Method, pak::kMethodZlib);
  const pak::DirectoryResult directory = pak::ReadDirectory(source, header);
  EXPECT_EQ(directory.status, pak::DirectoryStatus::kLoaded);
  std::map<std::string, Bytes> files;
  for (const pak::TPAKItem& item : directory.items) {
    if (pak::IsFolderEntry(item)) continue;
    Bytes content(item.Size);
    uLongf produced = item.Size;
    uLong consumed = item.PackedSize;
    const int status =
        uncompress2(content.data(), &produced, archive.data() + item.Offset, &consumed);
    EXPECT_EQ(status, Z_OK) << item.Name;
    EXPECT_EQ(produced, item.Size) << item.Name;
    EXPECT_EQ(consumed, item.PackedSize) << item.Name;
    files[item.Name] = content;
  }
  return files;
}

constexpr size_t kWhole = 64 * 1024;
constexpr size_t kPart = 24 * 1024;  // less than the history a part is primed with

// Threads and budgets that must change neither the archive nor the
// transcript.
struct ThreadCase {
  const char* name;
  unsigned workers;
  uint64_t budget;
};
const ThreadCase kThreadCases[] = {
    {"no workers: all on the main thread", 0, 1 << 30},
    {"one worker", 1, 1 << 30},
    {"many workers", 8, 1 << 30},
    {"a budget for one file at a time", 3, 1},
    {"a budget for a few small files", 3, 3 * kWhole},
};

struct Packed {
  int exit_code;
  std::string transcript;
};

Packed Pack(const std::vector<std::string>& arguments, const ThreadCase& c) {
  core::CompressionLimits limits;
  limits.worker_threads = c.workers;
  limits.whole_file_bytes = kWhole;
  limits.part_bytes = kPart;
  limits.held_bytes = c.budget;
  RecordingSink sink;
  console::Console console(sink);
  const int exit_code = RunPacker(arguments, console, limits);
  console.Flush();
  return {exit_code, sink.Text()};
}

TEST(PackRunTest, ThreadsAndBudgetChangeNeitherTheArchiveNorTheTranscript) {
  TempDir dir;
  // Files either side of the whole-file limit, among others.
  const std::map<std::string, Bytes> files = {
      {"a/one", Content(1, 1)},
      {"a/just under", Content(kWhole - 1, 2)},
      {"a/at the limit", Content(kWhole, 3)},
      {"b/just over", Content(kWhole + 1, 4)},
      {"b/in parts", Content(5 * kWhole + 7, 5)},
      {"b/parts and one byte", Content(4 * kPart + 1, 8)},
      {"c", Content(3000, 6)},
      {"d/small", Content(100, 7)},
      {"e/noise whole", Noise(kWhole, 9)},
      {"e/noise in parts", Noise(3 * kWhole + 5, 10)},
  };
  for (const auto& [name, content] : files) {
    std::filesystem::create_directories(std::filesystem::path(dir / "src/" + name).parent_path());
    WriteBytes(dir / "src/" + name, content);
  }
  WriteBytes(dir / "src/a/empty", {});

  // Level 0 makes stored blocks, which the parts' joins must survive too.
  for (const char* level : {"--level=0", "--level=6", "--level=9"}) {
    std::string first_transcript;
    Bytes first_archive;
    for (const ThreadCase& c : kThreadCases) {
      SCOPED_TRACE(std::string(level) + ", " + c.name);
      const Packed run = Pack({level, dir / "out.pak", dir / "src"}, c);
      EXPECT_EQ(run.exit_code, kPackIncomplete);
      const Bytes archive = ReadBytes(dir / "out.pak");
      EXPECT_EQ(Inflated(archive), files);
      if (first_archive.empty()) {
        first_transcript = run.transcript;
        first_archive = archive;
        EXPECT_NE(run.transcript.find("a/empty...empty file. skip\r\n"), std::string::npos);
      } else {
        EXPECT_EQ(run.transcript, first_transcript);
        EXPECT_EQ(archive, first_archive);
      }
    }
  }
}

// Packing over an old archive compares files with their old entries on the
// same threads: whatever their number and budget, the same entries are
// taken unchanged, and the archive and transcript are the same.
TEST(PackRunTest, ThreadsAndBudgetChangeNothingWhenReusingAnOldArchive) {
  TempDir dir;
  std::map<std::string, Bytes> files = {
      {"a/same", Content(5000, 1)},
      {"a/changed in place", Content(kWhole - 1, 2)},
      {"b/same in parts", Content(4 * kWhole + 3, 3)},
      {"b/changed in parts", Content(3 * kWhole + 5, 4)},
      {"c/grown", Content(700, 5)},
  };
  for (const auto& [name, content] : files) {
    std::filesystem::create_directories(std::filesystem::path(dir / "src/" + name).parent_path());
    WriteBytes(dir / "src/" + name, content);
  }
  {
    RecordingSink sink;
    console::Console console(sink);
    ASSERT_EQ(RunPacker({dir / "old.pak", dir / "src"}, console), kPackSuccess);
  }
  files["a/changed in place"][100] ^= 1;
  files["b/changed in parts"][3 * kWhole] ^= 1;
  files["c/grown"].push_back('!');
  for (const auto& [name, content] : files) WriteBytes(dir / "src/" + name, content);

  std::string first_transcript;
  Bytes first_archive;
  for (const ThreadCase& c : kThreadCases) {
    SCOPED_TRACE(c.name);
    const Packed run = Pack({"--base", dir / "old.pak", dir / "new.pak", dir / "src"}, c);
    EXPECT_EQ(run.exit_code, kPackSuccess);
    const Bytes archive = ReadBytes(dir / "new.pak");
    EXPECT_EQ(Inflated(archive), files);
    if (first_archive.empty()) {
      first_transcript = run.transcript;
      first_archive = archive;
      const std::string& text = run.transcript;
      EXPECT_NE(text.find("a/same...unchanged\r\n"), std::string::npos) << text;
      EXPECT_NE(text.find("b/same in parts...unchanged\r\n"), std::string::npos);
      EXPECT_NE(text.find("a/changed in place...done\r\n"), std::string::npos);
      EXPECT_NE(text.find("b/changed in parts...done\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(run.transcript, first_transcript);
      EXPECT_EQ(archive, first_archive);
    }
  }
}

}  // namespace
}  // namespace packer
