// Files made ahead of their turn on several threads must give what making
// them one entry after the other gives: the same outcome for every entry
// and the same tree, file for file, where the order of entries matters (a
// folder and what is in it, one place named twice with other bytes, a
// file where a folder must go, backup names, names a file system may fold
// together, a link to a folder), over many generated archives.
#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "extract/archive_extractor.h"
#include "pak/byte_source.h"
#include "tests/host_system.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace extract {
namespace {

using pak::Bytes;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Names drawn from a few, so that places meet: the same name twice, a
// file and a folder of one name, names in other case, backup names.
std::string SomeName(std::mt19937& random) {
  static const std::vector<std::string> parts = {"a", "b", "A", "c~", "d", "\xC3\xA9", "link"};
  std::string name;
  const int depth = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < depth; ++i) {
    if (i != 0) name += '/';
    name += parts[random() % parts.size()];
  }
  return name;
}

struct Generated {
  Bytes archive;
  pak::TPAKDirectory items;
  uint8_t method = pak::kMethodStore;
};

Generated MakeArchive(uint32_t seed) {
  std::mt19937 random(seed);
  Generated g;
  g.method = random() % 2 == 0 ? pak::kMethodStore : pak::kMethodZlib;
  tools::ArchiveBuilder builder(g.method);
  const auto add = [&](const std::string& name, const Bytes& content, bool damaged) {
    const Bytes data = g.method == pak::kMethodZlib ? tools::CompressZlib(content, 6) : content;
    const uint32_t at = builder.AppendData(data);
    const size_t packed = damaged ? data.size() / 2 : data.size();
    const pak::TPAKItem item = pak::MakeItem(name, at, static_cast<uint32_t>(content.size()),
                                             static_cast<uint32_t>(packed));
    builder.AddItem(item);
    g.items.push_back(item);
  };
  const int entries = 20 + static_cast<int>(random() % 200);
  for (int i = 0; i < entries; ++i) {
    const int kind = static_cast<int>(random() % 10);
    if (kind == 0) {
      add(SomeName(random) + "/", {}, false);  // a folder
    } else if (kind <= 3) {
      // Many small files in one folder, to keep the threads busy.
      add("many/f" + std::to_string(i), testing_support::LettersAndNoise(50 + i, seed + i, 30, 3),
          false);
    } else {
      const size_t size = 1 + random() % (kind == 9 ? 40000 : 3000);
      add(SomeName(random), testing_support::LettersAndNoise(size, seed * 7 + i, 300, 3),
          random() % 8 == 0);
    }
  }
  g.archive = builder.Finish();
  return g;
}

// What was in the output folder before the run: some files at entries'
// places (with the entry's bytes or others), and a link to a folder
// outside it.
void LayOut(const std::string& root, uint32_t seed, const Generated& g) {
  std::mt19937 random(seed ^ 0x5bd1e995u);
  if (seed == 0) return;  // an empty output folder
  std::filesystem::create_directories(root + "out");
  std::filesystem::create_directories(root + "elsewhere");
  std::error_code no_link;
  std::filesystem::create_directory_symlink("../elsewhere", root + "out/link", no_link);
  for (const pak::TPAKItem& item : g.items) {
    if (random() % 6 != 0 || pak::IsFolderEntry(item)) continue;
    const std::filesystem::path path = root + "out/" + item.Name;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (std::filesystem::exists(path, ignored)) continue;
    try {
      WriteBytes(path.string(), random() % 2 == 0 ? Bytes{'o', 'l', 'd'} : Bytes(item.Size, 'x'));
    } catch (const std::exception&) {
      // A file is where its folder would be: nothing is laid there.
    }
  }
}

std::map<std::string, Bytes> Tree(const std::string& root) {
  std::map<std::string, Bytes> tree;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().string().substr(root.size());
    if (it->is_symlink()) {
      tree[name] = Bytes{'@'};
      it.disable_recursion_pending();
    } else {
      tree[name] = it->is_directory() ? Bytes{'/'} : ReadBytes(it->path().string());
    }
  }
  return tree;
}

struct Extraction {
  std::vector<std::string> outcomes;
  std::map<std::string, Bytes> tree;
};

// Reads as the archive does, except that every `period`th read on another
// thread than the one that made it throws std::bad_alloc, the way running
// out of memory would.
class ShortOfMemoryOffTheMainThread : public pak::ByteSource {
 public:
  ShortOfMemoryOffTheMainThread(const Bytes& bytes, unsigned period)
      : archive_(bytes), period_(period) {}
  uint64_t Size() const override { return archive_.Size(); }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    if (period_ != 0 && std::this_thread::get_id() != main_ && ++reads_ % period_ == 0) {
      throw std::bad_alloc();
    }
    return archive_.ReadAt(position, out, count);
  }

 private:
  pak::MemoryByteSource archive_;
  const unsigned period_;
  const std::thread::id main_ = std::this_thread::get_id();
  std::atomic<unsigned> reads_{0};
};

Extraction Extract(uint32_t seed, const Generated& g, bool make_ahead, unsigned workers,
                   const ExtractSettings& base, unsigned fail_every = 0) {
  TempDir dir;
  const std::string root = dir / "";
  LayOut(root, seed, g);
  Extraction run;
  {
    ShortOfMemoryOffTheMainThread archive(g.archive, fail_every);
    ExtractSettings settings = base;
    settings.make_ahead = make_ahead;
    ArchiveExtractor extractor(archive, g.method, g.items, root + "out/", workers, {}, settings);
    for (size_t i = 0; i < g.items.size(); ++i) {
      const EntryOutcome outcome = extractor.ExtractEntry(i);
      run.outcomes.push_back(g.items[i].Name + " " + std::to_string(static_cast<int>(outcome.end)) +
                             " " + std::to_string(outcome.bytes) + " " + outcome.message);
    }
  }
  run.tree = Tree(root);
  return run;
}

TEST(MakeAheadTest, GivesWhatMakingOneEntryAfterTheOtherGives) {
  if (testing_support::RunningOnWindows())
    GTEST_SKIP() << "its names (one name in two cases, UTF-8 read back through narrow paths) are "
                    "POSIX's; the Windows programs make files ahead in the wine end-to-end runs";
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Generated g = MakeArchive(seed);
    ExtractSettings settings;
    settings.keep_existing = seed % 5 == 0;
    settings.back_up_old = seed % 3 == 0;
    const Extraction one_by_one = Extract(seed, g, false, 0, settings);
    for (const unsigned workers : {2u, 3u}) {
      const Extraction ahead = Extract(seed, g, true, workers, settings);
      EXPECT_EQ(ahead.outcomes, one_by_one.outcomes) << workers << " threads";
      EXPECT_EQ(ahead.tree, one_by_one.tree) << workers << " threads";
    }
  }
}

// A thread that runs out of memory leaves its entry, its file removed, to
// be made at its turn.
TEST(MakeAheadTest, AnEntryAThreadRunsOutOfMemoryForIsMadeAtItsTurn) {
  if (testing_support::RunningOnWindows())
    GTEST_SKIP() << "its names (one name in two cases, UTF-8 read back through narrow paths) are "
                    "POSIX's; the Windows programs make files ahead in the wine end-to-end runs";
  for (uint32_t seed = 101; seed <= 110; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Generated g = MakeArchive(seed);
    const Extraction one_by_one = Extract(seed, g, false, 0, {});
    const Extraction ahead = Extract(seed, g, true, 2, {}, 3);
    EXPECT_EQ(ahead.outcomes, one_by_one.outcomes);
    EXPECT_EQ(ahead.tree, one_by_one.tree);
  }
}

// The order rules, each alone: the later entry of one place stands, a
// file where a folder must go is there first, a folder before its files.
TEST(MakeAheadTest, TheOrderRulesHoldWithThreads) {
  if (testing_support::RunningOnWindows())
    GTEST_SKIP() << "its names (one name in two cases, UTF-8 read back through narrow paths) are "
                    "POSIX's; the Windows programs make files ahead in the wine end-to-end runs";
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    Generated g;
    g.method = method;
    tools::ArchiveBuilder builder(method);
    const auto add = [&](const std::string& name, const std::string& text) {
      const Bytes content(text.begin(), text.end());
      const Bytes data = method == pak::kMethodZlib ? tools::CompressZlib(content, 6) : content;
      const pak::TPAKItem item =
          pak::MakeItem(name, builder.AppendData(data), static_cast<uint32_t>(content.size()),
                        static_cast<uint32_t>(data.size()));
      builder.AddItem(item);
      g.items.push_back(item);
    };
    for (int round = 0; round < 50; ++round) {
      const std::string r = "r" + std::to_string(round) + "/";
      add(r + "same", "the first bytes");
      add(r + "file", "a file where a folder must go");
      add(r + "sub/", "");
      for (int i = 0; i < 20; ++i)
        add(r + "sub/" + std::to_string(i), "small " + std::to_string(i));
      add(r + "file/inside", "cannot be made");
      add(r + "SAME", "the last bytes, in other case");
      add(r + "same", "the last bytes");
    }
    g.archive = builder.Finish();
    const Extraction one_by_one = Extract(0, g, false, 0, {});
    for (int repeat = 0; repeat < 5; ++repeat) {
      const Extraction ahead = Extract(0, g, true, 2, {});
      ASSERT_EQ(ahead.outcomes, one_by_one.outcomes);
      ASSERT_EQ(ahead.tree, one_by_one.tree);
    }
    EXPECT_EQ(one_by_one.tree.at("out/r7/same"),
              Bytes({'t', 'h', 'e', ' ', 'l', 'a', 's', 't', ' ', 'b', 'y', 't', 'e', 's'}));
    EXPECT_EQ(one_by_one.tree.count("out/r7/file/inside"), 0u);
  }
}

}  // namespace
}  // namespace extract
