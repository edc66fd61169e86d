// Running out of memory, wherever it happens, ends a run one of two ways:
// in full, or with the out-of-memory report after what was reported so far;
// never a hang, a crash or a temporary file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace e2e {
namespace {

using pak::Bytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Lines of text, which compress well.
Bytes Text(size_t size, uint32_t seed) {
  std::string text;
  for (uint32_t line = seed; text.size() < size; ++line) {
    text += "Entry line " + std::to_string(line) + ": the caravan leaves Dolmrath at dawn.\n";
  }
  text.resize(size);
  return AsBytes(text);
}

// Every kind of entry the extractor treats differently: small ones taken in
// runs and big ones streamed, text and noise, sound and damaged, stored or
// compressed as `method` says.
Bytes MixedArchive(uint8_t method) {
  tools::ArchiveBuilder builder(method);
  const auto data_of = [&](const Bytes& content) {
    return method == pak::kMethodZlib ? tools::CompressZlib(content, 6) : content;
  };
  const auto add = [&](const std::string& name, const Bytes& data, size_t size, size_t packed) {
    builder.AddItem(pak::MakeItem(name, builder.AppendData(data), static_cast<uint32_t>(size),
                                  static_cast<uint32_t>(packed)));
  };
  for (uint32_t i = 0; i < 300; ++i) {
    if (i % 100 == 0) builder.AddFolder("small" + std::to_string(i / 100) + "/");
    const size_t size = 1 + (i * 7919u) % 20000;
    const Bytes content = i % 2 == 0 ? Text(size, i) : NoiseBytes(size, i);
    builder.AddFile("small" + std::to_string(i / 100) + "/f" + std::to_string(i), content);
  }
  builder.AddFile("big/noise", NoiseBytes(3 * kMiB / 2, 1));
  if (method == pak::kMethodZlib) {
    // Entries just small enough to be inflated whole, which compress well:
    // the workers hold the most memory for them for the least archive.
    for (uint32_t i = 0; i < 3; ++i) {
      builder.AddFile("big/whole" + std::to_string(i), Text(4 * kMiB - 1000, 10 + i));
    }
  }
  const Bytes big_text = Text(9 * kMiB / 2, 2);
  builder.AddFile("big/text", big_text);
  const Bytes big_stream = data_of(big_text);
  add("damaged/big-cut", big_stream, big_text.size(), big_stream.size() / 3);

  const Bytes content = Text(30000, 3);
  const Bytes stream = data_of(content);
  add("damaged/cut", stream, content.size(), stream.size() - 9);
  Bytes flipped = stream;
  flipped[stream.size() / 2] ^= 0x10;
  add("damaged/flipped", flipped, content.size(), flipped.size());
  add("damaged/past-the-end", stream, content.size(), 0xFFFFFF00u);
  add("damaged/not-zlib", content, content.size(), content.size());
  // A stream of stored deflate blocks, as a compressor gives for noise.
  const Bytes noise = NoiseBytes(40000, 4);
  const Bytes stored_blocks = method == pak::kMethodZlib ? StoredZlibStream(noise) : noise;
  add("stored-block", stored_blocks, noise.size(), stored_blocks.size());
  return builder.Finish();
}

// The lowest address-space limit, in steps of 1 MiB, under which the
// program starts and prints its usage; 0 if none up to `highest` does.
uint64_t LowestLimitThatStarts(uint64_t highest) {
  TempDir dir;
  for (uint64_t limit = kMiB; limit <= highest; limit += kMiB) {
    RunOptions options;
    options.address_space_limit = limit;
    options.time_limit = std::chrono::seconds(20);
    const RunResult run = RunQuorvane(dir.path(), {}, options);
    if (run.exit_code == 0 && run.out.rfind(kBanner, 0) == 0) return limit;
  }
  return 0;
}

// Under every address-space limit from the lowest the program starts with
// up to 64 MiB, extracting a compressed and a stored archive either gives
// the full transcript and tree, or stops with the out-of-memory report after
// a part of the full transcript, having written only finished files.
TEST(MemoryLimitTest, EveryRunEndsInFullOrWithTheReport) {
#ifdef QUORVANE_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
#endif
  SKIP_UNDER_WINE("the memory limit is set with setrlimit in the child");
  const auto started = std::chrono::steady_clock::now();
  TempDir archives;
  WriteBytes(archives / "1-zlib.pak", MixedArchive(pak::kMethodZlib));
  WriteBytes(archives / "2-store.pak", MixedArchive(pak::kMethodStore));
  const std::string mask = archives / "*.pak";

  TempDir unlimited;
  const RunResult full = RunQuorvane(unlimited.path(), {mask});
  ASSERT_EQ(full.exit_code, 2) << full.out;  // the damaged entries
  ASSERT_EQ(full.out.find("Exception"), std::string::npos) << full.out;
  const Tree full_tree = SnapshotTree(unlimited.path());
  ASSERT_EQ(full_tree.at("1-zlib/big/text"), AsText(Text(9 * kMiB / 2, 2)));
  ASSERT_EQ(full_tree.at("2-store/big/text"), AsText(Text(9 * kMiB / 2, 2)));

  const uint64_t highest = 64 * kMiB;
  const uint64_t lowest = LowestLimitThatStarts(highest);
  ASSERT_NE(lowest, 0u) << "the program does not start under 64 MiB";
  const std::string report = "Exception EOutOfMemory in module " + ModuleName() +
                             " at <address>.\r\nOut of memory.\r\n\r\n";
  int in_full = 0;
  std::string reported_at;  // the limits of the runs that ended with the report
  for (uint64_t limit = lowest; limit <= highest; limit += kMiB) {
    SCOPED_TRACE("address-space limit " + std::to_string(limit / kMiB) + " MiB");
    TempDir dir;
    RunOptions options;
    options.address_space_limit = limit;
    options.time_limit = std::chrono::seconds(20);
    RunResult run = RunQuorvane(dir.path(), {mask}, options);
    ASSERT_FALSE(run.timed_out) << "hung; it printed:\n" << run.out;
    ASSERT_EQ(run.signal, 0) << run.out;
    EXPECT_EQ(run.err, "");
    const Tree tree = SnapshotTree(dir.path());
    for (const auto& [path, what] : tree) EXPECT_FALSE(IsTemporaryFile(path)) << path;

    if (run.exit_code == full.exit_code && run.out == full.out) {
      ++in_full;
      EXPECT_EQ(tree, full_tree);
      continue;
    }
    reported_at += " " + std::to_string(limit / kMiB);
    EXPECT_EQ(run.exit_code, 1);
    run.out = WithoutAddress(run.out);
    const size_t at = run.out.size() - std::min(run.out.size(), report.size());
    EXPECT_EQ(run.out.substr(at), report);
    EXPECT_EQ(full.out.compare(0, at, run.out, 0, at), 0) << "not a part of the full transcript:\n"
                                                          << run.out;
    // What was written is finished: each file is the one a full run writes.
    for (const auto& [path, what] : tree) {
      const auto expected = full_tree.find(path);
      ASSERT_NE(expected, full_tree.end()) << path;
      EXPECT_EQ(what, expected->second) << path;
    }
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  std::cout << "limits of " << lowest / kMiB << " to " << highest / kMiB << " MiB: " << in_full
            << " runs in full, the out-of-memory report at" << reported_at << " MiB; "
            << seconds.count() << " s\n";
}

// A listing holds one entry at a time: an archive of a million entries, and
// one of 50 names of 1 MiB of control bytes (each six times as long in the
// JSON document), are listed in full under a 64 MiB address-space limit,
// byte for byte as without it, as a table and as JSON.
TEST(MemoryLimitTest, ListingsOfAnySizeFitUnderTheLimit) {
#ifdef QUORVANE_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
#endif
  SKIP_UNDER_WINE("the memory limit is set with setrlimit in the child");
  TempDir dir;
  {
    tools::ArchiveBuilder many(pak::kMethodStore);
    const uint32_t offset = many.AppendData(AsBytes("x"));
    for (uint32_t i = 0; i < 1000000; ++i) {
      many.AddItem(
          pak::MakeItem("d" + std::to_string(i % 100) + "/f" + std::to_string(i), offset, 1, 1));
    }
    WriteBytes(dir / "many.pak", many.Finish());
  }
  {
    tools::ArchiveBuilder controls(pak::kMethodStore);
    const uint32_t offset = controls.AppendData(AsBytes("x"));
    for (uint32_t i = 0; i < 50; ++i) {
      std::string name(kMiB, '\x01');
      name += std::to_string(i);
      controls.AddItem(pak::MakeItem(name, offset, 1, 1));
    }
    WriteBytes(dir / "controls.pak", controls.Finish());
  }
  for (const char* archive : {"many.pak", "controls.pak"}) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::string(archive) + (json ? " -l --json" : " -l"));
      std::vector<std::string> arguments = {"-l", archive};
      if (json) arguments.push_back("--json");
      const RunResult full = RunQuorvane(dir.path(), arguments);
      ASSERT_EQ(full.exit_code, 0);
      RunOptions options;
      options.address_space_limit = 64 * kMiB;
      options.time_limit = std::chrono::seconds(60);
      const RunResult limited = RunQuorvane(dir.path(), arguments, options);
      EXPECT_EQ(limited.exit_code, 0);
      EXPECT_EQ(limited.err, "");
      EXPECT_TRUE(limited.out == full.out) << limited.out.substr(0, 1000);
    }
  }
}

}  // namespace
}  // namespace e2e
