/*
 * Checks that the library reads from an archive the same bytes the extractor writes from it, and
 * calls the same entries damaged. Each way of reading is reduced to a ReadResult, which
 * ExpectReadsAsTheExtractorWrites compares with the extractor's files; samples, crafted archives
 * and streams cut at every length are put through it. The remaining tests cover opening: names and
 * lookup, refusals with their reasons, a caller's own source, and a stream that outlives its
 * archive. Archives built here are finished in memory, and those opened by path are first written
 * to a temporary folder.
 */
#include "quorvane/archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extract/archive_extractor.h"
#include "pak/archive_file.h"
#include "pak/directory_reader.h"
#include "pak/header.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace quorvane {
namespace {

using pak::Bytes;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// What reading an entry gave: its bytes, or what could be recovered.
struct ReadResult {
  Bytes bytes;
  // Set when reading threw DamagedEntry or, on the extractor's side, when the entry ended as
  // kDamaged.
  bool damaged = false;
};

// A damaged entry still gives bytes: Read throws, and the exception carries what was recovered.
// The sizes it reports are checked against those bytes and against the entry.
ReadResult ReadWhole(const Archive& archive, const Entry& entry) {
  ReadResult result;
  try {
    result.bytes = archive.Read(entry);
  } catch (const DamagedEntry& damaged) {
    result.bytes = damaged.recovered();
    result.damaged = true;
    EXPECT_EQ(damaged.recovered_size(), result.bytes.size());
    EXPECT_EQ(damaged.size(), entry.size);
  }
  return result;
}

// Reads at most `piece` bytes at a time until Read returns 0. Damage shows up as an exception only
// after the recovered bytes were handed out, so by then they are already in the result.
ReadResult ReadStreamed(const Archive& archive, const Entry& entry, size_t piece) {
  ReadResult result;
  EntryStream stream = archive.OpenEntry(entry);
  Bytes buffer(piece);
  try {
    while (const size_t got = stream.Read(buffer.data(), buffer.size())) {
      EXPECT_LE(got, piece);
      result.bytes.insert(result.bytes.end(), buffer.begin(),
                          buffer.begin() + static_cast<std::ptrdiff_t>(got));
    }
  } catch (const DamagedEntry& damaged) {
    result.damaged = true;
    EXPECT_TRUE(damaged.recovered().empty());  // the stream gave them already
    EXPECT_EQ(damaged.recovered_size(), result.bytes.size());
  }
  // Holds after damage too: the position counts the bytes given, not the size the entry claims.
  EXPECT_EQ(stream.position(), result.bytes.size());
  return result;
}

// ReadInto a buffer of exactly the entry's size.
ReadResult ReadIntoMemory(const Archive& archive, const Entry& entry) {
  ReadResult result;
  Bytes buffer(static_cast<size_t>(entry.size));
  size_t got = 0;
  try {
    // When this throws, `got` keeps its 0, so the handler takes the count from the exception; the
    // recovered bytes themselves are already in `buffer`.
    got = archive.ReadInto(entry, buffer.data(), buffer.size());
  } catch (const DamagedEntry& damaged) {
    result.damaged = true;
    EXPECT_TRUE(damaged.recovered().empty());
    got = static_cast<size_t>(damaged.recovered_size());
  }
  result.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  // A buffer one byte short must be refused, even for a damaged entry. Folders are left out
  // because their size may be 0, where size() - 1 would wrap to a huge number.
  if (!entry.is_folder) {
    EXPECT_THROW(archive.ReadInto(entry, buffer.data(), buffer.size() - 1), Error);
  }
  return result;
}

// What the extractor makes of every entry of the archive at `path`, each
// entry into a folder of its own, so that no entry finds another's file:
// the file it writes (none for a folder) and whether it called the entry
// damaged.
std::vector<ReadResult> ExtractorResults(const std::string& path, unsigned workers) {
  // Goes through the pak code directly instead of Archive::Open, so the expected results do not
  // depend on the class under test.
  pak::ArchiveFile file;
  const platform::Outcome<platform::InputFile::OpenStatus> opened = file.Open(path);
  EXPECT_TRUE(opened.Is(platform::InputFile::OpenStatus::kOpened)) << opened.message;
  pak::TPAKHeader header;
  EXPECT_TRUE(pak::CheckHeader(file, header));
  const pak::DirectoryResult directory = pak::ReadDirectory(file, header);
  EXPECT_EQ(directory.status, pak::DirectoryStatus::kLoaded);
  std::vector<ReadResult> results;
  TempDir out;
  for (size_t i = 0; i < directory.items.size(); ++i) {
    // A directory of just this item, which is why ExtractEntry is given 0 whatever `i` is.
    const pak::TPAKDirectory one{directory.items[i]};
    const std::string prefix = out / std::to_string(i) + "/";
    extract::ArchiveExtractor extractor(file, header.Method, one, prefix, workers);
    const extract::EntryOutcome outcome = extractor.ExtractEntry(0);
    // Another end, such as a failed write, would say nothing about the archive's bytes, so it
    // fails the test instead of passing for an empty result.
    EXPECT_TRUE(outcome.end == extract::EntryEnd::kDone ||
                outcome.end == extract::EntryEnd::kDamaged ||
                outcome.end == extract::EntryEnd::kFolder)
        << "entry " << i;
    ReadResult result;
    result.damaged = outcome.end == extract::EntryEnd::kDamaged;
    if (outcome.end != extract::EntryEnd::kFolder) {
      // Read for damaged entries as well: nothing stood in this fresh folder, so the extractor
      // leaves there what it could recover.
      result.bytes = ReadBytes(prefix + directory.items[i].Name);
    }
    results.push_back(result);
  }
  return results;
}

// Read, whole and streamed in pieces of every size in the table, gives
// what the extractor writes, and calls damaged what it calls damaged.
void ExpectReadsAsTheExtractorWrites(const std::string& path) {
  const Archive archive = Archive::Open(path);
  // The extractor must give the same files with no workers and with two; Read is compared with
  // both.
  for (const unsigned workers : {0u, 2u}) {
    const std::vector<ReadResult> written = ExtractorResults(path, workers);
    // Stops here on a mismatch, since the loop below uses each entry's index to look into
    // `written`.
    ASSERT_EQ(written.size(), archive.entries().size());
    for (const Entry& entry : archive.entries()) {
      SCOPED_TRACE("entry " + std::to_string(entry.index) + ", " + std::to_string(workers) +
                   " workers");
      const ReadResult whole = ReadWhole(archive, entry);
      EXPECT_EQ(whole.bytes, written[entry.index].bytes);
      EXPECT_EQ(whole.damaged, written[entry.index].damaged);
      // The remaining checks compare the library's reads with each other and do not involve the
      // extractor, so one round is enough.
      if (workers != 0) continue;
      // ReadIntoMemory allocates the size an entry claims. The limit of 64 MiB keeps the "huge
      // Size" entry, which claims almost 4 GiB, from being allocated.
      if (entry.size <= (64u << 20)) {
        const ReadResult into = ReadIntoMemory(archive, entry);
        EXPECT_EQ(into.bytes, whole.bytes);
        EXPECT_EQ(into.damaged, whole.damaged);
      }
      // From single bytes to 1 MiB, so that piece boundaries fall at many places in an entry and,
      // for small entries, one call can ask for more than there is.
      for (const size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
        const ReadResult streamed = ReadStreamed(archive, entry, piece);
        EXPECT_EQ(streamed.bytes, whole.bytes) << "pieces of " << piece;
        EXPECT_EQ(streamed.damaged, whole.damaged) << "pieces of " << piece;
      }
    }
  }
}

TEST(ArchiveReadTest, EverySampleReadsAsTheExtractorWritesIt) {
  for (const char* sample : {"sample-store.pak", "sample-zlib.pak"}) {
    SCOPED_TRACE(sample);
    ExpectReadsAsTheExtractorWrites(std::string(QUORVANE_SAMPLES_DIR) + "/" + sample);
  }
}

// The same size has to give the same bytes on each call: AStreamKeepsItsArchiveOpen builds
// Content(3000) once for the archive and again to compare.
Bytes Content(size_t size) { return testing_support::LettersAndNoise(size, 4242, 64, 3); }

// Works on its own copy and changes one bit, so the length stays the same; 0x41 becomes 0x51. A
// position past the end throws from at().
Bytes Flipped(Bytes bytes, size_t position) {
  bytes.at(position) ^= 0x10;
  return bytes;
}

// `build` adds its items to a builder already made for `method`; the test finishes the archive
// afterwards.
struct CraftedCase {
  const char* what;
  uint8_t method;
  std::function<void(tools::ArchiveBuilder&)> build;
};

// Entries sound and damaged, each kind of damage the extractor tells
// apart, small and large enough to be inflated in pieces.
TEST(ArchiveReadTest, CraftedEntriesReadAsTheExtractorWritesThem) {
  const Bytes content = Content(5000);
  const Bytes stream = tools::CompressZlib(content, 6);
  // 5 MiB, the large content that the test's big entries are made from.
  const Bytes big = Content(5 << 20);
  const Bytes big_stream = tools::CompressZlib(big, 1);
  // A zlib stream ends with the checksum of its content, so changing the last byte leaves the
  // compressed data intact and only the final check fails.
  const Bytes bad_checksum = Flipped(stream, stream.size() - 1);
  // A third of the way in, the change hits the compressed data itself, so inflating goes wrong
  // before the end or gives other bytes.
  const Bytes flipped = Flipped(stream, stream.size() / 3);
  const Bytes big_flipped = Flipped(big_stream, big_stream.size() / 2);
  const auto packed = [](const Bytes& bytes) { return static_cast<uint32_t>(bytes.size()); };
  const CraftedCase cases[] = {
      {"stored: sound, short, Size below PackedSize, past the end, offset past the end",
       pak::kMethodStore,
       [&](tools::ArchiveBuilder& b) {
         // MakeItem takes the name, the offset, Size and then PackedSize; the entries below differ
         // in which of these disagree with the data.
         b.AddItem(pak::MakeItem("sound", b.AppendData(content), 5000, 5000));
         // Size promises 5000 bytes, but PackedSize allows only 100.
         b.AddItem(pak::MakeItem("short", b.AppendData(content), 5000, 100));
         b.AddItem(pak::MakeItem("less", b.AppendData(content), 100, 5000));
         // Starts 10 bytes before the end of its own data, so the 5000 bytes it claims run on past
         // that data.
         b.AddItem(pak::MakeItem("past", b.AppendData(content) + 4990, 5000, 5000));
         // The offset is 4294967280, far beyond the end of this small file.
         b.AddItem(pak::MakeItem("offset", 0xFFFFFFF0u, 10, 10));
         b.AddItem(pak::MakeItem("folder/", 0, 0, 0));
         b.AddItem(pak::MakeItem("sized folder", 0, 10, 0));
       }},
      {"zlib: sound, longer and shorter than Size, broken, checksum, big", pak::kMethodZlib,
       [&](tools::ArchiveBuilder& b) {
         b.AddItem(pak::MakeItem("sound", b.AppendData(stream), 5000, packed(stream)));
         // The stream holds 5000 bytes but Size says 1000; the next entry is the opposite, with
         // Size 1000 more than the stream gives.
         b.AddItem(pak::MakeItem("longer", b.AppendData(stream), 1000, packed(stream)));
         b.AddItem(pak::MakeItem("shorter", b.AppendData(stream), 6000, packed(stream)));
         b.AddItem(pak::MakeItem("flipped", b.AppendData(flipped), 5000, packed(flipped)));
         b.AddItem(pak::MakeItem("checksum", b.AppendData(bad_checksum), 5000, packed(stream)));
         // Raw content in place of a stream, so inflating has no proper zlib data to start from.
         b.AddItem(pak::MakeItem("not zlib", b.AppendData(content), 5000, 5000));
         // Sound data under a Size of 4294967280: a reader that trusted Size would ask for nearly
         // 4 GiB to hold 5000 bytes.
         b.AddItem(pak::MakeItem("huge Size", b.AppendData(stream), 0xFFFFFFF0u, packed(stream)));
         b.AddItem(pak::MakeItem("offset", 0xFFFFFFF0u, 10, 10));
         b.AddItem(pak::MakeItem("folder/", 0, 0, 0));
         b.AddItem(pak::MakeItem("big", b.AppendData(big_stream), packed(big), packed(big_stream)));
         b.AddItem(pak::MakeItem("big flipped", b.AppendData(big_flipped), packed(big),
                                 packed(big_flipped)));
         // The data is all in the file, but PackedSize covers only half of it, so the stream
         // breaks off in the middle.
         b.AddItem(pak::MakeItem("big cut", b.AppendData(big_stream), packed(big),
                                 packed(big_stream) / 2));
       }},
  };
  TempDir dir;
  for (const CraftedCase& c : cases) {
    SCOPED_TRACE(c.what);
    tools::ArchiveBuilder builder(c.method);
    c.build(builder);
    // Each case overwrites the file of the one before.
    WriteBytes(dir / "crafted.pak", builder.Finish());
    ExpectReadsAsTheExtractorWrites(dir / "crafted.pak");
  }
}

// A stream cut at every length, stored and compressed.
TEST(ArchiveReadTest, EveryCutOfAnEntryReadsAsTheExtractorWritesIt) {
  const Bytes content = Content(300);
  const Bytes stream = tools::CompressZlib(content, 9);
  TempDir dir;
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    const Bytes& data = method == pak::kMethodZlib ? stream : content;
    tools::ArchiveBuilder builder(method);
    // Both ends count: length 0 is an entry with no data, and the last one is whole. Stored
    // content of 300 bytes thus makes 301 entries, each claiming a Size of 300.
    for (size_t length = 0; length <= data.size(); ++length) {
      const Bytes cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
      builder.AddItem(pak::MakeItem("cut" + std::to_string(length), builder.AppendData(cut),
                                    static_cast<uint32_t>(content.size()),
                                    static_cast<uint32_t>(length)));
    }
    WriteBytes(dir / "cuts.pak", builder.Finish());
    SCOPED_TRACE(method == pak::kMethodZlib ? "zlib" : "stored");
    ExpectReadsAsTheExtractorWrites(dir / "cuts.pak");
  }
}

TEST(ArchiveOpenTest, EntriesCarryTheirNamesSizesAndKinds) {
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFolder("maps/");
  // E9 is an accented e in code page 1252 and, standing alone before a dot, is not valid UTF-8.
  // The dot also ends the hex escape, as it is no hex digit.
  builder.AddFile("maps/caf\xE9.txt", Bytes(10, 'a'));
  builder.AddFile("twice", Bytes(3, 'b'));
  builder.AddFile("twice", Bytes(4, 'c'));
  TempDir dir;
  WriteBytes(dir / "a.pak", builder.Finish());

  const Archive utf8 = Archive::Open(dir / "a.pak");
  EXPECT_EQ(utf8.method(), Method::kZlib);
  ASSERT_EQ(utf8.entries().size(), 4u);
  EXPECT_TRUE(utf8.entries()[0].is_folder);
  EXPECT_FALSE(utf8.entries()[1].is_folder);
  EXPECT_EQ(utf8.entries()[1].name_bytes, "maps/caf\xE9.txt");
  EXPECT_EQ(utf8.entries()[1].name, "maps/caf\xE9.txt");  // as it is, not UTF-8 or not
  EXPECT_EQ(utf8.entries()[1].size, 10u);
  // Holds only while the builder's AddFile compresses at level 6, as this call does.
  EXPECT_EQ(utf8.entries()[1].packed_size, tools::CompressZlib(Bytes(10, 'a'), 6).size());
  EXPECT_EQ(utf8.entries()[3].index, 3u);

  // The same file under the other rule: E9 becomes the two bytes C3 A9 in `name`, while
  // `name_bytes` stays as stored.
  const Archive cp1252 = Archive::Open(dir / "a.pak", {NameRule::kCodePage1252});
  EXPECT_EQ(cp1252.entries()[1].name, "maps/caf\xC3\xA9.txt");
  EXPECT_EQ(cp1252.entries()[1].name_bytes, "maps/caf\xE9.txt");

  // The last of two entries of one name is the one whose file stays.
  ASSERT_NE(utf8.Find("twice"), nullptr);
  EXPECT_EQ(utf8.Find("twice")->index, 3u);
  EXPECT_EQ(utf8.Read(utf8.GetEntry("twice")), Bytes(4, 'c'));
  EXPECT_EQ(utf8.Find("maps/caf\xC3\xA9.txt"), nullptr);  // names are bytes
  EXPECT_THROW(utf8.GetEntry("absent"), EntryNotFound);
  // An entry of another archive is refused, not read at its place here.
  Entry stranger = utf8.entries()[2];
  // Index 2 is within the archive, but the entry there is called "twice"; the differing name alone
  // must be enough to refuse it.
  stranger.name_bytes = "other";
  EXPECT_THROW(utf8.Read(stranger), EntryNotFound);
  // Now the index is past the four entries, so it has to be refused before anything is looked up
  // with it.
  stranger.index = 99;
  EXPECT_THROW(utf8.OpenEntry(stranger), EntryNotFound);
}

// `damaged_directory` tells the two stages apart: false when the header is refused, true when the
// header passes and reading the directory fails.
struct RefusedCase {
  const char* what;
  Bytes file;
  std::string reason;  // as `quorvane -t` gives it in brackets
  bool damaged_directory;
};

TEST(ArchiveOpenTest, FilesThatAreNoArchiveAreRefusedWithTheTestsReasons) {
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile("a", Bytes(100, 'a'));
  const Bytes sound = builder.Finish();
  // Three bytes are missing while the expected reason says "at least 2": the message gives a lower
  // bound, not the exact number.
  const Bytes cut_directory(sound.begin(), sound.end() - 3);
  // A header of five bytes whose directory starts at 5, right behind it, followed by a count of
  // 2147483647 entries. This takes Load's range error path, which gives no reason, so an empty one
  // is expected.
  Bytes huge_count = {0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  // The reasons can be worked out from the bytes: a directory said to start at 100 in a file of 5
  // bytes starts 95 past its end.
  const RefusedCase cases[] = {
      {"empty", {}, "shorter than a header: 0 of 5 bytes", false},
      {"four bytes", {0, 5, 0, 0}, "shorter than a header: 4 of 5 bytes", false},
      {"method 2", {2, 5, 0, 0, 0, 0, 0, 0, 0}, "a method byte of 2", false},
      {"directory past the end",
       {1, 100, 0, 0, 0},
       "the directory starts 95 bytes past the end of the file",
       false},
      {"directory cut short", cut_directory,
       "cut short: the directory ends at least 2 bytes past the end of the file", true},
      {"entry count no list can have", huge_count, "", true},
  };
  TempDir dir;
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "x.pak", c.file);
    try {
      Archive::Open(dir / "x.pak");
      // Reached only when Open did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << "opened";
    } catch (const NotAnArchive& refused) {
      EXPECT_EQ(refused.reason(), c.reason);
      EXPECT_EQ(refused.damaged_directory(), c.damaged_directory);
      // The path is in the message but not in reason(), since it is put in front only when the
      // message is made.
      EXPECT_NE(std::string(refused.what()).find(dir / "x.pak"), std::string::npos);
    }
  }
  try {
    Archive::Open(dir.path());
    ADD_FAILURE() << "a folder opened";
  } catch (const NotAnArchive& refused) {
    EXPECT_EQ(refused.reason(), "not a file");
  }
  // A missing file is a system failure, not a bad archive, so the exception type differs from all
  // the cases above.
  EXPECT_THROW(Archive::Open(dir / "absent.pak"), FileError);
}

// Bytes in memory, read through the caller's own source; it gives nothing
// past `readable`, as a source that fails part way.
class MemorySource : public RandomAccessSource {
 public:
  // `readable` takes its value from bytes_, not from the parameter, which has been moved from by
  // then. This needs bytes_ to be declared before `readable`, because members are initialised in
  // the order of their declaration.
  explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)), readable(bytes_.size()) {}
  // Keeps reporting the full size when `readable` is lowered, so the archive learns of the missing
  // bytes only from short reads.
  uint64_t size() const override { return bytes_.size(); }
  size_t read_at(uint64_t position, void* out, size_t count) override {
    // Also keeps the subtraction below from wrapping. With `readable` at 10, a read of 5 at
    // position 8 gives 2 bytes, and one at position 10 gives 0.
    if (position >= readable) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, readable - position));
    std::memcpy(out, bytes_.data() + position, n);
    return n;
  }

 private:
  Bytes bytes_;

 public:
  uint64_t readable;
};

TEST(ArchiveOpenTest, ACallersSourceReadsAsAFileOfItsBytes) {
  const Bytes content = Content(20000);
  const Bytes stream = tools::CompressZlib(content, 6);
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFile("first", content);
  builder.AddFile("second", Bytes(content.begin(), content.begin() + 999));
  auto source = std::make_shared<MemorySource>(builder.Finish());
  // The test keeps its own pointer to the source, so that it can cut the bytes off after the
  // archive is open.
  const Archive archive = Archive::Open(source);
  EXPECT_EQ(archive.Read(archive.GetEntry("first")), content);
  EXPECT_EQ(archive.Read(archive.GetEntry("second")),
            Bytes(content.begin(), content.begin() + 999));

  // The source stops giving bytes in the middle of the first entry's
  // stream: the entry gives what a stream cut there gives.
  const size_t kept = stream.size() / 2;
  // The first entry's stream lies right behind the header, so this leaves exactly `kept` bytes of
  // it. The directory, further on, was already read by Open and is not needed again.
  source->readable = pak::kHeaderSize + kept;
  const ReadResult got = ReadWhole(archive, archive.GetEntry("first"));
  EXPECT_TRUE(got.damaged);
  EXPECT_FALSE(got.bytes.empty());
  EXPECT_EQ(ReadStreamed(archive, archive.GetEntry("first"), 333).bytes, got.bytes);
  // The same cut made in a real file: Size still gives the whole content, and PackedSize only the
  // `kept` bytes. Both must recover the same bytes.
  tools::ArchiveBuilder cut(pak::kMethodZlib);
  cut.AddItem(pak::MakeItem(
      "first",
      cut.AppendData(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(kept))),
      static_cast<uint32_t>(content.size()), static_cast<uint32_t>(kept)));
  TempDir dir;
  WriteBytes(dir / "cut.pak", cut.Finish());
  const Archive cut_archive = Archive::Open(dir / "cut.pak");
  EXPECT_EQ(got.bytes, ReadWhole(cut_archive, cut_archive.entries()[0]).bytes);
}

TEST(ArchiveOpenTest, AStreamKeepsItsArchiveOpen) {
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFile("a", Content(3000));
  TempDir dir;
  WriteBytes(dir / "a.pak", builder.Finish());
  // Declared outside the block through a pointer, so that the stream can be made from the archive
  // and still be there once the archive is destroyed.
  std::unique_ptr<EntryStream> stream;
  {
    const Archive archive = Archive::Open(dir / "a.pak");
    stream = std::make_unique<EntryStream>(archive.OpenEntry(archive.entries()[0]));
  }
  // Larger than the 3000 bytes of content, so the last call still has room to fill and its 0 means
  // the end of the entry, not a full buffer.
  Bytes out(5000);
  size_t total = 0;
  while (const size_t got = stream->Read(out.data() + total, out.size() - total)) total += got;
  EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(total)), Content(3000));
  // The entry's description must outlive the Archive as well, not just the bytes.
  EXPECT_EQ(stream->entry().name_bytes, "a");
}

}  // namespace
}  // namespace quorvane
