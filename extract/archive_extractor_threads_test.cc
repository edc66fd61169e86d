// Extracting a whole archive with compressed entries inflated ahead on
// worker threads must give exactly what extracting it with none gives (every
// entry read and inflated by the writer as it comes): the same outcomes and
// the same files, for sound and damaged entries alike, and whatever the
// number of workers and the memory limits. Only compressed archives have
// workers: a stored archive's entries are copied by the writer whatever the
// number asked for (ExtractEntryTest holds that copy).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <thread>

#include "extract/archive_extractor.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace extract {
namespace {

using pak::Bytes;
using testing_support::ReadBytes;
using testing_support::TempDir;

Bytes Content(size_t size, uint32_t seed) {
  return testing_support::LettersAndNoise(size, seed, 300, 3);
}

uint32_t U32(size_t value) { return static_cast<uint32_t>(value); }

// Every kind of entry, sound and damaged, at sizes on both sides of the
// limits used below.
pak::Bytes MixedArchive(pak::TPAKDirectory& items) {
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  const auto add = [&](const std::string& name, uint32_t offset, size_t size, size_t packed) {
    const pak::TPAKItem item = pak::MakeItem(name, offset, U32(size), U32(packed));
    builder.AddItem(item);
    items.push_back(item);
  };
  const auto data_of = [&](const Bytes& content) { return tools::CompressZlib(content, 6); };
  const auto add_stream = [&](const std::string& name, const Bytes& content) {
    const Bytes stream = data_of(content);
    add(name, builder.AppendData(stream), content.size(), stream.size());
  };
  add("f/", 0, 0, 0);
  for (size_t i = 0; i < 40; ++i) {
    add_stream("f/small" + std::to_string(i), Content(1 + i * 97 % 3000, U32(i + 1)));
  }
  add_stream("big", Content(20000, 7));
  add_stream("exactly-the-limit", Content(4000, 8));

  const Bytes content = Content(6000, 9);
  const Bytes stream = data_of(content);
  const uint32_t at = builder.AppendData(stream);
  add("cut", at, content.size(), stream.size() - 9);
  add("big-cut", builder.AppendData(data_of(Content(30000, 10))), 30000, 7000);
  // Cut so early that what comes out before the cut is less than a piece:
  // a streamed entry given up on before anything went to the writer.
  add("cut-early", builder.AppendData(data_of(Content(30000, 11))), 30000, 150);
  Bytes flipped = stream;
  flipped[stream.size() / 2] ^= 0x10;
  add("flipped", builder.AppendData(flipped), content.size(), flipped.size());
  add("not-zlib", builder.AppendData(content), content.size(), content.size());
  add("size-too-large", at, content.size() + 5, stream.size());
  add("size-too-small", at, content.size() - 5, stream.size());
  add("big-size-too-small", at, 1000, stream.size());
  add("packed-past-the-end", at, content.size(), 0xFFFFFF00u);
  add("offset-past-the-end", 0xFFFFFF00u, 100, 100);
  add("../climbs-out", at, content.size(), stream.size());
  add("same-data-again", at, content.size(), stream.size());
  add("f/small3", at, content.size(), stream.size());  // again: the later one wins
  add("blocker", at, content.size(), stream.size());
  add("blocker/inside", at, content.size(), stream.size());  // a file where a folder must be
  for (size_t i = 0; i < 30; ++i) {
    add_stream("g/h/tiny" + std::to_string(i), Content(1 + i, U32(100 + i)));
  }
  return builder.Finish();
}

struct Result {
  std::vector<std::pair<EntryEnd, uint64_t>> outcomes;
  std::map<std::string, Bytes> files;
};

std::map<std::string, Bytes> Tree(const std::string& root) {
  std::map<std::string, Bytes> tree;
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().string().substr(root.size());
    tree[name] = entry.is_directory() ? Bytes{'/'} : ReadBytes(entry.path().string());
  }
  return tree;
}

// Extracts the first `count` entries of the archive into a fresh folder and
// stops; the files are listed once the extractor is gone.
Result Extract(pak::ByteSource& archive, const pak::TPAKDirectory& items, size_t count,
               unsigned workers, const DecodeLimits& limits = {}) {
  TempDir dir;
  Result result;
  {
    ArchiveExtractor extractor(archive, pak::kMethodZlib, items, dir / "out/", workers, limits);
    for (size_t i = 0; i < count; ++i) {
      const EntryOutcome outcome = extractor.ExtractEntry(i);
      result.outcomes.emplace_back(outcome.end, outcome.bytes);
    }
  }
  result.files = Tree(dir / "out/");
  return result;
}

// Reads as the archive does, except that reads on other threads than the
// one that made it (the workers') throw std::bad_alloc, every `period`th
// one, the way running out of memory would.
class FailingOnWorkers : public pak::ByteSource {
 public:
  FailingOnWorkers(const Bytes& bytes, unsigned period) : archive_(bytes), period_(period) {}
  uint64_t Size() const override { return archive_.Size(); }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    if (std::this_thread::get_id() != maker_ && ++worker_reads_ % period_ == 0) {
      throw std::bad_alloc();
    }
    return archive_.ReadAt(position, out, count);
  }

 private:
  pak::MemoryByteSource archive_;
  const unsigned period_;
  const std::thread::id maker_ = std::this_thread::get_id();
  std::atomic<unsigned> worker_reads_{0};
};

TEST(ArchiveExtractorTest, GivesWhatExtractingEntryByEntryGives) {
  pak::TPAKDirectory items;
  const Bytes bytes = MixedArchive(items);
  pak::MemoryByteSource one_by_one(bytes);
  const Result expected = Extract(one_by_one, items, items.size(), 0);
  ASSERT_GT(expected.files.size(), 70u);

  struct Setting {
    const char* what;
    unsigned workers;
    DecodeLimits limits;
  };
  // whole entry, run, entries in a run, piece, budget, head queue, spare
  const Setting settings[] = {
      {"defaults, one worker", 1, {}},
      {"defaults, three workers", 3, {}},
      {"small limits, one worker", 1, {4000, 9000, 3, 1000, 12000, 2000, 3000}},
      {"small limits, two workers", 2, {4000, 9000, 3, 1000, 12000, 2000, 0}},
      {"budget below one entry", 2, {4000, 9000, 5, 700, 1000, 700, 5000}},
      {"everything streamed", 3, {0, 0, 1, 512, 2048, 512, 1024}},
  };
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.what);
    pak::MemoryByteSource archive(bytes);
    const Result got = Extract(archive, items, items.size(), setting.workers, setting.limits);
    EXPECT_EQ(got.outcomes, expected.outcomes);
    EXPECT_EQ(got.files, expected.files);
  }
}

// A worker that runs out of memory, in a run or part way through a streamed
// entry, leaves what it has not done to the writer: the outcomes and files
// are the same, and the run ends.
TEST(ArchiveExtractorTest, GivesTheSameWhenWorkersRunOutOfMemory) {
  pak::TPAKDirectory items;
  const Bytes bytes = MixedArchive(items);
  pak::MemoryByteSource one_by_one(bytes);
  const Result expected = Extract(one_by_one, items, items.size(), 0);
  const DecodeLimits small = {4000, 9000, 3, 1000, 12000, 2000, 3000};
  for (unsigned period : {1u, 2u, 5u}) {
    for (unsigned workers : {1u, 3u}) {
      SCOPED_TRACE("every " + std::to_string(period) + " reads fail on " + std::to_string(workers) +
                   " workers");
      FailingOnWorkers archive(bytes, period);
      const Result got = Extract(archive, items, items.size(), workers, small);
      EXPECT_EQ(got.outcomes, expected.outcomes);
      EXPECT_EQ(got.files, expected.files);
    }
  }
}

// The writer may stop anywhere: workers still holding entries ahead are
// stopped, no temporary file is left, and nothing is written beyond the
// entries extracted.
TEST(ArchiveExtractorTest, StopsCleanlyPartWay) {
  pak::TPAKDirectory items;
  const Bytes bytes = MixedArchive(items);
  for (size_t stop : {size_t{0}, size_t{1}, size_t{30}, items.size() - 1}) {
    SCOPED_TRACE(stop);
    pak::MemoryByteSource one_by_one(bytes);
    const Result expected = Extract(one_by_one, items, stop, 0);
    pak::MemoryByteSource archive(bytes);
    const Result got = Extract(archive, items, stop, 2, {4000, 9000, 3, 1000, 12000, 2000, 3000});
    EXPECT_EQ(got.outcomes, expected.outcomes);
    EXPECT_EQ(got.files, expected.files);
  }
}

}  // namespace
}  // namespace extract
