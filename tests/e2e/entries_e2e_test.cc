// One entry at a time: what its line says, the exit code, and the exact
// bytes it leaves on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/shared_texts.h"
#include "pak/archive_writer.h"
#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace e2e {
namespace {

using namespace std::string_literals;
using pak::Bytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// 1000 bytes of text.
Bytes Prose() {
  const std::string line = "The north gate opens at dawn; the road to Dolmrath lies open.\n";
  std::string text;
  while (text.size() < 1000) text += line;
  // The loop stops only after passing the mark: 17 copies of the 62-byte line make 1054 bytes, and
  // the cut brings that to exactly 1000. The cases write 1000 as Size and in their transcripts, so
  // a change of length here must be carried there too.
  text.resize(1000);
  return AsBytes(text);
}

// Since substr clamps its count, a count above 1000 gives the whole text and no error. The cases
// ask for 100, 800 and 1000 bytes, the amounts that should reach the disk.
std::string ProseText(size_t count) { return AsText(Prose()).substr(0, count); }

// An archive of one entry whose data is `data`, taken as it is whatever the
// method, with Size and PackedSize as given, followed by a sound entry "ok".
Bytes WithEntry(uint8_t method, const std::string& name, const Bytes& data, uint32_t size,
                uint32_t packed_size) {
  // The item is built by hand from the offset AppendData returns, not with AddFile, so that Size
  // and PackedSize can disagree with the data and with each other. With 6 bytes of data, size 10
  // and packed_size 6, for example, the directory promises 4 bytes that the archive does not hold.
  tools::ArchiveBuilder builder(method);
  const uint32_t offset = builder.AppendData(data);
  builder.AddItem(pak::MakeItem(name, offset, size, packed_size));
  // The sound entry comes last so that the callers can expect "[2/2] ok...done": it shows that
  // whatever happened to the first entry did not stop the run or shift the data after it.
  builder.AddFile("ok", AsBytes("fine"));
  return builder.Finish();
}

// One row of a table that CheckEntryCases runs in a working folder of its own. The last two fields
// have defaults, so a row that needs neither leaves them out; a row that needs only linux_only
// must still pass nullptr for setup, because the fields are filled by position.
struct EntryCase {
  const char* label;
  // A function and not ready bytes, so the archive is built only when its case runs, and a skipped
  // case builds nothing. Rows that capture by reference are called before the locals of their test
  // go away.
  std::function<Bytes()> archive;  // becomes t.pak
  std::string transcript;          // after the banner
  int exit_code;
  // The whole tree is listed, the output folder "t" and each folder between included, since the
  // comparison is for equality and not for a subset.
  Tree output;  // the working folder afterwards, t.pak aside
  std::function<void(const TempDir& dir)> setup = nullptr;  // before the run
  const char* linux_only = nullptr;                         // why the case does not hold on Windows
};

// For each case the order is setup, archive, run, snapshot. The transcript and exit code are
// checked first, but the tree is compared even when they differ, so one failing case shows both
// sides.
void CheckEntryCases(const std::vector<EntryCase>& cases) {
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.linux_only != nullptr && TestingWindowsBuild()) continue;
    TempDir dir;
    // The setup comes before the run, so what it puts under "t" is already there when the program
    // makes its output folder and files.
    if (c.setup) c.setup(dir);
    const Bytes archive = c.archive();
    WriteBytes(dir / "t.pak", archive);
    EXPECT_RUN(RunQuorvane(dir.path(), {"t.pak"}), c.exit_code, kBanner + c.transcript);
    Tree expected = c.output;
    // The archive is part of the expected tree: a run that changed or removed t.pak would fail,
    // and so would one that left a stray file beside it.
    expected["t.pak"] = AsText(archive);
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

// Exit code 0 in each row: odd names, trailing bytes and repeated names are no damage as long as
// Size bytes come out.
TEST(EntryTest, WholeEntriesAreDone) {
  CheckEntryCases({
      {"plain file",
       [] {
         tools::ArchiveBuilder builder(pak::kMethodStore);
         builder.AddFile("f.txt", AsBytes("text"));
         return builder.Finish();
       },
       "Archive: t.pak (store)\r\n"
       "[1/1] f.txt...done\r\n",
       0,
       {{"t", kFolder}, {"t/f.txt", "text"}}},
      {"leading slash stays inside the output folder",
       [] {
         // The line shows the name as stored, with its slash, while the file lands at t/abs.txt:
         // the name is always taken below the output folder and never as a path from the root.
         tools::ArchiveBuilder builder(pak::kMethodZlib);
         builder.AddFile("/abs.txt", AsBytes("abs"));
         return builder.Finish();
       },
       "Archive: t.pak (zlib)\r\n"
       "[1/1] /abs.txt...done\r\n",
       0,
       {{"t", kFolder}, {"t/abs.txt", "abs"}}},
      {"dots that are not a .. component, and \\ as an ordinary byte",
       [] {
         // The name is followed directly by "...done", so the entry "..." prints as six dots and
         // "x.." as "x.....done". On disk "a/./c" becomes t/a/c, because a "." part adds no
         // folder, while "..." is a folder name like any other.
         tools::ArchiveBuilder builder(pak::kMethodStore);
         builder.AddFile("...", AsBytes("1"));
         builder.AddFile("..x", AsBytes("2"));
         builder.AddFile("x..", AsBytes("3"));
         builder.AddFile("a/.../b", AsBytes("4"));
         builder.AddFile("a/./c", AsBytes("5"));
         builder.AddFile("..\\x", AsBytes("6"));
         builder.AddFile("d\\..\\y", AsBytes("7"));
         return builder.Finish();
       },
       "Archive: t.pak (store)\r\n"
       "[1/7] ......done\r\n"
       "[2/7] ..x...done\r\n"
       "[3/7] x.....done\r\n"
       "[4/7] a/.../b...done\r\n"
       "[5/7] a/./c...done\r\n"
       "[6/7] ..\\x...done\r\n"
       "[7/7] d\\..\\y...done\r\n",
       0,
       {{"t", kFolder},
        {"t/...", "1"},
        {"t/..x", "2"},
        {"t/x..", "3"},
        {"t/a", kFolder},
        {"t/a/...", kFolder},
        {"t/a/.../b", "4"},
        {"t/a/c", "5"},
        {"t/..\\x", "6"},
        {"t/d\\..\\y", "7"}},
       nullptr,
       "Windows trims trailing dots and \\ separates there: see the name rules table"},
      {"0 byte in the name: printed raw, the path ends there",
       [] {
         tools::ArchiveBuilder builder(pak::kMethodStore);
         // The s suffix keeps the bytes after the 0; as a plain literal the name would end at "a"
         // and the case would test nothing. The transcript literal needs the suffix for the same
         // reason.
         builder.AddFile("a\0b.txt"s, AsBytes("zero"));
         return builder.Finish();
       },
       "Archive: t.pak (store)\r\n"
       "[1/1] a\0b.txt...done\r\n"s,
       0,
       {{"t", kFolder}, {"t/a", "zero"}}},
      {"stored PackedSize larger than Size: Size bytes",
       [] { return WithEntry(pak::kMethodStore, "f", AsBytes("abcdefgh"), 5, 8); },
       "Archive: t.pak (store)\r\n"
       "[1/2] f...done\r\n"
       "[2/2] ok...done\r\n",
       0,
       {{"t", kFolder}, {"t/f", "abcde"}, {"t/ok", "fine"}}},
      {"zlib stream followed by other bytes",
       [] {
         // The 8 added bytes are counted in PackedSize, so they belong to the entry's data.
         // Inflating ends with the stream, after 1000 bytes, which equals Size, and what follows
         // the stream does not make the entry damaged.
         const Bytes stream = tools::CompressZlib(Prose(), 9);
         return WithEntry(pak::kMethodZlib, "f", Join({stream, AsBytes("trailing")}), 1000,
                          static_cast<uint32_t>(stream.size() + 8));
       },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] f...done\r\n"
       "[2/2] ok...done\r\n",
       0,
       {{"t", kFolder}, {"t/f", ProseText(1000)}, {"t/ok", "fine"}}},
      {"same name twice: the later entry replaces the file",
       [] {
         tools::ArchiveBuilder builder(pak::kMethodZlib);
         // The first content is the longer one, 28 bytes against 6, so a file written over without
         // being cut would end in the tail of the first and differ from "second".
         builder.AddFile("f", AsBytes("the first and longer content"));
         builder.AddFile("f", AsBytes("second"));
         return builder.Finish();
       },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] f...done\r\n"
       "[2/2] f...done\r\n",
       0,
       {{"t", kFolder}, {"t/f", "second"}}},
  });
}

// Entries without data make the folders along their path and no file.
TEST(EntryTest, EntriesWithoutDataAreFolders) {
  // A zero in either Size or PackedSize is enough for "directory. skip", with or without a final
  // slash and whatever data is stored. Such entries are no failure, so the exit code stays 0.
  CheckEntryCases({
      {"name ending in /",
       [] {
         tools::ArchiveBuilder builder(pak::kMethodStore);
         builder.AddFolder("d/e/");
         return builder.Finish();
       },
       "Archive: t.pak (store)\r\n"
       "[1/1] d/e/...directory. skip\r\n",
       0,
       {{"t", kFolder}, {"t/d", kFolder}, {"t/d/e", kFolder}}},
      {"name without a final /: its last part is no folder",
       [] {
         tools::ArchiveBuilder builder(pak::kMethodStore);
         // Only a part followed by a slash becomes a folder: "d/e/" above gives t/d and t/d/e,
         // "d/e" gives t/d alone.
         builder.AddFolder("d/e");
         return builder.Finish();
       },
       "Archive: t.pak (store)\r\n"
       "[1/1] d/e...directory. skip\r\n",
       0,
       {{"t", kFolder}, {"t/d", kFolder}}},
      {"Size 0 with data",
       [] { return WithEntry(pak::kMethodStore, "d/e/f.txt", AsBytes("data"), 0, 4); },
       "Archive: t.pak (store)\r\n"
       "[1/2] d/e/f.txt...directory. skip\r\n"
       "[2/2] ok...done\r\n",
       0,
       {{"t", kFolder}, {"t/d", kFolder}, {"t/d/e", kFolder}, {"t/ok", "fine"}}},
      {"PackedSize 0",
       [] { return WithEntry(pak::kMethodStore, "g/h.txt", AsBytes("data"), 4, 0); },
       "Archive: t.pak (store)\r\n"
       "[1/2] g/h.txt...directory. skip\r\n"
       "[2/2] ok...done\r\n",
       0,
       {{"t", kFolder}, {"t/g", kFolder}, {"t/ok", "fine"}}},
      {"zlib Size 0 with a stream",
       [] {
         // The stream itself is sound and would inflate to 4 bytes. Size 0 decides before that, so
         // no file z/f appears, only its folder.
         const Bytes stream = tools::CompressZlib(AsBytes("data"), 6);
         return WithEntry(pak::kMethodZlib, "z/f", stream, 0, static_cast<uint32_t>(stream.size()));
       },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] z/f...directory. skip\r\n"
       "[2/2] ok...done\r\n",
       0,
       {{"t", kFolder}, {"t/z", kFolder}, {"t/ok", "fine"}}},
  });
}

// A name with a ".." component is skipped before anything is made for it,
// whether it has data or not; nothing lands outside the working folder.
TEST(EntryTest, UnsafeNamesAreSkipped) {
  // One ".." component is enough, wherever the path would end up: "a/.." would resolve to the
  // output folder itself and is still refused. The last name is refused too, although as a path it
  // would end at the 0 byte, before its "..".
  const std::string names[] = {
      "..",        "../x", "../../x", "a/../../x", "d/../../../x", "a/..", "/../x",
      "a/..\0x"s,   // ".." before the first 0 byte
      "a\0/../x"s,  // ".." after it
  };
  for (const std::string& name : names) {
    std::string label = name;
    // A 0 byte would be hard to see in a failure message, so the label shows it as "@". The name
    // itself stays untouched, as the archive and the expected transcript need the raw byte.
    for (char& c : label) {
      if (c == '\0') c = '@';
    }
    SCOPED_TRACE(label);
    TempDir root;
    // The program runs one level below the folder that is snapshotted. From work/t, "../x" would
    // land in work and "../../x" in the root, so a file that got out by one of these names would
    // appear in the tree.
    MakeFolder(root / "work");
    tools::ArchiveBuilder builder(pak::kMethodStore);
    builder.AddFile(name, AsBytes("evil"));
    // The same name again as an entry without data: it must get the unsafe line too, not
    // "directory. skip". This entry is the second of three, and the sound one after it must still
    // be written.
    builder.AddFolder(name + "/");
    builder.AddFile("ok", AsBytes("fine"));
    const Bytes archive = builder.Finish();
    WriteBytes(root / "work/t.pak", archive);

    EXPECT_RUN(RunQuorvane(root / "work", {"t.pak"}), 2,
               kBanner + "Archive: t.pak (store)\r\n" + "[1/3] " + name +
                   "...unsafe path. skip\r\n" + "[2/3] " + name + "/...unsafe path. skip\r\n" +
                   "[3/3] ok...done\r\n");
    // There is no work/t/a or work/t/d here, though some names begin with "a/" or "d/": the
    // leading folders of a refused name are not made either.
    const Tree expected = {{"work", kFolder},
                           {"work/t.pak", AsText(archive)},
                           {"work/t", kFolder},
                           {"work/t/ok", "fine"}};
    EXPECT_EQ(SnapshotTree(root.path()), expected);
  }
}

// Whatever could be read or inflated is written, and not a byte more, where
// nothing stood; where something did, it is kept.
TEST(EntryTest, DamagedDataIsWrittenAsFarAsItGoes) {
  const Bytes prose = Prose();
  // In this stream the text lies uncompressed behind 7 bytes, 2 of zlib header and 5 of stored
  // block header. A cut after 7 + 100 bytes therefore leaves exactly 100 bytes of text, a number
  // that a compressed stream would not give so plainly.
  const Bytes stored_stream = StoredZlibStream(prose);
  // This one is really compressed and inflates to 1000 bytes. The rows below give it Sizes of 800
  // and 1200: the first stops the output at 800, the second ends with 1000 of 1200, and both count
  // as damaged.
  const Bytes stream = tools::CompressZlib(prose, 9);
  const uint32_t stream_size = static_cast<uint32_t>(stream.size());
  CheckEntryCases({
      {"stored Size larger than PackedSize",
       [] { return WithEntry(pak::kMethodStore, "f", AsBytes("abcdef"), 10, 6); },
       "Archive: t.pak (store)\r\n"
       "[1/2] f...damaged data. 6 of 10 bytes written\r\n"
       "[2/2] ok...done\r\n",
       2,
       {{"t", kFolder}, {"t/f", "abcdef"}, {"t/ok", "fine"}}},
      {"stored Offset past the end",
       [] {
         tools::ArchiveBuilder builder(pak::kMethodStore);
         // No data is appended, so the offset points far past the end and nothing can be read. The
         // file is still made, empty, because nothing stood at its place.
         builder.AddItem(pak::MakeItem("f", 0xFFFFFF00, 5, 5));
         return builder.Finish();
       },
       "Archive: t.pak (store)\r\n"
       "[1/1] f...damaged data. 0 of 5 bytes written\r\n",
       2,
       {{"t", kFolder}, {"t/f", ""}}},
      {"stored data running past the end: no padding",
       [] {
         // The data starts 3 bytes before the end of the file, inside the
         // entry's own PackedSize field: 0x41424344 ends in "CBA".
         pak::TPAKItem item = pak::MakeItem("f", 0, 10, 0x41424344);
         // The offset depends on the file's size, and the size on the encoded directory, so the
         // directory is encoded once with Offset 0 just to measure it. This holds because the item
         // takes the same number of bytes whatever its Offset is.
         const size_t file_size = pak::kHeaderSize + pak::EncodeDirectory({item}).size();
         // Size asks for 10 bytes and PackedSize allows far more, so the end of the file is the
         // only limit: 3 bytes are read and 3 written.
         item.Offset = static_cast<uint32_t>(file_size - 3);
         tools::ArchiveBuilder builder(pak::kMethodStore);
         builder.AddItem(item);
         return builder.Finish();
       },
       "Archive: t.pak (store)\r\n"
       "[1/1] f...damaged data. 3 of 10 bytes written\r\n",
       2,
       {{"t", kFolder}, {"t/f", "CBA"}}},
      {"zlib stream cut off",
       [&] {
         return WithEntry(pak::kMethodZlib, "f", FirstBytes(stored_stream, 7 + 100), 1000, 7 + 100);
       },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] f...damaged data. 100 of 1000 bytes written\r\n"
       "[2/2] ok...done\r\n",
       2,
       {{"t", kFolder}, {"t/f", ProseText(100)}, {"t/ok", "fine"}}},
      {"zlib checksum cut off",
       [&] {
         // A zlib stream ends in a 4-byte checksum, and half of it is dropped. The text comes out
         // whole, yet the entry is damaged, since nothing confirms it: "1000 of 1000 bytes
         // written" goes with exit code 2.
         const Bytes cut = FirstBytes(stored_stream, stored_stream.size() - 2);
         return WithEntry(pak::kMethodZlib, "f", cut, 1000, static_cast<uint32_t>(cut.size()));
       },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] f...damaged data. 1000 of 1000 bytes written\r\n"
       "[2/2] ok...done\r\n",
       2,
       {{"t", kFolder}, {"t/f", ProseText(1000)}, {"t/ok", "fine"}}},
      {"zlib wrong checksum",
       [&] {
         Bytes wrong = stream;
         // The last byte belongs to the checksum, so flipping one bit leaves the compressed data
         // as it was. The 1000 bytes are right and only the comparison at the end fails.
         wrong.back() ^= 1;
         return WithEntry(pak::kMethodZlib, "f", wrong, 1000, stream_size);
       },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] f...damaged data. 1000 of 1000 bytes written\r\n"
       "[2/2] ok...done\r\n",
       2,
       {{"t", kFolder}, {"t/f", ProseText(1000)}, {"t/ok", "fine"}}},
      {"zlib stream longer than Size",
       [&] { return WithEntry(pak::kMethodZlib, "f", stream, 800, stream_size); },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] f...damaged data. 800 of 800 bytes written\r\n"
       "[2/2] ok...done\r\n",
       2,
       {{"t", kFolder}, {"t/f", ProseText(800)}, {"t/ok", "fine"}}},
      {"zlib stream shorter than Size",
       [&] { return WithEntry(pak::kMethodZlib, "f", stream, 1200, stream_size); },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] f...damaged data. 1000 of 1200 bytes written\r\n"
       "[2/2] ok...done\r\n",
       2,
       {{"t", kFolder}, {"t/f", ProseText(1000)}, {"t/ok", "fine"}}},
      {"not a zlib stream",
       [&] { return WithEntry(pak::kMethodZlib, "f", prose, 1000, 1000); },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] f...damaged data. 0 of 1000 bytes written\r\n"
       "[2/2] ok...done\r\n",
       2,
       {{"t", kFolder}, {"t/f", ""}, {"t/ok", "fine"}}},
      {"zlib stored block with a bad length check",
       [&] {
         Bytes bad = stored_stream;
         // Bytes 3 and 4 hold the block's length and bytes 5 and 6 its complement. Flipping byte 5
         // breaks the match, so the block is refused before any of its text is taken, and 0 bytes
         // come out.
         bad[5] ^= 0xFF;
         return WithEntry(pak::kMethodZlib, "f", bad, 1000, static_cast<uint32_t>(bad.size()));
       },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] f...damaged data. 0 of 1000 bytes written\r\n"
       "[2/2] ok...done\r\n",
       2,
       {{"t", kFolder}, {"t/f", ""}, {"t/ok", "fine"}}},
      {"zlib Offset past the end",
       [] {
         tools::ArchiveBuilder builder(pak::kMethodZlib);
         builder.AddItem(pak::MakeItem("f", 0xFFFFFF00, 1000, 50));
         return builder.Finish();
       },
       "Archive: t.pak (zlib)\r\n"
       "[1/1] f...damaged data. 0 of 1000 bytes written\r\n",
       2,
       {{"t", kFolder}, {"t/f", ""}}},
      {"same name twice, the later entry damaged: the earlier file is kept",
       [&] {
         tools::ArchiveBuilder builder(pak::kMethodZlib);
         builder.AddFile("f", AsBytes("the first and sound content"));
         // The data is appended after the first entry's, and its offset goes straight into the
         // item. The old file here is one the same run has just written: it is kept like a user's
         // file, and the line ends in "old file kept" instead of "written".
         builder.AddItem(pak::MakeItem("f", builder.AppendData(FirstBytes(stored_stream, 7 + 100)),
                                       1000, 7 + 100));
         return builder.Finish();
       },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] f...done\r\n"
       "[2/2] f...damaged data. 100 of 1000 bytes. old file kept\r\n",
       2,
       {{"t", kFolder}, {"t/f", "the first and sound content"}}},
      {"a user's file at the place of a cut stored entry",
       [] { return WithEntry(pak::kMethodStore, "f", AsBytes("abcdef"), 10, 6); },
       "Archive: t.pak (store)\r\n"
       "[1/2] f...damaged data. 6 of 10 bytes. old file kept\r\n"
       "[2/2] ok...done\r\n",
       2,
       {{"t", kFolder}, {"t/f", "the user's file"}, {"t/ok", "fine"}},
       [](const TempDir& dir) {
         // The data is the same as in the first row, 6 bytes of 10. Only the file placed here
         // makes the difference between a partial file written and the old one kept.
         MakeFolder(dir / "t");
         WriteText(dir / "t/f", "the user's file");
       }},
  });
}

// The error is paired with its two wordings here so that the tables below name the error and hold
// for both builds. The Linux text is that of ENOTDIR, and the one in the next function that of
// EISDIR.
std::string NotADirectory() { return SystemText("Not a directory", "Directory name invalid."); }
std::string IsADirectory() { return SystemText("Is a directory", "Access denied."); }

TEST(EntryTest, WriteErrorsAreReportedAndTheRunGoesOn) {
  CheckEntryCases({
      {"a file where the output folder goes",
       [] {
         // The output folder itself cannot be made, so a file, a folder entry and a file inside
         // that folder each fail with the same reason. The run still goes through all three, and
         // the file called "t" keeps its content.
         tools::ArchiveBuilder builder(pak::kMethodStore);
         builder.AddFile("a.txt", AsBytes("A"));
         builder.AddFolder("d/");
         builder.AddFile("d/b.txt", AsBytes("B"));
         return builder.Finish();
       },
       "Archive: t.pak (store)\r\n"
       "[1/3] a.txt...write error. " +
           NotADirectory() + "\r\n" + "[2/3] d/...write error. " + NotADirectory() + "\r\n" +
           "[3/3] d/b.txt...write error. " + NotADirectory() + "\r\n",
       2,
       {{"t", "a file, not a folder"}},
       [](const TempDir& dir) { WriteText(dir / "t", "a file, not a folder"); }},
      {"a file where a nested folder goes",
       [] {
         // Only the entry whose path leads through t/d fails. The entry after it needs no such
         // folder and is done, so a failed folder does not spoil the output folder for the rest.
         tools::ArchiveBuilder builder(pak::kMethodZlib);
         builder.AddFile("d/b.txt", AsBytes("B"));
         builder.AddFile("c.txt", AsBytes("C"));
         return builder.Finish();
       },
       "Archive: t.pak (zlib)\r\n"
       "[1/2] d/b.txt...write error. " +
           NotADirectory() +
           "\r\n"
           "[2/2] c.txt...done\r\n",
       2,
       {{"t", kFolder}, {"t/d", "in the way"}, {"t/c.txt", "C"}},
       [](const TempDir& dir) {
         MakeFolder(dir / "t");
         WriteText(dir / "t/d", "in the way");
       }},
      {"a folder at the file's path",
       [] {
         tools::ArchiveBuilder builder(pak::kMethodStore);
         builder.AddFile("x", AsBytes("X"));
         builder.AddFile("y", AsBytes("Y"));
         return builder.Finish();
       },
       "Archive: t.pak (store)\r\n"
       "[1/2] x...write error. " +
           IsADirectory() +
           "\r\n"
           "[2/2] y...done\r\n",
       2,
       {{"t", kFolder}, {"t/x", kFolder}, {"t/x/keep", "kept"}, {"t/y", "Y"}},
       [](const TempDir& dir) {
         MakeFolder(dir / "t");
         MakeFolder(dir / "t/x");
         // The file inside makes the folder non-empty and shows that it is left alone: neither the
         // folder nor what it holds is removed to make room for the entry "x".
         WriteText(dir / "t/x/keep", "kept");
       }},
      {"a name ending in / with data",
       [] {
         tools::ArchiveBuilder builder(pak::kMethodStore);
         // With data the entry is no folder entry, so it goes to the writing step. The folder t/d
         // is made on the way, as the slash asks, and then no file name is left to write to; the
         // folder stays after the error.
         builder.AddFile("d/", AsBytes("data"));
         return builder.Finish();
       },
       "Archive: t.pak (store)\r\n"
       "[1/1] d/...write error. " +
           SystemText("Is a directory", "Invalid name.") + "\r\n",
       2,
       {{"t", kFolder}, {"t/d", kFolder}}},
  });
}

// An archive of `method` holding `names`: those ending in "/" are folder
// entries, the others files holding "F".
Bytes Entries(uint8_t method, std::initializer_list<std::string> names) {
  tools::ArchiveBuilder builder(method);
  for (const std::string& name : names) {
    // The check for an empty name must come first, as back() on an empty string is undefined.
    if (!name.empty() && name.back() == '/') {
      builder.AddFolder(name);
    } else {
      builder.AddFile(name, AsBytes("F"));
    }
  }
  return builder.Finish();
}

// A folder entry is a folder only when its folder stands afterwards; else it
// gets the system's reason for the folder that could not be made, and so do
// the files inside that folder.
TEST(EntryTest, FoldersThatCannotBeMadeGiveWriteErrors) {
  // 300 bytes is over the 255 that Linux allows for one part of a path, so the name fails at once
  // and no folder is made for it.
  const std::string long_name(300, 'A');
  // 20 folders of 250 bytes: with "t/" in front the path passes 4096 bytes
  // at the 17th, so 16 of them can be made.
  const std::string part(250, 'd');
  // Each part takes 251 bytes with its slash, so the name comes to 5020 bytes. It ends in a slash,
  // which makes it a folder entry for Entries as it stands, and "f" added to it gives a file
  // inside that folder.
  std::string deep;
  for (int i = 0; i < 20; ++i) deep += part + "/";
  Tree deep_tree = {{"t", kFolder}};
  std::string folder = "t";
  // After 16 rounds the path has 1 + 16 * 251 = 4017 bytes; a 17th part would make it 4268. The
  // folders made before the failure are not taken back, so each level is expected in the tree.
  for (int i = 0; i < 16; ++i) {
    folder += "/" + part;
    deep_tree[folder] = kFolder;
  }
  deep_tree["t/ok"] = "F";
  const std::string too_long = "File name too long";
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    SCOPED_TRACE(console::MethodName(method));
    const std::string head =
        std::string("Archive: t.pak (") + console::MethodName(method) + ")\r\n";
    CheckEntryCases({
        {"a folder name over 255 bytes",
         [&] {
           return Entries(method, {long_name + "/", long_name + "/f", "ok"});
         },
         head + "[1/3] " + long_name + "/...write error. " + too_long + "\r\n" + "[2/3] " +
             long_name + "/f...write error. " + too_long + "\r\n" + "[3/3] ok...done\r\n",
         2,
         {{"t", kFolder}, {"t/ok", "F"}},
         nullptr,
         "Linux's own name limit"},
        {"a path of 5 KB",
         [&] {
           return Entries(method, {deep, deep + "f", "ok"});
         },
         head + "[1/3] " + deep + "...write error. " + too_long + "\r\n" + "[2/3] " + deep +
             "f...write error. " + too_long + "\r\n" + "[3/3] ok...done\r\n",
         2, deep_tree, nullptr, "Linux's own path limit"},
        {"a folder entry after a file of the same name",
         [&] {
           // The order of the names matters: "x" is written first as a file, so "x/" and "x/f"
           // meet a file made by this same run. That file must come through with its content.
           return Entries(method, {"x", "x/", "x/f", "ok"});
         },
         head + "[1/4] x...done\r\n" + "[2/4] x/...write error. " + NotADirectory() + "\r\n" +
             "[3/4] x/f...write error. " + NotADirectory() + "\r\n" + "[4/4] ok...done\r\n",
         2,
         {{"t", kFolder}, {"t/x", "F"}, {"t/ok", "F"}}},
        {"a folder entry inside a file",
         [&] {
           // Here the obstacle is a part in the middle of the path and not the last one: "f" is a
           // file, so "sub" cannot be made below it, and "g" fails for the same reason.
           return Entries(method, {"f", "f/sub/", "f/sub/g", "ok"});
         },
         head + "[1/4] f...done\r\n" + "[2/4] f/sub/...write error. " + NotADirectory() + "\r\n" +
             "[3/4] f/sub/g...write error. " + NotADirectory() + "\r\n" + "[4/4] ok...done\r\n",
         2,
         {{"t", kFolder}, {"t/f", "F"}, {"t/ok", "F"}}},
        {"a file already at the folder's place",
         [&] {
           return Entries(method, {"d/", "d/g", "ok"});
         },
         head + "[1/3] d/...write error. " + NotADirectory() + "\r\n" +
             "[2/3] d/g...write error. " + NotADirectory() + "\r\n" + "[3/3] ok...done\r\n",
         2,
         {{"t", kFolder}, {"t/d", "the user's file"}, {"t/ok", "F"}},
         [](const TempDir& dir) {
           MakeFolder(dir / "t");
           WriteText(dir / "t/d", "the user's file");
         }},
        {"a link to nothing at the folder's place",
         [&] {
           return Entries(method, {"d/", "d/g", "ok"});
         },
         head + "[1/3] d/...write error. No such file or directory\r\n" +
             "[2/3] d/g...write error. No such file or directory\r\n" + "[3/3] ok...done\r\n",
         2,
         {{"t", kFolder}, {"t/d", "<symlink to nowhere>"}, {"t/ok", "F"}},
         [](const TempDir& dir) {
           MakeFolder(dir / "t");
           // The link's target is relative to "t", so following it would lead to t/nowhere. The
           // expected tree has the link unchanged and no such folder: the link is neither replaced
           // nor followed to make its target.
           MakeSymlink("nowhere", dir / "t/d");
         },
         "symbolic links"},
    });
  }
}

// Where permission bits stop the program, a folder it may not make gives
// that reason, for the folder entry and for the files inside it.
TEST(EntryTest, AFolderThatMayNotBeMadeGivesItsReason) {
  SKIP_UNDER_WINE("permission bits, and a user other than root");
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    SCOPED_TRACE(console::MethodName(method));
    TempDir dir;
    // Another user has to enter this folder and read t.pak, which 0755 allows whatever mode the
    // folder was made with.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const Bytes archive = Entries(method, {"f", "d/", "d/g"});
    WriteBytes(dir / "t.pak", archive);
    MakeFolder(dir / "t");
    // With 0555 the folder can be entered and listed but nothing can be made in it. It must
    // already exist with this mode before the run, or the program would make a "t" of its own.
    ASSERT_EQ(::chmod((dir / "t").c_str(), 0555), 0);
    RunOptions options;
    // Root is not held back by permission bits, so as root the three entries would simply be
    // written.
    options.as_ordinary_user = true;
    const RunResult run = RunQuorvane(dir.path(), {"t.pak"}, options);
    // This has to come before the checks: when the change of user fails, the output says nothing
    // about the entries, and the test is skipped instead of failed.
    if (run.err == kCannotDropRoot) GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_RUN(run, 2,
               kBanner + "Archive: t.pak (" + console::MethodName(method) + ")\r\n" +
                   "[1/3] f...write error. Permission denied\r\n"
                   "[2/3] d/...write error. Permission denied\r\n"
                   "[3/3] d/g...write error. Permission denied\r\n");
    // The folder "t" is empty: neither the folder "d" nor a temporary file was left by the three
    // failures.
    EXPECT_EQ(SnapshotTree(dir.path()), (Tree{{"t.pak", AsText(archive)}, {"t", kFolder}}));
  }
}

// With RLIMIT_FSIZE below an entry's size the write fails with EFBIG; the
// program must not die of SIGXFSZ and goes on with the next entry. The file
// already at the failed entry's place stays as it was, and no temporary
// file is left beside it.
TEST(EntryTest, FileSizeLimitGivesWriteErrorAndKeepsTheOldFile) {
  SKIP_UNDER_WINE("the file size limit is set with setrlimit in the child");
  // The three sizes stand around the limit of 1000 set below: exactly at it, which is still
  // allowed, above it, and well under it.
  const Bytes exact = NoiseBytes(1000, 1);
  const Bytes big = NoiseBytes(5000, 2);
  const Bytes small = NoiseBytes(300, 3);
  const struct {
    uint8_t method;
    const char* name;
  } methods[] = {{pak::kMethodStore, "store"}, {pak::kMethodZlib, "zlib"}};
  for (const auto& method : methods) {
    SCOPED_TRACE(method.name);
    tools::ArchiveBuilder builder(method.method);
    builder.AddFile("exact.bin", exact);
    builder.AddFile("big.bin", big);
    builder.AddFile("small.bin", small);
    // Nothing is at its place: it is made there, and removed on the error.
    builder.AddFile("fresh.bin", big);
    const Bytes archive = builder.Finish();
    TempDir dir;
    WriteBytes(dir / "t.pak", archive);
    MakeFolder(dir / "t");
    WriteText(dir / "t/big.bin", "the user's old big.bin");
    // This old file is replaced while big.bin's is kept, which shows that replacing still works
    // after the failed write just before it.
    WriteText(dir / "t/small.bin", "old small.bin");
    RunOptions options;
    // The limit holds for the program's process, not for this one, so the archive written above
    // may be larger than 1000 bytes.
    options.file_size_limit = 1000;
    EXPECT_RUN(RunQuorvane(dir.path(), {"t.pak"}, options), 2,
               kBanner + "Archive: t.pak (" + method.name + ")\r\n" +
                   "[1/4] exact.bin...done\r\n"
                   "[2/4] big.bin...write error. File too large\r\n"
                   "[3/4] small.bin...done\r\n"
                   "[4/4] fresh.bin...write error. File too large\r\n");
    // There is no fresh.bin here: part of it could be written before the limit, but after a write
    // error the part is removed, unlike damaged data, which is kept as far as it goes.
    const Tree expected = {{"t.pak", AsText(archive)},
                           {"t", kFolder},
                           {"t/exact.bin", AsText(exact)},
                           {"t/big.bin", "the user's old big.bin"},
                           {"t/small.bin", AsText(small)}};
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

// The same for stored entries of many pieces, each way a file is made: ahead
// of its turn, by the main thread (a name with a `~` is made alone, at its
// turn), and beside a file there; nothing is left of a file made where
// nothing was, and the entries after it are made.
TEST(EntryTest, FileSizeLimitStopsBigStoredEntriesHoweverTheirFilesAreMade) {
  SKIP_UNDER_WINE("the file size limit is set with setrlimit in the child");
  // With the limit of 100000 below, 90000 bytes fit and 300000 do not. The fitting entries stand
  // first and last, with the three failures between them.
  const Bytes fits = NoiseBytes(90000, 4);
  const Bytes big = NoiseBytes(300000, 5);
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile("fits.bin", fits);
  builder.AddFile("fresh.bin", big);
  builder.AddFile("alone~.bin", big);
  builder.AddFile("old.bin", big);
  builder.AddFile("after.bin", fits);
  const Bytes archive = builder.Finish();
  TempDir dir;
  WriteBytes(dir / "t.pak", archive);
  MakeFolder(dir / "t");
  // Of the three big entries only this one finds a file at its place, so its data goes beside the
  // old file and the failure must not reach that file.
  WriteText(dir / "t/old.bin", "the user's old old.bin");
  RunOptions options;
  options.file_size_limit = 100000;
  EXPECT_RUN(RunQuorvane(dir.path(), {"t.pak"}, options), 2,
             kBanner +
                 "Archive: t.pak (store)\r\n"
                 "[1/5] fits.bin...done\r\n"
                 "[2/5] fresh.bin...write error. File too large\r\n"
                 "[3/5] alone~.bin...write error. File too large\r\n"
                 "[4/5] old.bin...write error. File too large\r\n"
                 "[5/5] after.bin...done\r\n");
  // Neither fresh.bin nor alone~.bin is listed, so no shortened file may remain from them, and
  // old.bin has its old text. The last entry is compared byte for byte, so the failures before it
  // must not disturb its data.
  const Tree expected = {{"t.pak", AsText(archive)},
                         {"t", kFolder},
                         {"t/fits.bin", AsText(fits)},
                         {"t/old.bin", "the user's old old.bin"},
                         {"t/after.bin", AsText(fits)}};
  EXPECT_EQ(SnapshotTree(dir.path()), expected);
}

}  // namespace
}  // namespace e2e
