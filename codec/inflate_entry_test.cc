/*
 * Checks the streaming inflater against plain zlib: OneShotInflate gives the reference bytes, and
 * the same input then goes through InflateEntry or directly through EntryInflater in pieces of
 * many sizes. A shared table supplies whole, cut, damaged and wrongly wrapped streams together
 * with the bytes and the kind of end each must give. Further tests cut a stream at every length,
 * flip a bit in every byte, run a good entry after a broken one, and use a sink that refuses its
 * first write.
 */
#include "codec/inflate_entry.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "codec/entry_inflater.h"
#include "tests/support/collecting_sink.h"
#include "tests/support/test_data.h"
#include "tools/archive_builder.h"

namespace codec {
namespace {

using pak::Bytes;
using testing_support::CollectingSink;

// What a single inflate call with Z_FINISH over the whole input into a
// buffer of `room` bytes produces: the behaviour the streaming adapter must
// match byte for byte.
Bytes OneShotInflate(const Bytes& input, size_t room) {
  // The result of inflate is ignored on purpose, since cut and damaged inputs are expected to
  // fail; what counts is how far the output got. The buffer is trimmed by the space left over, so
  // 100000 bytes inflated into room for 100500 leave avail_out at 500 and give 100000.
  z_stream stream{};
  EXPECT_EQ(inflateInit(&stream), Z_OK);
  Bytes output(room);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = output.data();
  stream.avail_out = static_cast<uInt>(room);
  inflate(&stream, Z_FINISH);
  output.resize(room - stream.avail_out);
  inflateEnd(&stream);
  return output;
}

struct Streamed {
  Bytes bytes;
  InflateOutcome outcome;
};

// Each call builds its own source, sink and buffers, so runs share nothing through this helper.
// The check on the outcome's byte count therefore covers every streamed case, including those
// whose tests compare only the bytes.
Streamed StreamInflate(const Bytes& input, uint64_t room, size_t input_chunk = 64 * 1024,
                       size_t output_chunk = 256 * 1024) {
  pak::MemoryByteSource source(input);
  EntryData data(source, 0, input.size());
  CollectingSink sink;
  std::vector<uint8_t> input_buffer(input_chunk);
  std::vector<uint8_t> output_buffer(output_chunk);
  Streamed result;
  result.outcome = InflateEntry(data, room, sink, input_buffer, output_buffer);
  result.bytes = sink.bytes;
  EXPECT_EQ(result.outcome.bytes, result.bytes.size());
  return result;
}

// Half text-like runs, half noise, so the stream has matches and literals.
Bytes Content(size_t size) { return testing_support::LettersAndNoise(size, 12345, 64, 2); }

// The wrapper follows from window_bits: 15 gives a zlib header and checksum, -15 raw deflate, and
// 31 (15 + 16) gzip. A dictionary has to be set before the first deflate call, and it makes the
// zlib header carry the dictionary's id. The output must hold the entire stream, because a single
// Z_FINISH call has to reach Z_STREAM_END.
Bytes Deflate(const Bytes& content, int window_bits, const Bytes& dictionary = {}) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  if (!dictionary.empty()) {
    deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size()));
  }
  Bytes out(deflateBound(&stream, static_cast<uLong>(content.size())) + 64);
  stream.next_in = const_cast<Bytef*>(content.data());
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// `length` must not exceed the size of `bytes`.
Bytes Prefix(const Bytes& bytes, size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// `stream_end` is true only where kCleanEnd is due; a row can expect its full content and still
// have it false, as when only the checksum is missing.
struct TableRow {
  std::string what;
  Bytes input;
  uint64_t room;
  Bytes expected;
  bool stream_end;
};

std::vector<TableRow> ZlibTable() {
  const Bytes content = Content(100000);
  const Bytes stream = tools::CompressZlib(content, 6);
  Bytes bad_checksum = stream;
  // This hits the last byte of the trailing checksum, so all the content still inflates and only
  // the clean end is lost.
  bad_checksum.back() ^= 0x01;
  Bytes corrupt = stream;
  // How much comes out before this fault is noticed depends on the compressed data, so the row
  // takes its expected bytes from OneShotInflate.
  corrupt[stream.size() / 2] ^= 0xFF;
  const Bytes dictionary_stream = Deflate(content, 15, Bytes(100, 'a'));
  Bytes with_trailing_bytes = stream;
  with_trailing_bytes.insert(with_trailing_bytes.end(), {1, 2, 3, 4});

  return {
      {"complete stream of exactly Size", stream, content.size(), content, true},
      {"content longer than Size", stream, 1000, Prefix(content, 1000), false},
      {"content one byte longer than Size", stream, content.size() - 1,
       Prefix(content, content.size() - 1), false},
      {"content shorter than Size", stream, content.size() + 500, content, true},
      {"stream cut off halfway", Prefix(stream, stream.size() / 2), content.size(),
       OneShotInflate(Prefix(stream, stream.size() / 2), content.size()), false},
      {"only the checksum missing", Prefix(stream, stream.size() - 4), content.size(), content,
       false},
      {"raw deflate, no header", Deflate(content, -15), content.size(), {}, false},
      {"gzip data", Deflate(content, 31), content.size(), {}, false},
      {"corrupt deflate data", corrupt, content.size(), OneShotInflate(corrupt, content.size()),
       false},
      {"checksum does not match", bad_checksum, content.size(), content, false},
      {"header asks for a dictionary", dictionary_stream, content.size(), {}, false},
      {"dictionary header, under 6 bytes", Prefix(dictionary_stream, 5), content.size(), {}, false},
      {"extra bytes after the stream", with_trailing_bytes, content.size(), content, true},
      {"empty input", {}, 10, {}, false},
  };
}

TEST(InflateEntryTest, EveryKindOfStreamGivesWhatOneInflateCallGives) {
  for (const TableRow& row : ZlibTable()) {
    SCOPED_TRACE(row.what);
    // Confirms the table against zlib first, so that a later mismatch points at the streaming code
    // and not at a wrong row.
    ASSERT_EQ(OneShotInflate(row.input, row.room), row.expected);
    // Tiny pieces exercise every boundary inside the stream's fields.
    for (const auto& [input_chunk, output_chunk] :
         {std::pair<size_t, size_t>{64 * 1024, 256 * 1024}, {1, 1}, {7, 13}, {4096, 3}}) {
      const Streamed streamed = StreamInflate(row.input, row.room, input_chunk, output_chunk);
      EXPECT_EQ(streamed.bytes, row.expected) << input_chunk << "/" << output_chunk;
      EXPECT_EQ(streamed.outcome.Is(InflateEnd::kCleanEnd), row.stream_end)
          << input_chunk << "/" << output_chunk;
    }
  }
}

// The reader of a stream asks for pieces of whatever size suits it, one
// size after another.
TEST(EntryInflaterTest, PiecesOfChangingSizesGiveWhatOneInflateCallGives) {
  for (const TableRow& row : ZlibTable()) {
    SCOPED_TRACE(row.what);
    for (const size_t largest_piece : {size_t{1}, size_t{5}, size_t{300}, size_t{70000}}) {
      pak::MemoryByteSource source(row.input);
      EntryData data(source, 0, row.input.size());
      // Three bytes cannot hold the four-byte checksum, so that field always spans more than one
      // refill.
      std::vector<uint8_t> input_buffer(3);
      EntryInflater inflater(data, row.room, input_buffer);
      Bytes got;
      for (size_t call = 0; !inflater.finished(); ++call) {
        // The remainder is taken before the 1 is added, so sizes stay within 1 and largest_piece
        // and are never zero. For 5 they run 1, 3, 5, 2, 4 and repeat; for 70000 they start 1, 8,
        // 15.
        const size_t capacity = 1 + call * 7 % largest_piece;
        Bytes piece(capacity);
        const size_t made = inflater.Next(piece.data(), capacity);
        ASSERT_LE(made, capacity);
        // An empty piece is allowed only together with the end; otherwise a caller looping on
        // finished() could spin forever.
        ASSERT_TRUE(made != 0 || inflater.finished());
        got.insert(got.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(made));
      }
      EXPECT_EQ(inflater.Next(got.data(), 1), 0u);
      EXPECT_EQ(got, row.expected) << largest_piece;
      EXPECT_EQ(inflater.outcome().bytes, got.size());
      EXPECT_EQ(inflater.outcome().Is(InflateEnd::kCleanEnd), row.stream_end) << largest_piece;
    }
  }
}

TEST(InflateEntryTest, EveryCutAndEveryFlippedByteMatchesOneInflateCall) {
  const Bytes content = Content(3000);
  const Bytes stream = tools::CompressZlib(content, 9);
  // The range includes both ends: length 0 is empty input and the last pass is the uncut stream.
  for (size_t length = 0; length <= stream.size(); ++length) {
    const Bytes cut = Prefix(stream, length);
    EXPECT_EQ(StreamInflate(cut, content.size(), 5, 17).bytes, OneShotInflate(cut, content.size()))
        << "cut at " << length;
  }
  for (size_t position = 0; position < stream.size(); ++position) {
    Bytes flipped = stream;
    // The flipped bit moves along with the position: byte 0 is changed by 0x01, byte 9 by 0x02.
    flipped[position] ^= static_cast<uint8_t>(1u << (position % 8));
    EXPECT_EQ(StreamInflate(flipped, content.size(), 11, 29).bytes,
              OneShotInflate(flipped, content.size()))
        << "bit flipped at byte " << position;
  }
}

// The first stream stops partway, at 100 compressed bytes, so any inflater state surviving it
// would spoil the second entry's bytes or its clean end.
TEST(InflateEntryTest, ConsecutiveEntriesAreIndependent) {
  const Bytes first = Content(5000);
  const Bytes second(777, 'z');
  const Bytes broken = Prefix(tools::CompressZlib(first, 6), 100);
  EXPECT_FALSE(StreamInflate(broken, first.size()).outcome.Is(InflateEnd::kCleanEnd));
  const Streamed next = StreamInflate(tools::CompressZlib(second, 6), second.size());
  EXPECT_TRUE(next.outcome.Is(InflateEnd::kCleanEnd));
  EXPECT_EQ(next.bytes, second);
}

// Refuses every piece, so the very first write ends the run.
class FailingSink : public EntrySink {
 public:
  bool Write(const uint8_t*, size_t) override { return false; }
};

TEST(InflateEntryTest, StopsWhenTheSinkFails) {
  const Bytes content = Content(10000);
  const Bytes stream = tools::CompressZlib(content, 6);
  pak::MemoryByteSource source(stream);
  EntryData data(source, 0, stream.size());
  FailingSink sink;
  std::vector<uint8_t> input(1024), output(1024);
  const InflateOutcome outcome = InflateEntry(data, content.size(), sink, input, output);
  EXPECT_TRUE(outcome.Is(InflateEnd::kSinkFailed));
  EXPECT_FALSE(outcome.Is(InflateEnd::kCleanEnd));
  // The refused piece must not be counted: if the first call makes 1024 bytes, 1024 - 1024 leaves
  // 0.
  EXPECT_EQ(outcome.bytes, 0u);
}

}  // namespace
}  // namespace codec
