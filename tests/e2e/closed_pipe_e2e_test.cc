// Standard output that fails: a reader that stops reading (`quorvane -p
// data.pak | head -c 100`), a full disk (/dev/full), a file-size limit, or
// no standard output at all (`>&-`). At the first write that fails the run
// stops, says so once on standard error, and leaves no temporary file and
// no half-written file behind; the packer's exit code says what is on disk.
#include <gtest/gtest.h>

#include <optional>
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
using testing_support::ReadBytes;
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

// Every file under `dir` is one of `before`'s, unchanged, or one the
// extraction of data.pak makes, whole.
void ExpectOnlyWholeFiles(const Tree& before, const Tree& after) {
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
      // The entry under way gets no outcome of its own: its progress text
      // is ended, and the closing line says why.
      {"to standard output", false, {"-p", "data.pak"}, 2, "...\n" + closed, true},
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
        EXPECT_EQ(run.err.find("write error"), std::string::npos) << run.err;
      } else {
        EXPECT_EQ(run.err, c.last_words);
      }
      EXPECT_EQ(run.out.size(), reader_closed_at_start ? 0u : 100u);
      // What was made is whole: the files of the entries done, nothing else.
      ExpectOnlyWholeFiles(before, SnapshotTree(dir.path()));
    }
  }
}

// A tree whose packing transcript is longer than the pipe's page, so that
// a reader that leaves reaches the packer wherever it is: 24 files with
// long names and, with `left_out`, 24 empty ones, each with a line even
// with -q ("empty file. skip").
void MakePackSource(const std::string& root, bool left_out) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (int i = 0; i < 24; ++i) {
    const std::string name =
        "folder-with-a-long-name/file-" + std::to_string(i) + "-" + std::string(150, 'x') + ".txt";
    files.push_back({name, AsBytes(FileText(i))});
    if (left_out) files.push_back({"empty-" + name, {}});
  }
  MakeTree(root, files);
}

TEST(ClosedPipeTest, ThePackersExitCodeSaysWhatIsOnDiskWhereverTheReaderLeaves) {
  SKIP_UNDER_WINE("the harness sizes the pipe with F_SETPIPE_SZ; not checked under wine");
  const std::string old_archive = "an archive made before";
  const std::string closed = "quorvane-pack: standard output closed (Broken pipe)\n";
  for (const bool left_out : {false, true}) {
    for (const bool quiet : {false, true}) {
      SCOPED_TRACE(std::string(left_out ? "some left out" : "all packed") +
                   (quiet ? ", quiet" : ""));
      std::vector<std::string> arguments = {"old.pak", "src"};
      if (quiet) arguments.insert(arguments.begin(), "-q");
      const int written = left_out ? 2 : 0;
      // The run as it goes when nothing fails: its transcript and archive.
      TempDir whole_dir;
      MakePackSource(whole_dir / "src/", left_out);
      const RunResult whole = RunPacker(whole_dir.path(), arguments);
      ASSERT_EQ(whole.exit_code, written) << whole.err;
      const std::string packed = AsText(ReadBytes(whole_dir / "old.pak"));
      // The reader gone before the first byte (no value), or after each line.
      std::vector<std::optional<size_t>> points = {std::nullopt};
      for (size_t end = whole.out.find('\n'); end != std::string::npos;
           end = whole.out.find('\n', end + 1)) {
        points.push_back(end + 1);
      }
      for (const std::optional<size_t>& point : points) {
        SCOPED_TRACE(point ? "reader left after " + std::to_string(*point) + " bytes"
                           : std::string("read nothing"));
        TempDir dir;
        MakePackSource(dir / "src/", left_out);
        WriteText(dir / "old.pak", old_archive);
        RunOptions options;
        if (point) {
          options.stdout_read_then_close = *point;
        } else {
          options.stdout_reader_closed = true;
        }
        const RunResult run = RunPacker(dir.path(), arguments, options);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.out, whole.out.substr(0, run.out.size()));
        const Tree after = SnapshotTree(dir.path());
        for (const auto& [path, what] : after) {
          EXPECT_TRUE(path == "old.pak" || path.rfind("src", 0) == 0) << "made: " << path;
        }
        // 1: not written, the old archive as it was; 0 or 2: written.
        if (run.exit_code == 1) {
          EXPECT_EQ(after.at("old.pak"), old_archive);
          EXPECT_EQ(run.err, closed);
        } else {
          EXPECT_EQ(run.exit_code, written);
          EXPECT_EQ(after.at("old.pak"), packed);
          EXPECT_TRUE(run.err.empty() || run.err == closed) << run.err;
        }
        // Read nothing: the first write fails, which with -q and every
        // file packed is the last line, after the archive took its place.
        if (!point) {
          EXPECT_EQ(run.exit_code, quiet && !left_out ? written : 1);
          EXPECT_EQ(run.err, closed);
        }
      }
    }
  }
}

// How standard output fails in a case of the table below.
enum class Way { kFull, kNotOpen, kFileSizeLimit };

// What a run leaves on disk.
enum class OnDisk {
  kNothingNew,      // the tree as it was: nothing read into files, no archive replaced
  kWholeFiles,      // some of data.pak's files, each whole
  kAllFiles,        // all of data.pak's files
  kArchiveWritten,  // ARCHIVE (new.pak or old.pak) is the packed src
};

struct FailingCase {
  const char* label;
  bool packer;
  std::vector<std::string> arguments;
  Way way;
  int exit_code;
  // Standard error: exactly this, or with a transcript there ("-p"), ending
  // with it.
  std::string last_words;
  OnDisk on_disk;
  bool transcript_on_stderr = false;
};

RunOptions FailingStdout(Way way, const std::string& stdout_file) {
  RunOptions options;
  switch (way) {
    case Way::kFull:
      options.stdout_file = "/dev/full";
      break;
    case Way::kNotOpen:
      options.stdout_closed = true;
      break;
    case Way::kFileSizeLimit:
      // The program ignores SIGXFSZ: the write past the limit fails with
      // EFBIG.
      options.stdout_file = stdout_file;
      options.file_size_limit = 1000;
      break;
  }
  return options;
}

// The archive `quorvane-pack ARCHIVE src` makes of the fixture's src.
std::string PackedSource() {
  TempDir dir;
  MakeFixture(dir);
  const RunResult run = RunPacker(dir.path(), {"packed.pak", "src"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return AsText(ReadBytes(dir / "packed.pak"));
}

TEST(FailingStdoutTest, EveryModeStopsWithOneLineWhateverTheReason) {
  SKIP_UNDER_WINE("/dev/full, >&- and RLIMIT_FSIZE are this system's");
  const auto line = [](const std::string& program, const std::string& reason) {
    return program + ": cannot write to standard output (" + reason + ")\n";
  };
  const std::string full = line("quorvane", "No space left on device");
  const std::string not_open = line("quorvane", "Bad file descriptor");
  const std::string too_large = line("quorvane", "File too large");
  const std::string packer_full = line("quorvane-pack", "No space left on device");
  const std::string packer_not_open = line("quorvane-pack", "Bad file descriptor");
  const std::string packer_too_large = line("quorvane-pack", "File too large");
  const std::vector<std::string> dry_run = {"--dry-run", "--base", "data.pak", "new.pak", "src"};
  const FailingCase cases[] = {
      // The extraction's transcript is not its product: the files are. A
      // write that fails stops it all the same, between entries; with no
      // standard output at all, the transcript goes nowhere.
      {"extract, full", false, {"data.pak"}, Way::kFull, 2, full, OnDisk::kWholeFiles},
      {"extract, not open", false, {"data.pak"}, Way::kNotOpen, 0, "", OnDisk::kAllFiles},
      {"test, full", false, {"-t", "data.pak"}, Way::kFull, 2, full, OnDisk::kNothingNew},
      {"test, not open",
       false,
       {"-t", "data.pak"},
       Way::kNotOpen,
       2,
       not_open,
       OnDisk::kNothingNew},
      {"test, limit",
       false,
       {"-t", "data.pak"},
       Way::kFileSizeLimit,
       2,
       too_large,
       OnDisk::kNothingNew},
      {"list, full", false, {"-l", "data.pak"}, Way::kFull, 2, full, OnDisk::kNothingNew},
      {"list, not open",
       false,
       {"-l", "data.pak"},
       Way::kNotOpen,
       2,
       not_open,
       OnDisk::kNothingNew},
      {"list, limit",
       false,
       {"-l", "data.pak"},
       Way::kFileSizeLimit,
       2,
       too_large,
       OnDisk::kNothingNew},
      {"JSON, full", false, {"-l", "--json", "data.pak"}, Way::kFull, 2, full, OnDisk::kNothingNew},
      {"JSON, not open",
       false,
       {"-l", "--json", "data.pak"},
       Way::kNotOpen,
       2,
       not_open,
       OnDisk::kNothingNew},
      {"JSON, limit",
       false,
       {"-l", "--json", "data.pak"},
       Way::kFileSizeLimit,
       2,
       too_large,
       OnDisk::kNothingNew},
      {"names, full", false, {"-l0", "data.pak"}, Way::kFull, 2, full, OnDisk::kNothingNew},
      {"names, not open",
       false,
       {"-l0", "data.pak"},
       Way::kNotOpen,
       2,
       not_open,
       OnDisk::kNothingNew},
      {"names, limit",
       false,
       {"-l0", "data.pak"},
       Way::kFileSizeLimit,
       2,
       too_large,
       OnDisk::kNothingNew},
      {"stdout, full",
       false,
       {"-p", "data.pak"},
       Way::kFull,
       2,
       "...\n" + full,
       OnDisk::kNothingNew,
       true},
      // Nothing is read: not even the banner goes to standard error.
      {"stdout, not open",
       false,
       {"-p", "data.pak"},
       Way::kNotOpen,
       2,
       not_open,
       OnDisk::kNothingNew},
      {"stdout, limit",
       false,
       {"-p", "data.pak"},
       Way::kFileSizeLimit,
       2,
       "...\n" + too_large,
       OnDisk::kNothingNew,
       true},
      // Packing: the banner fails before anything is written; with -q the
      // first write is the last line, after the archive took its place.
      {"pack, full", true, {"old.pak", "src"}, Way::kFull, 1, packer_full, OnDisk::kNothingNew},
      {"pack quietly, full",
       true,
       {"-q", "old.pak", "src"},
       Way::kFull,
       0,
       packer_full,
       OnDisk::kArchiveWritten},
      {"pack, not open", true, {"new.pak", "src"}, Way::kNotOpen, 0, "", OnDisk::kArchiveWritten},
      {"pack quietly, not open",
       true,
       {"-q", "new.pak", "src"},
       Way::kNotOpen,
       0,
       "",
       OnDisk::kArchiveWritten},
      {"compare, full",
       true,
       {"--diff", "data.pak", "src"},
       Way::kFull,
       2,
       packer_full,
       OnDisk::kNothingNew},
      {"compare, not open",
       true,
       {"--diff", "data.pak", "src"},
       Way::kNotOpen,
       2,
       packer_not_open,
       OnDisk::kNothingNew},
      {"compare, limit",
       true,
       {"--diff", "data.pak", "src"},
       Way::kFileSizeLimit,
       2,
       packer_too_large,
       OnDisk::kNothingNew},
      {"dry run, full", true, dry_run, Way::kFull, 2, packer_full, OnDisk::kNothingNew},
      {"dry run, not open", true, dry_run, Way::kNotOpen, 2, packer_not_open, OnDisk::kNothingNew},
      {"dry run, limit", true, dry_run, Way::kFileSizeLimit, 2, packer_too_large,
       OnDisk::kNothingNew},
  };
  const std::string packed = PackedSource();
  for (const FailingCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    TempDir outside;  // the stdout file of a file-size limit, apart from the tree
    MakeFixture(dir);
    const Tree before = SnapshotTree(dir.path());
    const RunOptions options = FailingStdout(c.way, outside / "stdout");
    const RunResult run = c.packer ? RunPacker(dir.path(), c.arguments, options)
                                   : RunQuorvane(dir.path(), c.arguments, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.transcript_on_stderr) {
      ASSERT_GE(run.err.size(), c.last_words.size()) << run.err;
      EXPECT_EQ(run.err.substr(run.err.size() - c.last_words.size()), c.last_words) << run.err;
      EXPECT_EQ(run.err.find("write error"), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, c.last_words);
    }
    if (c.way == Way::kFileSizeLimit) {
      // Up to the limit, what the program wrote, and nothing more.
      TempDir again;
      MakeFixture(again);
      const RunResult whole =
          c.packer ? RunPacker(again.path(), c.arguments) : RunQuorvane(again.path(), c.arguments);
      EXPECT_EQ(AsText(ReadBytes(outside / "stdout")), whole.out.substr(0, 1000));
    }
    Tree after = SnapshotTree(dir.path());
    switch (c.on_disk) {
      case OnDisk::kNothingNew:
        EXPECT_EQ(after, before);
        break;
      case OnDisk::kWholeFiles:
        ExpectOnlyWholeFiles(before, after);
        break;
      case OnDisk::kAllFiles:
        ExpectOnlyWholeFiles(before, after);
        EXPECT_EQ(after.count("data/big.raw"), 1u);
        EXPECT_EQ(after.count("data/" + FileName(kFiles - 1)), 1u);
        break;
      case OnDisk::kArchiveWritten: {
        const std::string archive = c.arguments[c.arguments.size() - 2];
        EXPECT_EQ(after[archive], packed);
        after.erase(archive);
        Tree rest = before;
        rest.erase(archive);
        EXPECT_EQ(after, rest);
        break;
      }
    }
  }
}

}  // namespace
}  // namespace e2e
