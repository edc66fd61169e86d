// quorvane-pack --base and --diff end to end: a tree packed again over the
// archive it came from takes each file that archive holds unchanged from
// it, byte for byte, and packs the rest afresh; a damaged old entry is
// never taken; --diff tells what differs with its exit code; a run that
// fails or is interrupted leaves the old archive as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/shared_texts.h"
#include "pak/byte_source.h"
#include "pak/directory_reader.h"
#include "pak/header.h"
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
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// The first line of each transcript these tests compare whole. It ends with CR LF; transcripts of
// --diff and --dry-run go through SystemLines before they are compared, those of a run that writes
// an archive do not.
const std::string kPackBanner = "Dolmrath PAK Archives Packer v1.0 [https://quorvane.example/]\r\n";

using Files = std::vector<std::pair<std::string, Bytes>>;
using Lines = std::vector<std::pair<std::string, std::string>>;  // name, outcome

// Rows of a table with noise between them: compresses, but not to nothing.
Bytes Rows(size_t size, uint32_t seed) {
  // The noise seed moves on with the length, so no two rounds ask for the same noise, and the
  // result depends on `seed` alone. A longer call with the same seed therefore begins with the
  // shorter one's bytes: Rows(3001, 2) is Rows(3000, 2) and one byte more.
  Bytes bytes;
  while (bytes.size() < size) {
    const std::string row = "tile," + std::to_string(bytes.size() % 997) + ",grass,stone\n";
    bytes.insert(bytes.end(), row.begin(), row.end());
    const Bytes noise = NoiseBytes(40, seed + static_cast<uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), noise.begin(), noise.end());
  }
  // A round adds a row and 40 bytes of noise, so the loop may overshoot; the cut gives the exact
  // size and can fall inside a row.
  bytes.resize(size);
  return bytes;
}

// Just over the most the packer holds whole: compared in pieces, and
// compressed in parts when changed.
const Bytes& BigFile() {
  // 8388608 + 1000 = 8389608 bytes, built once and shared by reference. A test that wants it
  // changed must take a copy.
  static const Bytes big = Rows((8 << 20) + 1000, 1);
  return big;
}

// The tree most tests start from. A name ending in '/' is a folder and its bytes are ignored by
// OldArchive. The order matters: kAllUnchanged lists the same names in the same order, and the
// [i/n] numbers in the transcripts follow it.
Files BaseTree() {
  return {{"a.txt", AsBytes("alpha\n")},
          {"big.bin", BigFile()},
          {"data/", {}},
          {"data/items.csv", Rows(3000, 2)},
          {"empty/", {}}};
}

// Changes one stored entry of the old archive: its packed bytes and its
// directory record.
using Damage = std::function<void(const std::string& name, Bytes& packed, pak::TPAKItem& item)>;

// The archive the tree came from, as another tool made it (zlib's own
// compress2 at level 6), entries in the packer's order.
Bytes OldArchive(const Files& files, uint8_t method, const Damage& damage = {}) {
  tools::ArchiveBuilder builder(method);
  for (const auto& [name, content] : files) {
    if (name.back() == '/') {
      builder.AddFolder(name);
      continue;
    }
    // Entries are written by hand here, not with AddFile, so that `damage` can step in between the
    // packing of the data and the writing of the record.
    Bytes packed = method == pak::kMethodZlib ? tools::CompressZlib(content, 6) : content;
    pak::TPAKItem item = pak::MakeItem(name, 0, static_cast<uint32_t>(content.size()),
                                       static_cast<uint32_t>(packed.size()));
    // Damage runs before the bytes are appended. The item already holds the packed size, so damage
    // that changes the length has to change item.PackedSize too; a change to item.Offset would be
    // lost, as the next line sets it.
    if (damage) damage(name, packed, item);
    item.Offset = builder.AppendData(packed);
    builder.AddItem(item);
  }
  return builder.Finish();
}

// Name, then packed bytes, of every entry.
std::map<std::string, Bytes> PackedEntries(const Bytes& archive) {
  // Reads the directory with the program's own reader, then cuts each entry's bytes out
  // unexpanded, so that two archives can be compared without unpacking. The checks are EXPECT and
  // not ASSERT because ASSERT needs a function that returns void.
  pak::MemoryByteSource source(archive);
  pak::TPAKHeader header;
  EXPECT_TRUE(pak::CheckHeader(source, header));
  const pak::DirectoryResult directory = pak::ReadDirectory(source, header);
  EXPECT_EQ(directory.status, pak::DirectoryStatus::kLoaded);
  std::map<std::string, Bytes> entries;
  // Each range must lie inside the archive, which holds for damaged entries as well while their
  // record gives their true packed size. Where a name comes twice, the later entry replaces the
  // earlier.
  for (const pak::TPAKItem& item : directory.items) {
    entries[item.Name] =
        Bytes(archive.begin() + item.Offset, archive.begin() + item.Offset + item.PackedSize);
  }
  return entries;
}

// Numbers the lines from 1 and puts the list's own length as the total, so a list must hold a line
// for each entry the run shows, skipped or not. The first line of kAllUnchanged becomes "[1/5]
// a.txt...unchanged" with CR LF.
std::string EntryLines(const Lines& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += "[" + std::to_string(i + 1) + "/" + std::to_string(lines.size()) + "] " +
            lines[i].first + "..." + lines[i].second + "\r\n";
  }
  return text;
}

// Compares the whole outcome text, so a longer message that merely contains the word is not
// counted.
size_t Count(const Lines& lines, const std::string& outcome) {
  size_t count = 0;
  for (const auto& line : lines) count += line.second == outcome;
  return count;
}

// The method the packer is expected to name in its "Archive:" line. It looks at the first option
// alone, so --store must come first in RoundTrip::options; no options at all means zlib.
std::string MethodOf(const std::vector<std::string>& options) {
  return !options.empty() && options[0] == "--store" ? "store" : "zlib";
}

// The last line of a --diff run, worked out from the same list as its entry lines so that the two
// cannot disagree. One added, removed or changed entry is enough for the "differs" form with all
// four counts; otherwise the line names the folder and gives the unchanged count.
std::string DiffSummary(const std::string& archive, const std::string& folder, const Lines& lines) {
  const size_t added = Count(lines, "added"), removed = Count(lines, "removed"),
               changed = Count(lines, "changed"), unchanged = Count(lines, "unchanged");
  if (added + removed + changed == 0) {
    return "Archive: " + archive + " matches " + folder + ". " + std::to_string(unchanged) +
           " unchanged\r\n";
  }
  return "Archive: " + archive + " differs. " + std::to_string(added) + " added, " +
         std::to_string(removed) + " removed, " + std::to_string(changed) + " changed, " +
         std::to_string(unchanged) + " unchanged\r\n";
}

// One case for RunRoundTrips. `change` and `damage` may be left empty and are then not called.
// `packed` and `compared` differ even for an untouched tree: folders are "done" when packed but
// "unchanged" when compared, and a removed file has a line in `compared` alone.
struct RoundTrip {
  const char* name;
  std::function<void(const std::string& tree)> change;  // of the base tree, on disk
  uint8_t old_method;
  Damage damage;
  std::vector<std::string> options;  // the packing run's method
  Lines packed;                      // the --base run's entry lines
  Lines compared;                    // the --diff run's entry lines
};

// Each round trip in place, as a modder works: the tree, changed, is
// compared with mod.pak, then packed over it with --base mod.pak. Checks
// both transcripts and exit codes, that the dry run writes nothing and
// says what --diff says, that every entry called unchanged kept the old
// packed bytes, and that the new archive unpacks to exactly the tree.
void RunRoundTrips(const std::vector<RoundTrip>& cases) {
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Files base = BaseTree();
    MakeTree(dir / "mod/", base);
    if (c.change) c.change(dir / "mod/");
    const Bytes old_archive = OldArchive(base, c.old_method, c.damage);
    WriteBytes(dir / "mod.pak", old_archive);
    const std::string old_line = std::string("mod.pak (") + console::MethodName(c.old_method) + ")";

    // Whatever is not "unchanged" makes the exit code 3 in place of 0, for --diff and for the dry
    // run alike.
    const size_t differences = c.compared.size() - Count(c.compared, "unchanged");
    const std::string diff_transcript = kPackBanner + "Archive: " + old_line + "\r\n" +
                                        EntryLines(c.compared) +
                                        DiffSummary("mod.pak", "mod", c.compared);
    EXPECT_RUN(RunPacker(dir.path(), {"--diff", "mod.pak", "mod"}), differences == 0 ? 0 : 3,
               SystemLines(diff_transcript));
    // The dry run names an output that does not exist yet, so a file written by mistake would show
    // up as other.pak. Its transcript still speaks of mod.pak, the base it compares with.
    std::vector<std::string> dry_run = c.options;
    dry_run.insert(dry_run.end(), {"--dry-run", "--base", "mod.pak", "other.pak", "mod"});
    EXPECT_RUN(RunPacker(dir.path(), dry_run), differences == 0 ? 0 : 3,
               SystemLines(diff_transcript));
    EXPECT_FALSE(Exists(dir / "other.pak"));
    EXPECT_EQ(ReadBytes(dir / "mod.pak"), old_archive);

    // This run must come after the comparisons, since it replaces mod.pak. From here on the old
    // archive is known from `old_archive` in memory.
    std::vector<std::string> pack = c.options;
    pack.insert(pack.end(), {"--base", "mod.pak", "mod.pak", "mod"});
    EXPECT_RUN(RunPacker(dir.path(), pack), 0,
               kPackBanner + "Archive: mod.pak (" + MethodOf(c.options) + ")\r\nBase: " + old_line +
                   "\r\n" + EntryLines(c.packed) + "Archive: mod.pak written. " +
                   std::to_string(c.packed.size()) + " of " + std::to_string(c.packed.size()) +
                   " entries, " + std::to_string(Count(c.packed, "unchanged")) + " unchanged\r\n");
    EXPECT_EQ(LeftoverTemporaries(dir.path()), std::vector<std::string>{});

    // "unchanged" in the transcript is a claim that the old bytes were taken, and this holds the
    // run to it. Files packed afresh are left to the unpacking below, as their packed bytes may
    // rightly differ.
    const std::map<std::string, Bytes> old_entries = PackedEntries(old_archive);
    const std::map<std::string, Bytes> new_entries = PackedEntries(ReadBytes(dir / "mod.pak"));
    for (const auto& [name, outcome] : c.packed) {
      if (outcome == "unchanged") {
        EXPECT_EQ(new_entries.at(name), old_entries.at(name)) << name;
      }
    }
    // Unpacking happens in a folder of its own, so that out/mod cannot mix with the source tree
    // mod. Comparing the two trees also covers files added, removed or changed by the case.
    MakeFolder(dir / "out");
    EXPECT_EQ(RunQuorvane(dir / "out", {"../mod.pak"}).exit_code, 0);
    EXPECT_EQ(SnapshotTree(dir / "out/mod"), SnapshotTree(dir / "mod"));
  }
}

// The --diff lines for BaseTree against an archive made from it. The cases derive their
// expectations from this list with PackedWith, With and Without, so a change to BaseTree needs the
// same change here.
const Lines kAllUnchanged = {{"a.txt", "unchanged"},
                             {"big.bin", "unchanged"},
                             {"data/", "unchanged"},
                             {"data/items.csv", "unchanged"},
                             {"empty/", "unchanged"}};

// Folders have no data: they are packed as always.
Lines PackedWith(Lines lines) {
  for (auto& [name, outcome] : lines) {
    if (name.back() == '/') outcome = "done";
  }
  return lines;
}

// Sets the outcome of `name`, or adds a line for it and sorts again by name, as the transcript is
// ordered. Adding "data/new.txt" to the five base lines puts it fifth of six, before "empty/", and
// the numbers that EntryLines gives shift with it. The list is taken by value, so the shared
// constants stay as they are.
Lines With(Lines lines, const std::string& name, const std::string& outcome) {
  for (auto& line : lines) {
    if (line.first == name) {
      line.second = outcome;
      return lines;
    }
  }
  lines.push_back({name, outcome});
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Drops the line altogether, for a packing run that never meets the file. Without "a.txt" the list
// has four lines and starts at "[1/4] big.bin".
Lines Without(Lines lines, const std::string& name) {
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [&](const auto& line) { return line.first == name; }),
              lines.end());
  return lines;
}

// Each case changes one thing on disk and leaves the old archive whole. The same-size cases matter
// most: a comparison by size alone would take the old entry and pack stale content.
TEST(RepackRoundTripTest, ChangesToTheTree) {
  const Lines packed = PackedWith(kAllUnchanged);
  RunRoundTrips({
      {"nothing changed", {}, pak::kMethodZlib, {}, {}, packed, kAllUnchanged},
      {"a file changed, same size",
       [](const std::string& tree) { WriteText(tree + "a.txt", "alphA\n"); },
       pak::kMethodZlib,
       {},
       {},
       With(packed, "a.txt", "done"),
       With(kAllUnchanged, "a.txt", "changed")},
      {"the big file changed, same size",
       [](const std::string& tree) {
         Bytes big = BigFile();
         // Byte 5242880 lies well inside the file, so the change is met only after megabytes that
         // match, and a check of the file's start or end would miss it.
         big[5 << 20] ^= 0x40;
         WriteBytes(tree + "big.bin", big);
       },
       pak::kMethodZlib,
       {},
       {},
       With(packed, "big.bin", "done"),
       With(kAllUnchanged, "big.bin", "changed")},
      {"a file grew",
       [](const std::string& tree) { WriteBytes(tree + "data/items.csv", Rows(3001, 2)); },
       pak::kMethodZlib,
       {},
       {},
       With(packed, "data/items.csv", "done"),
       With(kAllUnchanged, "data/items.csv", "changed")},
      {"a file removed",
       [](const std::string& tree) { std::filesystem::remove(tree + "a.txt"); },
       pak::kMethodZlib,
       {},
       {},
       Without(packed, "a.txt"),
       With(kAllUnchanged, "a.txt", "removed")},
      {"a file added",
       [](const std::string& tree) { WriteText(tree + "data/new.txt", "new"); },
       pak::kMethodZlib,
       {},
       {},
       With(packed, "data/new.txt", "done"),
       With(kAllUnchanged, "data/new.txt", "added")},
      {"a folder added",
       [](const std::string& tree) { MakeFolder(tree + "maps"); },
       pak::kMethodZlib,
       {},
       {},
       With(packed, "maps/", "done"),
       With(kAllUnchanged, "maps/", "added")},
  });
}

// Limits a change to the entry named `target`. Both arguments are captured by copy, because the
// returned function is kept in a RoundTrip and called long after this call has ended.
Damage Damaging(const std::string& target, std::function<void(Bytes&, pak::TPAKItem&)> change) {
  return [target, change](const std::string& name, Bytes& packed, pak::TPAKItem& item) {
    if (name == target) change(packed, item);
  };
}

// The tree stays as it was in all these cases; what varies is the old archive or the packing
// method. An entry whose stream does not check out is "changed" for --diff and packed again with
// --base, so the new archive unpacks correctly in spite of the damage.
TEST(RepackRoundTripTest, OldArchivesWhoseEntriesCannotBeTaken) {
  const Lines packed = PackedWith(kAllUnchanged);
  // Flips one bit and keeps the length, so the sizes in the record stay true and only reading the
  // stream can reveal the damage.
  const auto flip_middle = [](Bytes& packed, pak::TPAKItem&) { packed[packed.size() / 2] ^= 0x08; };
  RunRoundTrips({
      {"a stream cut short",
       {},
       pak::kMethodZlib,
       Damaging("a.txt",
                [](Bytes& packed, pak::TPAKItem& item) {
                  // A zlib stream ends with a four-byte Adler-32, so cutting two bytes leaves the
                  // compressed data whole and the checksum incomplete. PackedSize shrinks with it,
                  // or the record would claim two bytes that belong to whatever follows.
                  packed.resize(packed.size() - 2);
                  item.PackedSize -= 2;
                }),
       {},
       With(packed, "a.txt", "done"),
       With(kAllUnchanged, "a.txt", "changed")},
      {"a bit flipped in a small file's stream",
       {},
       pak::kMethodZlib,
       Damaging("data/items.csv", flip_middle),
       {},
       With(packed, "data/items.csv", "done"),
       With(kAllUnchanged, "data/items.csv", "changed")},
      {"a bit flipped in the big file's stream",
       {},
       pak::kMethodZlib,
       Damaging("big.bin", flip_middle),
       {},
       With(packed, "big.bin", "done"),
       With(kAllUnchanged, "big.bin", "changed")},
      {"a wrong Adler-32",
       {},
       pak::kMethodZlib,
       Damaging("data/items.csv", [](Bytes& packed, pak::TPAKItem&) { packed.back() ^= 1; }),
       {},
       With(packed, "data/items.csv", "done"),
       With(kAllUnchanged, "data/items.csv", "changed")},
      // --diff compares what the entries hold, whatever the method.
      {"stored, packed with zlib",
       {},
       pak::kMethodStore,
       {},
       {},
       With(With(With(packed, "a.txt", "done"), "big.bin", "done"), "data/items.csv", "done"),
       kAllUnchanged},
      {"stored, packed stored", {}, pak::kMethodStore, {}, {"--store"}, packed, kAllUnchanged},
      {"zlib, packed stored",
       {},
       pak::kMethodZlib,
       {},
       {"--store"},
       With(With(With(packed, "a.txt", "done"), "big.bin", "done"), "data/items.csv", "done"),
       kAllUnchanged},
  });
}

// Goes further than the round trips, which compare packed data entry by entry: here the header,
// the directory and the order of entries must match too. That works because OldArchive lists
// entries in the order the packer uses. Both methods are named outright rather than left to the
// default.
TEST(RepackRoundTripTest, AnUnchangedTreeGivesTheOldArchiveByteForByte) {
  for (const uint8_t method : {pak::kMethodZlib, pak::kMethodStore}) {
    SCOPED_TRACE(console::MethodName(method));
    TempDir dir;
    MakeTree(dir / "mod/", BaseTree());
    const Bytes old_archive = OldArchive(BaseTree(), method);
    WriteBytes(dir / "mod.pak", old_archive);
    const std::string method_option = method == pak::kMethodZlib ? "--zlib" : "--store";
    EXPECT_EQ(
        RunPacker(dir.path(), {method_option, "--base", "mod.pak", "mod.pak", "mod"}).exit_code, 0);
    EXPECT_EQ(ReadBytes(dir / "mod.pak"), old_archive);
  }
}

TEST(RepackFailureTest, AnInterruptedRunInPlaceLeavesTheOldArchiveAndNoTemporaryFile) {
  SKIP_UNDER_WINE("POSIX signals");
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    // A transcript of many pages: the run cannot end while it is not read.
    Files files;
    // The noise seed is the file's number, 0 to 399, so the contents are distinct from one
    // another.
    for (int i = 0; i < 400; ++i) {
      files.push_back({"textures/a-long-name-for-tile-number-" + std::to_string(i) + ".raw",
                       NoiseBytes(100, static_cast<uint32_t>(i))});
    }
    MakeTree(dir / "src/", files);
    const Bytes old_archive = OldArchive(files, pak::kMethodZlib);
    // Half the files changed, so that both ways of packing are under way.
    for (size_t i = 0; i < files.size(); i += 2) {
      // Seeds 1000 to 1398 are outside the range used above, so the content is new while the size
      // stays 100 bytes.
      WriteBytes(dir / "src/" + files[i].first, NoiseBytes(100, 1000 + static_cast<uint32_t>(i)));
    }
    WriteBytes(dir / "mod.pak", old_archive);
    RunOptions options;
    // The signal is sent once the unread output has filled up, which puts it in the middle of the
    // run without relying on a delay.
    options.signal_when_stdout_fills = signal_number;
    const RunResult run = RunPacker(dir.path(), {"--base", "mod.pak", "mod.pak", "src"}, options);
    // The run must end by the signal itself, not by an ordinary exit with a code, so that a
    // calling shell can tell it was interrupted.
    EXPECT_EQ(run.signal, signal_number);
    // Proves that the run had already taken entries from the old archive when the signal came; a
    // run stopped at its start would pass the checks below without showing anything.
    EXPECT_NE(run.out.find("...unchanged\r\n"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir / "mod.pak"), old_archive);
    EXPECT_EQ(LeftoverTemporaries(dir.path()), std::vector<std::string>{});
  }
}

// Each case is tried twice, as --base for a new archive and as --diff. Both exit with 1 and give
// the same reason, but the packing run has already named its output, so it closes with "not
// written".
TEST(RepackFailureTest, AnOldArchiveThatCannotBeUsedStopsTheRunBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::string old_name;
    std::string problem;  // what follows the old archive's name
  };
  const Case cases[] = {
      {"missing", "missing.pak",
       " cannot open. " + SystemText("No such file or directory", "File not found.")},
      {"not an archive", "notes.txt", " not Dolmrath PAK archive"},
      {"a folder", "mod", " not Dolmrath PAK archive"},
      {"a directory past the end of the file", "cut.pak", " damaged directory"},
      {"an impossible entry count", "huge.pak", " damaged directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeTree(dir / "mod/", {{"a.txt", AsBytes("a")}});
    WriteText(dir / "notes.txt", "\x02 not an archive, though its first byte could be");
    const Bytes whole = OldArchive({{"a.txt", AsBytes("a")}}, pak::kMethodZlib);
    // One byte short at the end, so the header still reads well and the fault shows up in the
    // directory.
    WriteBytes(dir / "cut.pak", FirstBytes(whole, whole.size() - 1));
    // Claims 2147483647 entries with nothing after the count, so the count has to be refused
    // against the file's size rather than believed.
    WriteBytes(dir / "huge.pak", Join({Header(pak::kMethodZlib, 5), Le32(0x7FFFFFFF)}));

    EXPECT_RUN(RunPacker(dir.path(), {"--base", c.old_name, "new.pak", "mod"}), 1,
               kPackBanner + "Archive: new.pak (zlib)\r\nBase: " + c.old_name + c.problem +
                   "\r\nArchive: new.pak not written\r\n");
    EXPECT_FALSE(Exists(dir / "new.pak"));
    EXPECT_EQ(LeftoverTemporaries(dir.path()), std::vector<std::string>{});
    EXPECT_RUN(RunPacker(dir.path(), {"--diff", c.old_name, "mod"}), 1,
               SystemLines(kPackBanner + "Archive: " + c.old_name + c.problem + "\r\n"));
  }
}

// The archive is opened and named before the folder is read, so its line appears even though the
// folder is missing. Nothing was compared, hence exit code 1 and no counts.
TEST(RepackDiffTest, AFolderThatCannotBeComparedAtAll) {
  TempDir dir;
  WriteBytes(dir / "mod.pak", OldArchive({{"a.txt", AsBytes("a")}}, pak::kMethodZlib));
  EXPECT_RUN(RunPacker(dir.path(), {"--diff", "mod.pak", "missing"}), 1,
             SystemLines(kPackBanner +
                         "Archive: mod.pak (zlib)\r\n"
                         "Archive: mod.pak not compared. cannot read missing. " +
                         SystemText("No such file or directory", "Path not found.") + "\r\n"));
}

// Folders named `part` nested `count` deep under `root`, made and removed
// one level at a time, so that their paths may pass the system's limit.
class DeepFolders {
 public:
  // Works from the descriptor of the level above, so each call passes a single name and never the
  // long path. If an open fails, -1 is the last element, the loop stops and made() is false; a
  // test must check that before it relies on the depth.
  DeepFolders(const std::string& root, std::string part, int count) : part_(std::move(part)) {
    levels_.push_back(::open(root.c_str(), O_RDONLY | O_DIRECTORY));
    for (int i = 0; i < count && levels_.back() >= 0; ++i) {
      ::mkdirat(levels_.back(), part_.c_str(), 0777);
      levels_.push_back(::openat(levels_.back(), part_.c_str(), O_RDONLY | O_DIRECTORY));
    }
  }
  // Goes from the deepest level up, since a folder can be removed only when it is empty. With 17
  // levels there are 18 descriptors and i runs from 16 down to 0: it closes level i + 1, then
  // removes it by name from level i. The root is closed last and stays on disk.
  ~DeepFolders() {
    for (size_t i = levels_.size() - 1; i-- > 0;) {
      ::close(levels_[i + 1]);
      ::unlinkat(levels_[i], part_.c_str(), AT_REMOVEDIR);
    }
    ::close(levels_[0]);
  }
  bool made() const { return levels_.back() >= 0; }

 private:
  // Kept for the destructor, which removes each level by this name.
  std::string part_;
  std::vector<int> levels_;  // descriptors of the root and each level
};

// One unreadable folder makes the exit code 2 even though 17 differences were found: the
// comparison is incomplete, and that outranks "differs", which would be 3.
TEST(RepackDiffTest, WhatCannotBeReadMakesTheAnswerUnknown) {
  SKIP_UNDER_WINE("Linux's own path limit");
  TempDir dir;
  MakeTree(dir / "mod/", {{"a.txt", AsBytes("a")}, {"b.txt", AsBytes("b")}});
  // With "mod/" in front, the path passes 4096 bytes at the 17th folder.
  const std::string part(250, 'd');
  // With 16 folders the path is 4 + 16 * 250 + 15 = 4019 bytes, with 17 it is 4270. It must be
  // declared after `dir`, so that it is destroyed first and the long paths are gone before TempDir
  // clears up.
  const DeepFolders folders(dir / "mod", part, 17);
  ASSERT_TRUE(folders.made());
  WriteBytes(dir / "mod.pak",
             OldArchive({{"a.txt", AsBytes("a")}, {"b.txt", AsBytes("old")}}, pak::kMethodZlib));
  std::string deep;
  std::string lines;
  for (int i = 0; i < 17; ++i) {
    // `deep` grows by one level a round, as each folder is an entry under its full path. Numbering
    // starts at 3 because a.txt and b.txt sort before the folders, and 19 is those 2 and the 17
    // folders.
    deep += part + "/";
    lines += "[" + std::to_string(i + 3) + "/19] " + deep + "..." +
             (i < 16 ? "added" : "cannot read. File name too long") + "\r\n";
  }
  EXPECT_RUN(RunPacker(dir.path(), {"--diff", "mod.pak", "mod"}), 2,
             SystemLines(kPackBanner +
                         "Archive: mod.pak (zlib)\r\n"
                         "[1/19] a.txt...unchanged\r\n"
                         "[2/19] b.txt...changed\r\n" +
                         lines +
                         "Archive: mod.pak not compared in full. 16 added, 0 removed, 1 changed, "
                         "1 unchanged, 1 unreadable\r\n"));
}

// Three steps on one folder. Skipped files get a line and count towards the [i/n] total, yet they
// enter the summary only if the archive has an entry of that name.
TEST(RepackDiffTest, WhatThePackerLeavesOutCountsAsRemovedOnlyWhereTheArchiveHasIt) {
  SKIP_UNDER_WINE("symbolic links");
  TempDir dir;
  MakeTree(dir / "mod/", {{"empty.txt", {}}, {"kept.txt", AsBytes("kept")}});
  MakeSymlink("kept.txt", dir / "mod/link");
  MakeSymlink("kept.txt", dir / "mod/was a file");
  // The archive holds "was a file" as a real file while the folder has a link there. The entry
  // line tells of the skip, and the summary counts it as removed, because packing now would lose
  // it.
  WriteBytes(dir / "mod.pak",
             OldArchive({{"kept.txt", AsBytes("kept")}, {"was a file", AsBytes("file")}},
                        pak::kMethodZlib));
  EXPECT_RUN(
      RunPacker(dir.path(), {"--diff", "mod.pak", "mod"}), 3,
      SystemLines(kPackBanner +
                  "Archive: mod.pak (zlib)\r\n"
                  "[1/4] empty.txt...empty file. skip\r\n"
                  "[2/4] kept.txt...unchanged\r\n"
                  "[3/4] link...symbolic link. skip\r\n"
                  "[4/4] was a file...symbolic link. skip\r\n"
                  "Archive: mod.pak differs. 0 added, 1 removed, 0 changed, 1 unchanged\r\n"));
  // With the link gone the name exists in the archive alone, so its line changes to "removed"; the
  // total of 4, the summary and the exit code stay the same.
  std::filesystem::remove(dir / "mod/was a file");
  EXPECT_RUN(
      RunPacker(dir.path(), {"--diff", "mod.pak", "mod"}), 3,
      SystemLines(kPackBanner +
                  "Archive: mod.pak (zlib)\r\n"
                  "[1/4] empty.txt...empty file. skip\r\n"
                  "[2/4] kept.txt...unchanged\r\n"
                  "[3/4] link...symbolic link. skip\r\n"
                  "[4/4] was a file...removed\r\n"
                  "Archive: mod.pak differs. 0 added, 1 removed, 0 changed, 1 unchanged\r\n"));
  std::filesystem::remove(dir / "mod/empty.txt");
  // This archive lacks the link's name, so skipping the link is no difference: the run matches and
  // exits with 0.
  WriteBytes(dir / "mod.pak", OldArchive({{"kept.txt", AsBytes("kept")}}, pak::kMethodZlib));
  EXPECT_RUN(RunPacker(dir.path(), {"--diff", "mod.pak", "mod"}), 0,
             SystemLines(kPackBanner + "Archive: mod.pak (zlib)\r\n"
                                       "[1/2] kept.txt...unchanged\r\n"
                                       "[2/2] link...symbolic link. skip\r\n"
                                       "Archive: mod.pak matches mod. 1 unchanged\r\n"));
}

// Both orders are tried, since with one alone a reader that takes the first entry could give the
// expected answer by chance.
TEST(RepackDiffTest, ANameTheArchiveHoldsTwiceIsTheLaterEntry) {
  for (const bool later_holds_the_file : {true, false}) {
    SCOPED_TRACE(later_holds_the_file);
    TempDir dir;
    MakeTree(dir / "mod/", {{"a.txt", AsBytes("new")}});
    tools::ArchiveBuilder builder(pak::kMethodZlib);
    builder.AddFile("a.txt", AsBytes(later_holds_the_file ? "old" : "new"));
    builder.AddFile("a.txt", AsBytes(later_holds_the_file ? "new" : "old"));
    WriteBytes(dir / "mod.pak", builder.Finish());
    const std::string outcome = later_holds_the_file ? "unchanged" : "changed";
    EXPECT_RUN(
        RunPacker(dir.path(), {"--diff", "mod.pak", "mod"}), later_holds_the_file ? 0 : 3,
        SystemLines(
            kPackBanner + "Archive: mod.pak (zlib)\r\n[1/1] a.txt..." + outcome + "\r\n" +
            (later_holds_the_file
                 ? "Archive: mod.pak matches mod. 1 unchanged\r\n"
                 : "Archive: mod.pak differs. 0 added, 0 removed, 1 changed, 0 unchanged\r\n")));
    // Packing over the archive also drops the double name: the new one has 1 of 1 entries, taken
    // from the old archive only when the later entry matches the file.
    EXPECT_RUN(RunPacker(dir.path(), {"--base", "mod.pak", "mod.pak", "mod"}), 0,
               kPackBanner + "Archive: mod.pak (zlib)\r\nBase: mod.pak (zlib)\r\n[1/1] a.txt..." +
                   (later_holds_the_file ? "unchanged" : "done") +
                   "\r\nArchive: mod.pak written. 1 of 1 entries, " +
                   (later_holds_the_file ? "1" : "0") + " unchanged\r\n");
    MakeFolder(dir / "out");
    EXPECT_EQ(RunQuorvane(dir / "out", {"../mod.pak"}).exit_code, 0);
    // Whichever entry was the stale one, unpacking gives the content of the file on disk.
    EXPECT_EQ(SnapshotTree(dir / "out/mod"), (Tree{{"a.txt", "new"}}));
  }
}

// The total of 1 shows that mod.pak was left out of the folder's entries; otherwise it would be
// listed as added and the exit code would be 3. In "matches .." the first dot is the folder's name
// and the second ends the sentence.
TEST(RepackDiffTest, TheArchiveInsideTheFolderIsNotComparedWithItself) {
  TempDir dir;
  MakeTree(dir / "mod/", {{"a.txt", AsBytes("a")}});
  WriteBytes(dir / "mod/mod.pak", OldArchive({{"a.txt", AsBytes("a")}}, pak::kMethodZlib));
  EXPECT_RUN(RunPacker(dir / "mod", {"--diff", "mod.pak", "."}), 0,
             SystemLines(kPackBanner + "Archive: mod.pak (zlib)\r\n"
                                       "[1/1] a.txt...unchanged\r\n"
                                       "Archive: mod.pak matches .. 1 unchanged\r\n"));
}

}  // namespace
}  // namespace e2e
