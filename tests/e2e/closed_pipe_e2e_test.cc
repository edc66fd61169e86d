// A reader that stops reading (`quorvane -p data.pak | head -c 100`): at the
// first write to the closed pipe the run stops, says so once on standard
// error, and leaves no temporary file and no half-written file behind.
#include <gtest/gtest.h>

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

constexpr int kFiles = 300;

std::string FileName(int i) {
  return "scripts/a-long-name-for-script-" + std::to_string(i) + ".lua";
}
std::string FileText(int i) { return "print(" + std::to_string(i) + ")\n"; }

// 300 small files and a big one: every output of a run is many pages long.
void MakeFixture(const TempDir& dir) {
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  std::vector<std::pair<std::string, Bytes>> files;
  for (int i = 0; i < kFiles; ++i) {
    builder.AddFile(FileName(i), AsBytes(FileText(i)));
    files.push_back({FileName(i), AsBytes(FileText(i))});
  }
  builder.AddFile("big.raw", NoiseBytes(100000, 7));
  files.push_back({"big.raw", NoiseBytes(100000, 7)});
  WriteBytes(dir / "data.pak", builder.Finish());
  MakeTree(dir / "src/", files);
  WriteText(dir / "old.pak", "an archive made before");
}

struct Case {
  const char* label;
  bool packer;
  std::vector<std::string> arguments;
  int exit_code;
  // Standard error ends with this, the run's last words; "-p"'s transcript
  // comes before it.
  std::string last_words;
  bool transcript_on_stderr = false;
};

TEST(ClosedPipeTest, TheRunStopsAtTheFirstWriteNobodyReads) {
  SKIP_UNDER_WINE("the harness sizes the pipe with F_SETPIPE_SZ; not checked under wine");
  const std::string closed = "quorvane: standard output closed (Broken pipe)\n";
  const std::string packer_closed = "quorvane-pack: standard output closed (Broken pipe)\n";
  const Case cases[] = {
      {"extract", false, {"data.pak"}, 2, closed},
      {"test", false, {"-t", "data.pak"}, 2, closed},
      {"list", false, {"-l", "data.pak"}, 2, closed},
      {"list as JSON", false, {"-l", "--json", "data.pak"}, 2, closed},
      {"names ending with 0 bytes", false, {"-l0", "data.pak"}, 2, closed},
      {"to standard output",
       false,
       {"-p", "data.pak"},
       2,
       "...write error. Broken pipe\n" + closed,
       true},
      // The archive under way is discarded: old.pak stays as it was.
      {"pack", true, {"old.pak", "src"}, 1, packer_closed},
      {"pack a new archive", true, {"new.pak", "src"}, 1, packer_closed},
      {"compare", true, {"--diff", "data.pak", "src"}, 2, packer_closed},
  };
  for (const Case& c : cases) {
    for (const bool reader_closed_at_start : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (reader_closed_at_start ? ", read nothing" : ""));
      TempDir dir;
      MakeFixture(dir);
      const Tree before = SnapshotTree(dir.path());
      RunOptions options;
      if (reader_closed_at_start) {
        options.stdout_reader_closed = true;
      } else {
        options.stdout_read_then_close = 100;
      }
      const RunResult run = c.packer ? RunPacker(dir.path(), c.arguments, options)
                                     : RunQuorvane(dir.path(), c.arguments, options);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.exit_code, c.exit_code);
      if (c.transcript_on_stderr) {
        ASSERT_GE(run.err.size(), c.last_words.size());
        EXPECT_EQ(run.err.substr(run.err.size() - c.last_words.size()), c.last_words) << run.err;
        EXPECT_EQ(run.err.find("write error"), run.err.rfind("write error")) << run.err;
      } else {
        EXPECT_EQ(run.err, c.last_words);
      }
      EXPECT_EQ(run.out.size(), reader_closed_at_start ? 0u : 100u);
      // What was made is whole: the files of the entries done, nothing else.
      const Tree after = SnapshotTree(dir.path());
      for (const auto& [path, what] : after) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(IsTemporaryFile(path));
        const auto old = before.find(path);
        if (old != before.end()) {
          EXPECT_EQ(what, old->second);
        } else if (path.rfind("data/scripts/", 0) == 0 && what != kFolder) {
          const std::string name = path.substr(5);
          const int i = std::stoi(name.substr(name.rfind('-') + 1));
          EXPECT_EQ(what, FileText(i));
        } else {
          EXPECT_TRUE(what == kFolder || path == "data/big.raw") << "made: " << path;
          if (path == "data/big.raw") {
            EXPECT_EQ(what, AsText(NoiseBytes(100000, 7)));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace e2e
