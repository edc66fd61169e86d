// One archive read from several threads at once: every thread gets every
// entry's bytes, whole and streamed, as one thread alone gets them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "quorvane/archive.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace quorvane {
namespace {

using pak::Bytes;

// What each thread does: every entry, whole or streamed, in its own order.
void ReadAll(const Archive& archive, const std::vector<Bytes>& expected, size_t start,
             std::vector<std::string>& failures) {
  const size_t count = archive.entries().size();
  for (size_t step = 0; step < count; ++step) {
    const Entry& entry = archive.entries()[(start + step) % count];
    Bytes got;
    if ((start + step) % 2 == 0) {
      got = archive.Read(entry);
    } else {
      EntryStream stream = archive.OpenEntry(entry);
      Bytes piece(1000 + start);
      while (const size_t n = stream.Read(piece.data(), piece.size())) {
        got.insert(got.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
      }
    }
    if (got != expected[entry.index]) failures.push_back(entry.name);
  }
}

TEST(ArchiveThreadsTest, ThreadsReadingOneArchiveEachGetEveryEntry) {
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    tools::ArchiveBuilder builder(method);
    std::vector<Bytes> contents;
    // Small entries, inflated whole, and one big enough to be inflated in
    // pieces.
    for (size_t i = 0; i < 40; ++i) {
      contents.push_back(testing_support::LettersAndNoise(100 + i * 997, uint32_t(i), 64, 3));
    }
    contents.push_back(testing_support::LettersAndNoise(5 << 20, 7, 64, 3));
    for (size_t i = 0; i < contents.size(); ++i) {
      builder.AddFile("entry" + std::to_string(i), contents[i]);
    }
    testing_support::TempDir dir;
    testing_support::WriteBytes(dir / "a.pak", builder.Finish());
    const Archive archive = Archive::Open(dir / "a.pak");

    constexpr size_t kThreads = 4;
    std::vector<std::vector<std::string>> failures(kThreads);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] { ReadAll(archive, contents, t * 11, failures[t]); });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < kThreads; ++t) {
      EXPECT_TRUE(failures[t].empty()) << "thread " << t << " first wrong: " << failures[t][0];
    }
  }
}

}  // namespace
}  // namespace quorvane
