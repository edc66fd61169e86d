// The entry reader held to zlib inflating each entry whole into room for
// its declared size, as extracting does: every class of offset, fresh and
// after a pass that left checkpoints, damaged entries, memory, and threads.
#include "core/entry_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "codec/adler32.h"
#include "codec/entry_data.h"
#include "codec/inflate_entry.h"
#include "codec/part_deflate.h"
#include "core/compressed_file.h"
#include "tests/support/collecting_sink.h"
#include "tests/support/test_data.h"
#include "tests/support/zlib_stream.h"
#include "tools/archive_builder.h"

namespace core {
namespace {

using pak::Bytes;

// The checkpoint span most tests ask for, a sixteenth of the default 1 MiB, so that an entry of a
// few MiB crosses many checkpoints: 3 MiB holds 48 of them. OffsetClasses places its edges by it.
constexpr uint64_t kSpan = 64 * 1024;

// An entry as extracting it gives it: the bytes recovered, and whether it
// was whole.
struct Whole {
  Bytes bytes;
  // False for any entry that ends early, fails its checksum or does not match its declared size,
  // even when every byte was recovered.
  bool clean = false;
  // The declared size, which `bytes` falls short of when data is missing. Expect needs both: one
  // says where the entry ends, the other where its bytes stop.
  uint64_t size = 0;
};

// Gives the reference the reader is compared with, by one front-to-back inflate that uses no
// EntryReaders. It reads through `archive`, so on a CountingSource it adds to the count, and a
// test has to reset the counter after calling it.
Whole WholeOf(pak::ByteSource& archive, const pak::TPAKItem& item) {
  codec::EntryData data(archive, item.Offset, item.PackedSize);
  testing_support::CollectingSink sink;
  std::vector<uint8_t> input(64 * 1024);
  std::vector<uint8_t> output(256 * 1024);
  const codec::InflateOutcome inflated = codec::InflateEntry(data, item.Size, sink, input, output);
  // A clean end alone is not enough: a stream of 700000 bytes declared as 705000 ends well but
  // short, and has to count as damaged.
  return {sink.bytes, inflated.Is(codec::InflateEnd::kCleanEnd) && inflated.bytes == item.Size,
          item.Size};
}

// What Expect predicts for one read: the exact bytes to be copied out and the end to be reported
// with them.
struct Expected {
  Bytes bytes;
  ReadEnd end;
};

// What a read of `count` bytes at `offset` must give.
Expected Expect(const Whole& whole, uint64_t offset, size_t count) {
  const uint64_t held = whole.bytes.size();
  // Tested first, because a read at or past the end gives no bytes yet still has to tell a damaged
  // entry from a clean one.
  if (offset >= whole.size) return {{}, whole.clean ? ReadEnd::kDone : ReadEnd::kDamaged};
  // With a declared size of 700000 and 350000 bytes held, a read of 100000 at 300000 stops at
  // 400000. It gets the 50000 bytes up to 350000 and then kDamaged.
  const uint64_t stop = std::min<uint64_t>(whole.size, offset + count);
  Expected expected{{}, ReadEnd::kDamaged};
  // Skips reads that start at or after the last byte held. Without this test an offset of 360000
  // in that entry would put the first iterator beyond the end of `bytes`.
  if (offset < std::min(stop, held)) {
    expected.bytes.assign(whole.bytes.begin() + offset, whole.bytes.begin() + std::min(stop, held));
  }
  // A read that stops short of the declared end is done if its bytes are all held, whatever is
  // wrong further on. One that reaches the end is done only for a clean entry: with just the
  // checksum wrong, every byte comes out and the last read still says kDamaged.
  if (stop <= held && (stop < whole.size || whole.clean)) expected.end = ReadEnd::kDone;
  return expected;
}

void ExpectRead(EntryReaders& readers, size_t index, const pak::TPAKItem& item, const Whole& whole,
                uint64_t offset, size_t count) {
  SCOPED_TRACE("offset " + std::to_string(offset) + ", count " + std::to_string(count));
  // Filled with a nonzero pattern, so that bytes reported as copied but never written do not pass
  // for zeros in the content.
  Bytes out(count, 0xA5);
  const ReadOutcome outcome =
      readers.ReadAt(index, item, pak::kMethodZlib, offset, out.data(), out.size());
  const Expected expected = Expect(whole, offset, count);
  EXPECT_EQ(outcome.end, expected.end);
  // A failed ASSERT returns from this helper only. The calling test goes on to its next offset,
  // and the trace above tells which read failed.
  ASSERT_EQ(outcome.bytes, expected.bytes.size());
  EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), out.begin()));
}

// Runs of one byte, some long: zlib makes blocks of several MiB of them.
Bytes Runs(size_t size, uint32_t seed) {
  testing_support::NoiseSource noise(seed);
  Bytes bytes;
  while (bytes.size() < size) {
    const size_t run = (size_t{noise.Next()} << 10) + noise.Next();
    // The last run is clipped to what is left, so the result is exactly `size` bytes long whatever
    // lengths were drawn.
    bytes.insert(bytes.end(), std::min(run, size - bytes.size()), noise.Next());
  }
  return bytes;
}

// A zlib stream made as the packer makes a big file's: in parts, each
// deflated on its own after the 32 KiB before it.
Bytes PackedInParts(const Bytes& content, size_t part_bytes, int level) {
  const auto header = codec::ZlibHeader(level);
  Bytes stream(header.begin(), header.end());
  // One compressor state serves all the parts in turn. What links a part to the one before is the
  // history passed with it.
  CompressorState state(level);
  for (size_t at = 0; at < content.size(); at += part_bytes) {
    // The first part has no history, and later ones have as much as lies before them up to the
    // limit. Content of 3 MiB + 12345 in parts of 512 KiB makes seven parts, the last of 12345
    // bytes.
    const size_t history = std::min(at, codec::kPartHistoryBytes);
    const size_t size = std::min(part_bytes, content.size() - at);
    // The pointer starts at the history, not at the part: `history` bytes to refer back to, then
    // `size` bytes to compress. The last argument is true for the final part alone, since the
    // joined parts must form one deflate stream and that can end only once.
    const CompressedFile part = CompressPartBytes(content.data() + at - history, history, size,
                                                  at + size == content.size(), state);
    stream.insert(stream.end(), part.stream.begin(), part.stream.end());
  }
  // A zlib stream's checksum covers the uncompressed bytes of the whole content, so it is taken
  // once here and not part by part.
  const auto trailer = codec::ZlibTrailer(codec::Adler32Of(content.data(), content.size()));
  stream.insert(stream.end(), trailer.begin(), trailer.end());
  return stream;
}

// Content to compress, with a name for the failure trace.
struct Content {
  const char* what;
  Bytes bytes;
};

// Three kinds that deflate treats differently: noise it cannot shrink, a mixture, and long runs
// that shrink to almost nothing, where a little input yields a great deal of output. The seeds are
// fixed, so a failure comes back on the next run.
std::vector<Content> Contents(size_t size) {
  return {{"noise", testing_support::Noise(size, 7)},
          {"text", testing_support::RowsAndNoise(size, 8, 3)},
          {"runs", Runs(size, 9)}};
}

struct Stream {
  std::string what;
  Bytes bytes;
};

// The same content as streams of different block structure. Stored blocks have no codes, a full
// flush lets nothing after it refer back past it, and the window of 2^10 bytes keeps distances
// within 1 KiB. Resuming from a checkpoint has to work in each of them.
std::vector<Stream> StreamsOf(const Bytes& content) {
  return {{"zlib level 1", tools::CompressZlib(content, 1)},
          {"zlib level 6", tools::CompressZlib(content, 6)},
          {"zlib level 9", tools::CompressZlib(content, 9)},
          {"zlib stored blocks", tools::CompressZlib(content, 0)},
          {"zlib, full flushes",
           testing_support::ZlibDeflate(content, 6, Z_DEFAULT_STRATEGY, 15, 100000, Z_FULL_FLUSH)},
          {"zlib, 1 KiB window", testing_support::ZlibDeflate(content, 6, Z_DEFAULT_STRATEGY, 10)},
          {"packer, in parts", PackedInParts(content, 512 * 1024, 6)}};
}

// One entry's stream in an archive of its own.
struct OneEntry {
  // `size` is the declared inflated size and is written to the item as given. The data is appended
  // before Finish, because AppendData returns the offset the item needs.
  explicit OneEntry(const Bytes& stream, uint32_t size) {
    tools::ArchiveBuilder builder(pak::kMethodZlib);
    item = pak::MakeItem("f.bin", builder.AppendData(stream), size,
                         static_cast<uint32_t>(stream.size()));
    bytes = builder.Finish();
  }
  pak::TPAKItem item;
  // The whole archive, not only the entry. The tests' sources point into these bytes, so this
  // object has to outlive them.
  Bytes bytes;
};

// Reads every byte once, front to back, as `cp` would.
void ReadThrough(EntryReaders& readers, const pak::TPAKItem& item) {
  Bytes out(128 * 1024);
  // The bound includes Size itself, so an entry whose size is a multiple of 128 KiB gets one more
  // read exactly at its end. Outcomes are ignored because damaged entries are passed through here
  // too; the pass is made for the pieces and checkpoints it leaves.
  for (uint64_t at = 0; at <= item.Size; at += out.size()) {
    (void)readers.ReadAt(0, item, pak::kMethodZlib, at, out.data(), out.size());
  }
}

// The two ways an entry is inflated: by the cursor, from checkpoints, when
// the cache is too small to take it whole; whole, with the fast inflater,
// when it is not.
struct Ways {
  // One set of limits, named for the trace.
  const char* what;
  ReaderLimits limits;
};

std::vector<Ways> BothWays(uint64_t small_cache, uint64_t big_cache, uint64_t span) {
  // Only the cache size differs. An entry is taken whole when it fits in half the cache and in
  // whole_entry_bytes, left here at its default of 4 MiB. For 700000 bytes, a 1 MiB cache (half is
  // 524288) leads to the cursor and an 8 MiB one to the whole way.
  return {{"by the cursor", {span, small_cache}}, {"whole", {span, big_cache}}};
}

// One byte before, on and after a checkpoint boundary, near the start and further in, then the
// middle and both sides of the end. The entry has to be longer than 8 * kSpan (524288 bytes) for
// the fixed offsets to fall inside it.
std::vector<uint64_t> OffsetClasses(uint64_t size) {
  return {0,         100,      kSpan - 1, kSpan, kSpan + 1, 5 * kSpan - 1, 5 * kSpan, 5 * kSpan + 1,
          8 * kSpan, size / 2, size - 1,  size,  size + 10};
}

TEST(EntryReaderTest, EveryOffsetClassGivesWhatZlibGives) {
  // Not a multiple of the span, so the last stretch is a partial one.
  const size_t size = 3 * 1024 * 1024 + 12345;
  // A single byte, a small block, and 196625 bytes, which crosses at least three span boundaries
  // wherever it starts, unless the entry ends first.
  const size_t counts[] = {1, 4096, 3 * kSpan + 17};
  // Half of this 2 MiB cache is less than the entry, so these reads go by the cursor and its
  // checkpoints.
  const ReaderLimits limits{kSpan, 2u << 20};
  for (const Content& content : Contents(size)) {
    for (const Stream& stream : StreamsOf(content.bytes)) {
      SCOPED_TRACE(std::string(content.what) + ", " + stream.what);
      const OneEntry entry(stream.bytes, static_cast<uint32_t>(size));
      pak::MemoryView archive(entry.bytes.data(), entry.bytes.size());
      const Whole whole = WholeOf(archive, entry.item);
      ASSERT_TRUE(whole.clean);
      // Ties the reference to the original content, so that a wrong inflate in WholeOf cannot
      // agree with an equally wrong read.
      ASSERT_EQ(whole.bytes, content.bytes);
      EntryReaders passed(archive, limits);
      ReadThrough(passed, entry.item);
      for (const uint64_t offset : OffsetClasses(size)) {
        for (const size_t count : counts) {
          // Made anew for each read, so that every offset is reached with nothing cached and no
          // checkpoint. `passed` keeps what its pass and earlier reads left.
          EntryReaders fresh(archive, limits);
          ExpectRead(fresh, 0, entry.item, whole, offset, count);
          ExpectRead(passed, 0, entry.item, whole, offset, count);
        }
      }
    }
  }
}

TEST(EntryReaderTest, RandomReadsAgreeWithTheWholeEntry) {
  const size_t size = 2 * 1024 * 1024 + 777;
  const Bytes content = testing_support::RowsAndNoise(size, 21, 2);
  const OneEntry entry(tools::CompressZlib(content, 6), static_cast<uint32_t>(size));
  pak::MemoryView archive(entry.bytes.data(), entry.bytes.size());
  const Whole whole = WholeOf(archive, entry.item);
  // A 1 MiB cache for a 2 MiB entry: the entry is not taken whole, and pieces have to be dropped
  // and inflated again as the reads jump about.
  EntryReaders readers(archive, {kSpan, 1u << 20});
  std::mt19937 random(2024);
  for (int i = 0; i < 400; ++i) {
    // Offsets go up to 999 bytes past the end, so some reads start beyond the entry and many more
    // run over its end.
    const uint64_t offset = random() % (size + 1000);
    const size_t count = 1 + random() % (300 * 1024);
    ExpectRead(readers, 0, entry.item, whole, offset, count);
  }
}

// A source that counts the bytes read from it.
class CountingSource : public pak::ByteSource {
 public:
  explicit CountingSource(const Bytes& bytes) : view_(bytes.data(), bytes.size()) {}
  uint64_t Size() const override { return view_.Size(); }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    const size_t got = view_.ReadAt(position, out, count);
    // Counts the bytes that came back, not those asked for, so a read cut short by the archive's
    // end adds only what it got.
    read += got;
    return got;
  }
  // Atomic because the reader calls ReadAt from several threads at once, its own read-ahead thread
  // among them. Tests set it to zero just before the reads they measure.
  std::atomic<uint64_t> read{0};

 private:
  pak::MemoryView view_;
};

TEST(EntryReaderTest, AReadFarInInflatesOnceAndLaterReadsStartAtACheckpoint) {
  // Noise is kept in stored blocks: input and output bytes match one to
  // one, so the bytes read from the archive tell how much was inflated.
  const size_t size = 6 * 1024 * 1024;
  // 6 MiB is more than half the 4 MiB cache below, so the entry goes by the cursor; taken whole,
  // it would leave no checkpoints to measure.
  const Bytes content = testing_support::Noise(size, 3);
  const OneEntry entry(tools::CompressZlib(content, 6), static_cast<uint32_t>(size));
  CountingSource archive(entry.bytes);
  const Whole whole = WholeOf(archive, entry.item);
  EntryReaders readers(archive, {kSpan, 4u << 20});
  uint8_t byte = 0;
  const uint64_t far = 5 * 1024 * 1024 + 3;
  // WholeOf has just read the entire entry through this source.
  archive.read = 0;
  ASSERT_TRUE(readers.ReadAt(0, entry.item, pak::kMethodZlib, far, &byte, 1).ok());
  EXPECT_EQ(byte, whole.bytes[far]);
  // With no checkpoint yet, the first read has to inflate everything before its offset, and noise
  // costs at least one input byte for each output byte.
  EXPECT_GE(archive.read, far);
  // The margin of 512 KiB covers what is inflated past the byte asked for, and is still less than
  // the MiB that remains, so running on to the end would fail.
  EXPECT_LT(archive.read, far + 512 * 1024);
  // Every read before it starts at most a span and a piece (with a block
  // and the input chunk) before what it asks for.
  const uint64_t most = kSpan + 256 * 1024 + 2 * 65536;
  for (const uint64_t offset :
       {uint64_t{1} << 20, uint64_t{3} << 20, far - 300000, far + 100000, uint64_t{10}}) {
    SCOPED_TRACE(offset);
    archive.read = 0;
    ASSERT_TRUE(readers.ReadAt(0, entry.item, pak::kMethodZlib, offset, &byte, 1).ok());
    EXPECT_EQ(byte, whole.bytes[offset]);
    EXPECT_LT(archive.read, most);
  }
  // Past where the first read went, inflating goes on from there.
  archive.read = 0;
  ASSERT_TRUE(readers.ReadAt(0, entry.item, pak::kMethodZlib, size - 1, &byte, 1).ok());
  EXPECT_EQ(byte, whole.bytes[size - 1]);
  // The bound is 1048573 + 458752 = 1507325 bytes, about a quarter of the entry, so starting over
  // from the beginning would fail.
  EXPECT_LT(archive.read, size - far + most);
}

TEST(EntryReaderTest, ReadingOnFromWhereAReadStoppedInflatesNothingTwice) {
  const size_t size = 3 * 1024 * 1024;
  const Bytes content = testing_support::Noise(size, 4);
  const OneEntry entry(tools::CompressZlib(content, 6), static_cast<uint32_t>(size));
  CountingSource archive(entry.bytes);
  // The span is longer than the entry, so no checkpoint falls inside it. At 3 MiB the entry is
  // also within half the 8 MiB cache and the 4 MiB default for whole entries, so its first read
  // takes it whole and the later ones are served from the cache.
  EntryReaders readers(archive, {4u << 20, 8u << 20});
  // Not a power of two, so reads do not line up with piece boundaries. The entry takes 32 of them,
  // the last giving 45728 bytes.
  Bytes out(100 * 1000);
  for (uint64_t at = 0; at < size; at += out.size()) {
    ASSERT_TRUE(readers.ReadAt(0, entry.item, pak::kMethodZlib, at, out.data(), out.size()).ok());
  }
  // The 64 KiB allowed beyond the packed size is for the edges of input chunks. Inflating even a
  // modest stretch twice would exceed it.
  EXPECT_LT(archive.read, entry.item.PackedSize + 64 * 1024);
}

TEST(EntryReaderTest, ASmallEntryIsInflatedWholeByItsFirstReadAndNeverAgain) {
  const size_t size = 1536 * 1024 + 99;
  for (const Content& content : Contents(size)) {
    for (const Stream& stream : StreamsOf(content.bytes)) {
      SCOPED_TRACE(std::string(content.what) + ", " + stream.what);
      const OneEntry entry(stream.bytes, static_cast<uint32_t>(size));
      CountingSource archive(entry.bytes);
      // The entry of about 1.5 MiB is under both limits for the whole way: half of this cache, 8
      // MiB, and the 4 MiB default.
      EntryReaders readers(archive, {kSpan, 16u << 20});
      uint8_t byte = 0;
      // One byte at offset 0 is enough to bring in the entire entry; the loop below checks that by
      // reading everywhere else.
      ASSERT_TRUE(readers.ReadAt(0, entry.item, pak::kMethodZlib, 0, &byte, 1).ok());
      EXPECT_EQ(byte, content.bytes[0]);
      archive.read = 0;
      for (const uint64_t offset : OffsetClasses(size)) {
        SCOPED_TRACE(offset);
        Bytes out(4096, 0xA5);
        const ReadOutcome outcome =
            readers.ReadAt(0, entry.item, pak::kMethodZlib, offset, out.data(), out.size());
        ASSERT_TRUE(outcome.ok());
        // The offset is compared first because `size - offset` is unsigned and would wrap to a
        // huge number for the read at size + 10.
        const size_t expected = offset >= size ? 0 : std::min<size_t>(4096, size - offset);
        ASSERT_EQ(outcome.bytes, expected);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + expected,
                               content.bytes.begin() + std::min(offset, size)));
      }
      // The counter was reset once before the loop, so this covers all the offsets together, those
      // at and past the end included.
      EXPECT_EQ(archive.read, 0u);
      // A first read anywhere inflates it whole too.
      const Whole whole = WholeOf(archive, entry.item);
      for (const uint64_t offset : OffsetClasses(size)) {
        EntryReaders fresh(archive, {kSpan, 16u << 20});
        ExpectRead(fresh, 0, entry.item, whole, offset, 3 * kSpan + 17);
      }
    }
  }
}

// Damaged streams of every kind, read fresh and after a pass.
TEST(EntryReaderTest, ADamagedEntryGivesWhatExtractingRecoversThenDamaged) {
  const size_t size = 700 * 1000;
  const Bytes content = testing_support::RowsAndNoise(size, 5, 6);
  const Bytes stream = tools::CompressZlib(content, 6);
  // `packed` is kept apart from the stream's length, so a case can leave the full stream in the
  // archive and declare less of it. `archive_cut` does the reverse: the item is right and the
  // archive itself ends early.
  struct Damage {
    std::string what;
    Bytes stream;
    uint32_t size;
    uint32_t packed;
    size_t archive_cut;  // the archive's bytes kept; 0 for all
  };
  std::vector<Damage> damages;
  const uint32_t packed = static_cast<uint32_t>(stream.size());
  // At most 23 cuts spread over the stream. The + 1 keeps the step above zero however short the
  // stream is.
  for (uint32_t cut = 1; cut < packed; cut += packed / 23 + 1) {
    damages.push_back({"cut at " + std::to_string(cut), stream, uint32_t(size), cut, 0});
  }
  // The checksum is the last four bytes of a zlib stream, so these nine cuts go byte by byte from
  // the end of the deflate data through the trailer. At packed - 4 all the data is there and the
  // checksum is missing.
  for (uint32_t cut = packed - 9; cut < packed; ++cut) {
    damages.push_back({"cut at " + std::to_string(cut), stream, uint32_t(size), cut, 0});
    // The entry is the first data in the archive, so its bytes start right after the header and
    // this keeps `cut` of them. The item is handed straight to ReadAt, so no directory has to
    // survive the cut.
    damages.push_back({"archive ends at " + std::to_string(cut), stream, uint32_t(size), packed,
                       pak::kHeaderSize + cut});
  }
  // Byte 1 is in the two-byte zlib header: flipping 0x10 changes that 16-bit value by 16, so it is
  // no longer a multiple of 31 and the stream is refused before any output. The other positions
  // damage the deflate data early, a third of the way in and near the end.
  for (const size_t at : {size_t{1}, size_t{5}, stream.size() / 3, stream.size() * 4 / 5}) {
    Bytes flipped = stream;
    flipped[at] ^= 0x10;
    damages.push_back({"bit flipped at " + std::to_string(at), flipped, uint32_t(size), packed, 0});
  }
  Bytes wrong_checksum = stream;
  wrong_checksum.back() ^= 1;
  damages.push_back({"wrong checksum", wrong_checksum, uint32_t(size), packed, 0});
  damages.push_back({"Size above the content", stream, uint32_t(size + 5000), packed, 0});
  // Here the stream holds more than its declared size. The entry is still damaged, since inflating
  // does not end cleanly within the room declared.
  damages.push_back({"Size below the content", stream, uint32_t(size - 5000), packed, 0});
  damages.push_back({"not a zlib stream", content, uint32_t(size), uint32_t(size), 0});
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    tools::ArchiveBuilder builder(pak::kMethodZlib);
    const pak::TPAKItem item =
        pak::MakeItem("f.bin", builder.AppendData(damage.stream), damage.size, damage.packed);
    const Bytes bytes = builder.Finish();
    pak::MemoryView archive(bytes.data(),
                            damage.archive_cut != 0 ? damage.archive_cut : bytes.size());
    const Whole whole = WholeOf(archive, item);
    // Makes sure each case really is damaged; otherwise it would test only clean reads.
    ASSERT_FALSE(whole.clean);
    // The same damage has to look the same both ways. An entry that fails to inflate whole falls
    // back to the checkpointed way, so the second set of limits exercises that step.
    for (const Ways& ways : BothWays(1u << 20, 8u << 20, 16 * 1024)) {
      SCOPED_TRACE(ways.what);
      EntryReaders passed(archive, ways.limits);
      ReadThrough(passed, item);
      // The entry offset of the first byte that cannot be recovered, zero when nothing comes out.
      const uint64_t broken = whole.bytes.size();
      // Reading 10 bytes at broken - 10 stops exactly where the data does, and a longer count
      // crosses that point. The test for more than 10 keeps the unsigned subtraction from wrapping
      // when almost nothing was recovered.
      for (const uint64_t offset : {uint64_t{0}, broken / 2, broken > 10 ? broken - 10 : 0, broken,
                                    broken + 1, uint64_t{item.Size} - 1, uint64_t{item.Size}}) {
        for (const size_t count : {size_t{1}, size_t{10}, size_t{100000}, size_t{1} << 20}) {
          EntryReaders fresh(archive, ways.limits);
          ExpectRead(fresh, 0, item, whole, offset, count);
          ExpectRead(passed, 0, item, whole, offset, count);
        }
      }
    }
  }
}

TEST(EntryReaderTest, StoredEntriesReadStraightFromTheArchive) {
  const Bytes content = testing_support::Noise(5000, 11);
  tools::ArchiveBuilder builder(pak::kMethodStore);
  const uint32_t at = builder.AppendData(content);
  const Bytes bytes = builder.Finish();
  pak::MemoryView archive(bytes.data(), bytes.size());
  // The same archive ending 4000 bytes into the entry's data.
  pak::MemoryView cut(bytes.data(), at + 4000);
  // Each case pairs a source with an item whose sizes need not agree with each other or with what
  // the source holds.
  struct Case {
    const char* what;
    pak::ByteSource& source;
    pak::TPAKItem item;
  };
  const Case cases[] = {
      {"whole", archive, pak::MakeItem("f", at, 5000, 5000)},
      {"Size below PackedSize", archive, pak::MakeItem("f", at, 3000, 5000)},
      {"Size above PackedSize", archive, pak::MakeItem("f", at, 5000, 2000)},
      {"archive ends inside", cut, pak::MakeItem("f", at, 5000, 5000)},
      {"offset past the archive", archive, pak::MakeItem("f", 0xFFFFFF00u, 10, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What extracting writes: the first Size bytes, as far as held.
    const uint64_t held = std::min<uint64_t>(
        {c.item.Size, c.item.PackedSize,
         c.item.Offset >= c.source.Size() ? 0 : c.source.Size() - c.item.Offset});
    // The entry is whole only if Size bytes can be had. Size 3000 of 5000 packed is clean and ends
    // at 3000; size 5000 with 2000 packed gives 2000 bytes, then kDamaged. For the offset past the
    // archive nothing is held.
    Whole whole{Bytes(content.begin(), content.begin() + held), held == c.item.Size, c.item.Size};
    EntryReaders readers(c.source, {});
    // The offsets sit on and just before each point where a case stops: 2000, 3000, 4000 and 5000.
    for (const uint64_t offset : {0, 1, 1999, 2000, 2999, 3000, 3999, 4000, 4999, 5000, 6000}) {
      for (const size_t count : {1, 1000, 10000}) {
        SCOPED_TRACE("offset " + std::to_string(offset) + ", count " + std::to_string(count));
        Bytes out(count);
        const ReadOutcome outcome =
            readers.ReadAt(0, c.item, pak::kMethodStore, offset, out.data(), count);
        const Expected expected = Expect(whole, offset, count);
        EXPECT_EQ(outcome.end, expected.end);
        ASSERT_EQ(outcome.bytes, expected.bytes.size());
        EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), out.begin()));
      }
    }
  }
}

TEST(EntryReaderTest, MemoryStaysWithinTheBudgetForABigEntryAndForManyEntries) {
  // At a checkpoint every 64 KiB, the 12 MiB entry would have 192 of them, 6 MiB in windows alone,
  // so checkpoints have to be dropped to stay within this budget.
  const uint64_t budget = 1u << 20;
  const size_t size = 12 * 1024 * 1024;
  const Bytes content = testing_support::RowsAndNoise(size, 12, 1);
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  std::vector<pak::TPAKItem> items;
  const Bytes big = tools::CompressZlib(content, 1);
  items.push_back(
      pak::MakeItem("big", builder.AppendData(big), uint32_t(size), uint32_t(big.size())));
  for (int i = 0; i < 300; ++i) {
    // Sizes go from 20000 to 169500 bytes, each small enough to be taken whole. Together they come
    // to about 28 million bytes, some 27 times the budget, so earlier entries have to make way for
    // later ones.
    const Bytes small(content.begin() + i * 1000, content.begin() + i * 1000 + 20000 + i * 500);
    const Bytes stream = tools::CompressZlib(small, 6);
    items.push_back(pak::MakeItem("s" + std::to_string(i), builder.AppendData(stream),
                                  uint32_t(small.size()), uint32_t(stream.size())));
  }
  // A declared size that is a lie: 4 GiB of a stream of a few bytes.
  const Bytes tiny = tools::CompressZlib(Bytes(10, 'x'), 6);
  items.push_back(
      pak::MakeItem("lie", builder.AppendData(tiny), 0xFFFFFFFFu, uint32_t(tiny.size())));
  const Bytes bytes = builder.Finish();
  pak::MemoryView archive(bytes.data(), bytes.size());
  EntryReaders readers(archive, {kSpan, budget});
  Bytes out(128 * 1024);
  std::mt19937 random(7);
  for (int i = 0; i < 30; ++i) {
    const uint64_t offset = random() % size;
    (void)readers.ReadAt(0, items[0], pak::kMethodZlib, offset, out.data(), out.size());
    // Checked after each read has returned, since a read under way may hold a piece and an
    // inflater beyond the budget.
    ASSERT_LE(readers.MemoryHeld(), budget);
  }
  // Stops before the last item, whose declared size is false; it is read separately below.
  for (size_t i = 1; i + 1 < items.size(); ++i) {
    for (uint64_t at = 0; at < items[i].Size; at += out.size()) {
      const ReadOutcome outcome =
          readers.ReadAt(i, items[i], pak::kMethodZlib, at, out.data(), out.size());
      ASSERT_TRUE(outcome.ok());
    }
    ASSERT_LE(readers.MemoryHeld(), budget);
  }
  const size_t lie = items.size() - 1;
  // The start, where the ten real bytes are soon followed by the break, then 3 GiB in, and the
  // last byte of the declared size. None of them may make the reader reserve memory according to
  // that size.
  for (const uint64_t offset : {uint64_t{0}, uint64_t{3} << 30, uint64_t{0xFFFFFFFEu}}) {
    EXPECT_TRUE(readers.ReadAt(lie, items[lie], pak::kMethodZlib, offset, out.data(), out.size())
                    .Is(ReadEnd::kDamaged));
    ASSERT_LE(readers.MemoryHeld(), budget);
  }
}

TEST(EntryReaderThreadsTest, ThreadsReadingRandomRangesOfSeveralEntriesAgreeWithTheWhole) {
  const size_t size = 1536 * 1024;
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  std::vector<pak::TPAKItem> items;
  std::vector<Bytes> contents;
  for (const Content& content : Contents(size)) {
    contents.push_back(content.bytes);
    // The size is taken after the push, so the second entry, the text, is packed in parts and the
    // other two come from zlib.
    const Bytes stream = contents.size() % 2 == 0 ? PackedInParts(content.bytes, 256 * 1024, 6)
                                                  : tools::CompressZlib(content.bytes, 6);
    items.push_back(pak::MakeItem(content.what, builder.AppendData(stream), uint32_t(size),
                                  uint32_t(stream.size())));
  }
  const Bytes bytes = builder.Finish();
  pak::MemoryView archive(bytes.data(), bytes.size());
  // Half of this cache is less than one entry, so all three go by the cursor and compete for room:
  // a thread's pieces can be dropped while others are reading.
  EntryReaders readers(archive, {kSpan, 1u << 20});
  // Threads only count mismatches here, and the main thread checks the sum after joining them.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop changes it while threads start. The rest is
    // captured by reference and stays alive, as the threads are joined before the test ends.
    threads.emplace_back([&, t] {
      // A generator for each thread, because one cannot be shared without a lock; the different
      // seeds give each its own sequence of reads.
      std::mt19937 random(t + 100);
      Bytes out(200 * 1024);
      for (int i = 0; i < 60; ++i) {
        const size_t index = random() % items.size();
        const uint64_t offset = random() % size;
        const size_t count = 1 + random() % out.size();
        const ReadOutcome outcome =
            readers.ReadAt(index, items[index], pak::kMethodZlib, offset, out.data(), count);
        // The offset is below `size`, so the subtraction cannot wrap and every read expects at
        // least one byte.
        const size_t expected = std::min<uint64_t>(count, size - offset);
        const Bytes& content = contents[index];
        if (!outcome.ok() || outcome.bytes != expected ||
            !std::equal(out.begin(), out.begin() + expected, content.begin() + offset)) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // The budget holds only once all reads have returned, so this comes after the joins.
  EXPECT_LE(readers.MemoryHeld(), 1u << 20);
}

TEST(EntryReaderThreadsTest, ThreadsReadingADamagedEntryAllGetItsBytesThenDamaged) {
  const size_t size = 900 * 1000;
  const Bytes content = testing_support::RowsAndNoise(size, 31, 4);
  const Bytes stream = tools::CompressZlib(content, 6);
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  // Declares three fifths of the stream, so every thread meets the break somewhere inside the
  // entry.
  const pak::TPAKItem item = pak::MakeItem("f", builder.AppendData(stream), uint32_t(size),
                                           uint32_t(stream.size() * 3 / 5));
  const Bytes bytes = builder.Finish();
  pak::MemoryView archive(bytes.data(), bytes.size());
  const Whole whole = WholeOf(archive, item);
  // A cache well under the entry's 900000 bytes keeps this on the cursor, with a checkpoint every
  // 16 KiB.
  EntryReaders readers(archive, {16 * 1024, 512 * 1024});
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(t + 200);
      Bytes out(100 * 1024);
      for (int i = 0; i < 80; ++i) {
        // Includes offsets up to 99 past the end, where a damaged entry has to say kDamaged to
        // every thread.
        const uint64_t offset = random() % (size + 100);
        const size_t count = 1 + random() % out.size();
        const ReadOutcome outcome =
            readers.ReadAt(0, item, pak::kMethodZlib, offset, out.data(), count);
        const Expected expected = Expect(whole, offset, count);
        if (outcome.end != expected.end || outcome.bytes != expected.bytes.size() ||
            !std::equal(expected.bytes.begin(), expected.bytes.end(), out.begin())) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST(EntryReaderThreadsTest, ThreadsReadingOneEntryTogetherInflateItAboutOnce) {
  // Noise is kept in stored blocks: the bytes read from the archive count
  // the bytes inflated.
  const size_t size = 4 * 1024 * 1024;
  const Bytes content = testing_support::Noise(size, 41);
  const OneEntry entry(tools::CompressZlib(content, 6), static_cast<uint32_t>(size));
  CountingSource archive(entry.bytes);
  // Under the default limits an entry of exactly 4 MiB is still taken whole, so the four threads
  // start by wanting the same inflate at once.
  EntryReaders readers(archive, {});
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      Bytes out(128 * 1024);
      // 4 MiB is exactly 32 reads of 128 KiB, so each one fills `out` and can be compared over its
      // full length.
      for (uint64_t at = 0; at < size; at += out.size()) {
        const ReadOutcome outcome =
            readers.ReadAt(0, entry.item, pak::kMethodZlib, at, out.data(), out.size());
        if (!outcome.ok() || !std::equal(out.begin(), out.end(), content.begin() + at)) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // Four threads each inflating for themselves would read four times the packed size. Allowing
  // less than twice leaves room for some overlap at the start.
  EXPECT_LT(archive.read, 2 * uint64_t{entry.item.PackedSize});
}

// Small entries, some damaged, in an archive of their own.
struct SmallEntries {
  SmallEntries() {
    tools::ArchiveBuilder builder(pak::kMethodZlib);
    const Bytes text = testing_support::RowsAndNoise(40 * 300 * 1024, 51, 3);
    for (size_t i = 0; i < 40; ++i) {
      // Consecutive slices of one text, 300 KiB each, so no two entries share content by position
      // and a piece served for the wrong entry would show.
      const Bytes content(text.begin() + i * 300 * 1024, text.begin() + (i + 1) * 300 * 1024);
      const Bytes stream = tools::CompressZlib(content, 6);
      // Every fifth cut short.
      const uint32_t packed = uint32_t(i % 5 == 4 ? stream.size() / 2 : stream.size());
      items.push_back(pak::MakeItem("f" + std::to_string(i), builder.AppendData(stream),
                                    uint32_t(content.size()), packed));
    }
    bytes = builder.Finish();
  }
  std::vector<pak::TPAKItem> items;
  Bytes bytes;
};

TEST(EntryReaderThreadsTest, EntriesReadAheadAreReadFromTheCacheWithinTheBudget) {
  const SmallEntries entries;
  CountingSource archive(entries.bytes);
  pak::MemoryView view(entries.bytes.data(), entries.bytes.size());
  const uint64_t budget = 4u << 20;
  // 4 MiB is the least cache that allows reading ahead, four times the 1 MiB stretch. The 40
  // entries come to nearly 12 MiB, so older ones have to be dropped as new ones are read ahead.
  EntryReaders readers(archive, {kSpan, budget, 1u << 20});
  for (size_t i = 0; i < entries.items.size(); ++i) {
    SCOPED_TRACE(i);
    const pak::TPAKItem& item = entries.items[i];
    readers.ReadAhead(i, item, pak::kMethodZlib);
    // Needed before the counter is reset: a read ahead still running would add to the count and
    // the check for zero would not be reliable.
    readers.WaitForReadAhead();
    ASSERT_LE(readers.MemoryHeld(), budget);
    const Whole whole = WholeOf(view, item);
    archive.read = 0;
    ExpectRead(readers, i, item, whole, 0, item.Size);
    // A clean entry is all in the cache; a damaged one is read again.
    if (whole.clean) {
      EXPECT_EQ(archive.read, 0u);
    }
  }
}

TEST(EntryReaderThreadsTest, NothingIsReadAheadWhenTheCacheIsTooSmall) {
  const SmallEntries entries;
  CountingSource archive(entries.bytes);
  // Half of what reading ahead needs. The entry's own 300 KiB would fit four times over, so the
  // rule goes by the full MiB and not by the entry's size.
  EntryReaders readers(archive, {kSpan, 2u << 20, 1u << 20});
  readers.ReadAhead(0, entries.items[0], pak::kMethodZlib);
  // Gives a request that was wrongly accepted time to finish, so that the two checks below would
  // see it.
  readers.WaitForReadAhead();
  EXPECT_EQ(archive.read, 0u);
  EXPECT_EQ(readers.MemoryHeld(), 0u);
}

TEST(EntryReaderThreadsTest, ReadingOnThroughABigEntryInflatesTheNextStretchAhead) {
  // Noise is kept in stored blocks: the bytes read from the archive count
  // the bytes inflated.
  const size_t size = 8 * 1024 * 1024;
  const Bytes content = testing_support::Noise(size, 61);
  const OneEntry entry(tools::CompressZlib(content, 6), static_cast<uint32_t>(size));
  CountingSource archive(entry.bytes);
  // An 8 MiB entry is over the 1 MiB limit set for whole ones, so it goes by the cursor. The 32
  // MiB cache has room to read ahead without dropping what was just read.
  EntryReaders readers(archive, {kSpan, 32u << 20, 1u << 20});
  Bytes out(128 * 1024);
  // The second read starts exactly where this one stops, and that is what asks for the next MiB.
  ASSERT_TRUE(readers.ReadAt(0, entry.item, pak::kMethodZlib, 0, out.data(), out.size()).ok());
  ASSERT_TRUE(
      readers.ReadAt(0, entry.item, pak::kMethodZlib, out.size(), out.data(), out.size()).ok());
  readers.WaitForReadAhead();
  archive.read = 0;
  // The MiB after the reads comes from the cache (read back to front, so
  // that these reads ask for nothing more ahead).
  for (uint64_t at = 2 * out.size() + (1u << 20) - out.size(); at >= 2 * out.size();
       at -= out.size()) {
    // Eight reads, from offset 1179648 down to 262144. Each starts below where the one before it
    // stopped, so none of them counts as reading on.
    ASSERT_TRUE(readers.ReadAt(0, entry.item, pak::kMethodZlib, at, out.data(), out.size()).ok());
    ASSERT_TRUE(std::equal(out.begin(), out.end(), content.begin() + at));
  }
  EXPECT_EQ(archive.read, 0u);
  // A read elsewhere asks for nothing ahead: the read after it inflates.
  const uint64_t far = 5u << 20;
  ASSERT_TRUE(readers.ReadAt(0, entry.item, pak::kMethodZlib, far, out.data(), out.size()).ok());
  readers.WaitForReadAhead();
  // Had the read at 5 MiB asked for the next MiB, the byte 512 KiB further on would now be cached
  // and the count would stay at zero.
  archive.read = 0;
  ASSERT_TRUE(
      readers.ReadAt(0, entry.item, pak::kMethodZlib, far + (512u << 10), out.data(), 1).ok());
  EXPECT_EQ(out[0], content[far + (512u << 10)]);
  EXPECT_GT(archive.read, 0u);
}

TEST(EntryReaderThreadsTest, ThreadsReadingWhileEntriesAreReadAheadAgreeWithTheWhole) {
  const SmallEntries entries;
  pak::MemoryView archive(entries.bytes.data(), entries.bytes.size());
  std::vector<Whole> wholes;
  // The references are made before any thread starts and only read afterwards, so the threads
  // share them without a lock.
  for (const pak::TPAKItem& item : entries.items) wholes.push_back(WholeOf(archive, item));
  const uint64_t budget = 4u << 20;
  EntryReaders readers(archive, {kSpan, budget, 1u << 20});
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(t + 300);
      Bytes out(100 * 1024);
      for (int i = 0; i < 80; ++i) {
        const size_t index = random() % entries.items.size();
        const pak::TPAKItem& item = entries.items[index];
        // Asks for the entry after the one about to be read, wrapping to the first after the last.
        // The requests may be dropped or overtaken by reads of the same entry, and must change no
        // result.
        readers.ReadAhead((index + 1) % entries.items.size(),
                          entries.items[(index + 1) % entries.items.size()], pak::kMethodZlib);
        const uint64_t offset = random() % (item.Size + 100);
        const size_t count = 1 + random() % out.size();
        const ReadOutcome outcome =
            readers.ReadAt(index, item, pak::kMethodZlib, offset, out.data(), count);
        const Expected expected = Expect(wholes[index], offset, count);
        if (outcome.end != expected.end || outcome.bytes != expected.bytes.size() ||
            !std::equal(expected.bytes.begin(), expected.bytes.end(), out.begin())) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // The reads have ended but the reader's own thread may still be inflating, so the memory is
  // checked only once it is idle.
  readers.WaitForReadAhead();
  EXPECT_LE(readers.MemoryHeld(), budget);
}

}  // namespace
}  // namespace core
