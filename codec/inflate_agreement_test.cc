// The extractor's ways of inflating an entry, whole and streamed as the
// workers inflate them (the fast inflaters, then zlib where they give up,
// the streamed entry from its first byte), against zlib's one-call inflate
// (inflateInit, one inflate(Z_FINISH) over all the input into `room`
// bytes): on crafted streams for every rule a decoder may take more lightly
// than zlib, and on thousands of damaged real streams, each must give the
// same bytes and the same clean or not-clean end.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codec/deflate_block_header.h"
#include "codec/entry_data.h"
#include "codec/fast_inflate.h"
#include "codec/inflate_entry.h"
#include "codec/whole_inflate.h"
#include "codec/worker_inflate.h"
#include "pak/byte_source.h"
#include "tests/support/collecting_sink.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/zlib_stream.h"

namespace codec {
namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::CollectingSink;
using testing_support::DeflateWriter;
using testing_support::DynamicHeader;
using testing_support::FixedDistance;
using testing_support::FixedSymbol;
using testing_support::HuffmanCode;
using testing_support::kEndOfBlock;
using testing_support::PlainHeader;
using testing_support::SmallLiterals;

// ---------------------------------------------------------------------------
// Zlib streams around deflate data written bit by bit.

uint8_t CheckedFlags(uint8_t cmf, uint8_t flags) {
  // The two header bytes, read as one big-endian number, must divide by 31. For 0x78 and 0x80 that
  // is 30848, which leaves 3, so 28 is added and the flags become 0x9C.
  const int remainder = (cmf * 256 + flags) % 31;
  // The outer % 31 turns 31 into 0 when the header already divides. At most 30 is added, so flags
  // whose low five bits are 0, as callers here pass, keep their upper bits.
  return static_cast<uint8_t>(flags + (31 - remainder) % 31);
}

// The zlib stream around raw deflate data, with the checksum of `content`.
Bytes Zlib(const Bytes& deflate, const Bytes& content, uint8_t cmf = 0x78, int flags = -1) {
  Bytes stream;
  // Two header bytes before the deflate data and four checksum bytes after it.
  stream.reserve(deflate.size() + 6);
  stream.push_back(cmf);
  // Flags below 0 ask for a header that passes its check; other values go in as they are, so that
  // a case can write a wrong one.
  stream.push_back(flags < 0 ? CheckedFlags(cmf, 0x80) : static_cast<uint8_t>(flags));
  stream.insert(stream.end(), deflate.begin(), deflate.end());
  // Adler-32 starts from 1, and that is also its value for empty content, whatever pointer an
  // empty vector gives.
  const uint32_t adler = static_cast<uint32_t>(adler32(1, content.data(), content.size()));
  // The checksum goes in with its highest byte first, unlike deflate's own numbers, which are
  // written lowest bit first.
  for (int shift = 24; shift >= 0; shift -= 8)
    stream.push_back(static_cast<uint8_t>(adler >> shift));
  return stream;
}

Bytes Repeat(uint8_t byte, size_t count) { return Bytes(count, byte); }

// The first operand is taken by value, so Concat(content, content) appends an untouched original
// to a copy of it.
Bytes Concat(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// ---------------------------------------------------------------------------
// Contents and real streams.

uint32_t NextRandom(uint32_t& state) {
  // A xorshift step: the same seed gives the same sequence on every machine, so a failure can be
  // repeated. A state of 0 would stay 0, so seeds must be non-zero.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Text-like content full of short repeats, for matches and uneven literal counts. The seed is a
// copy, so the caller's own state does not move on.
Bytes Text(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"local ", "function ", "end\n", "return ", "self.",
                                       "health", " = ",       "if ",   "then ",   "player",
                                       "(",      ")",         "0.5",   "stone",   "\n  "};
  Bytes out;
  while (out.size() < size) {
    // The divisor must equal the number of words in kWords.
    const char* word = kWords[NextRandom(seed) % 15];
    out.insert(out.end(), word, word + std::char_traits<char>::length(word));
  }
  // The last word may run past the size asked for and is cut there.
  out.resize(size);
  return out;
}

// Content in 16-byte records: four bytes hold the record's number modulo 256, and twelve are
// random values from 0 to 6. Byte 35, for one, is the fourth byte of record 2 and holds 2.
Bytes Records(size_t size, uint32_t seed) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) {
    out[i] = i % 16 < 4 ? static_cast<uint8_t>(i / 16) : static_cast<uint8_t>(NextRandom(seed) % 7);
  }
  return out;
}

// Bytes without repeats worth coding, which push deflate towards stored blocks.
Bytes Noise(size_t size, uint32_t seed) {
  Bytes out(size);
  for (uint8_t& byte : out) byte = static_cast<uint8_t>(NextRandom(seed));
  return out;
}

// zlib's own stream; `flush_every` bytes a flush of that kind ends a block.
Bytes Deflate(const Bytes& content, int level, int strategy = Z_DEFAULT_STRATEGY,
              int window_bits = 15, size_t flush_every = 0, int flush = Z_NO_FLUSH) {
  return testing_support::ZlibDeflate(content, level, strategy, window_bits, flush_every, flush);
}

// ---------------------------------------------------------------------------
// The reference and the two paths.

struct Inflated {
  Bytes bytes;
  bool clean = false;
  // A path agrees with the reference only when both the verdict and the bytes match, so the bytes
  // given before an error are compared too.
  bool operator==(const Inflated& other) const {
    return clean == other.clean && bytes == other.bytes;
  }
};

// GoogleTest prints values through this when a comparison fails; the verdict and the size are
// readable where thousands of bytes would not be.
std::ostream& operator<<(std::ostream& out, const Inflated& inflated) {
  return out << (inflated.clean ? "clean, " : "not clean, ") << inflated.bytes.size() << " bytes";
}

// The reference the other paths are held to: zlib sees all the input and all the room in a single
// call.
Inflated OneCall(const Bytes& stream, size_t room) {
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  Bytes out(room + 1);  // never empty: zlib refuses a null output pointer
  // zlib declares its input pointer without const, though inflate does not write through it.
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  // Only `room` bytes are offered, not the spare one, so that a stream needing one more byte is
  // stopped just as it would be in a buffer of that size.
  z.avail_out = static_cast<uInt>(room);
  Inflated result;
  // With Z_FINISH, any result but Z_STREAM_END counts as not clean, whether the data were damaged,
  // the input was cut off or the room ran out.
  result.clean = inflate(&z, Z_FINISH) == Z_STREAM_END;
  // What was offered less what is left is the number of bytes written; this also drops the spare
  // byte.
  out.resize(room - z.avail_out);
  result.bytes = std::move(out);
  inflateEnd(&z);
  return result;
}

// What a path gives, and whether its fast inflater vouched for a clean end
// itself.
struct PathResult {
  Inflated inflated;
  // Kept apart from the verdict: a path that always fell back to zlib would give the right bytes
  // and still hide a fast inflater that refuses good streams.
  bool fast_clean = false;
};

// As the workers inflate a run's entries.
PathResult WholePath(WholeInflater& inflater, const Bytes& stream, size_t room) {
  // The spare byte keeps the pointer non-null for a room of 0, as in OneCall; the inflater is
  // still told `room`.
  Bytes out(room + 1);
  const WorkerInflate held = InflateHeld(inflater, stream.data(), stream.size(), out.data(), room);
  // Giving up is a matter between the fast inflater and the fallback. InflateHeld must have
  // settled it by the time it returns.
  EXPECT_FALSE(held.inflated.Is(InflateEnd::kGaveUp));
  EXPECT_LE(held.inflated.bytes, room);
  out.resize(held.inflated.bytes);
  PathResult result;
  result.inflated = {out, held.inflated.Is(InflateEnd::kCleanEnd)};
  // On this path, not giving up is itself a claim of a clean end; the check below holds the
  // inflater to that.
  result.fast_clean = !held.fast_gave_up;
  EXPECT_TRUE(!result.fast_clean || held.inflated.Is(InflateEnd::kCleanEnd));
  return result;
}

// Sizes of the working buffers for the stream path, in bytes.
struct Chunks {
  size_t input;
  size_t output;
};

// As a worker streams a big entry, into a sink that can begin again.
PathResult StreamPath(StreamInflater& inflater, const Bytes& stream, size_t room, Chunks chunks) {
  pak::MemoryByteSource source(stream);
  CollectingSink sink;
  std::vector<uint8_t> input(chunks.input), output(chunks.output);
  // The entry starts at offset 0 and fills the source, so a cut stream also ends where the archive
  // does.
  const WorkerInflate streamed =
      InflateStreamed(inflater, source, 0, stream.size(), room, sink, input, output);
  EXPECT_FALSE(streamed.inflated.Is(InflateEnd::kGaveUp));
  EXPECT_FALSE(streamed.inflated.Is(InflateEnd::kSinkFailed));
  // After a restart the count must cover just the bytes the sink holds now, not those handed
  // before giving up.
  EXPECT_EQ(streamed.inflated.bytes, sink.bytes.size());
  // One give-up means one fresh start; a second would mean that zlib's bytes had been thrown away
  // too.
  EXPECT_EQ(sink.restarts, streamed.fast_gave_up ? 1 : 0);
  PathResult result;
  result.inflated = {sink.bytes, streamed.inflated.Is(InflateEnd::kCleanEnd)};
  // The clean end is asked for here as well, because a build whose streaming inflater is zlib
  // never gives up, even on a damaged stream.
  result.fast_clean = !streamed.fast_gave_up && streamed.inflated.Is(InflateEnd::kCleanEnd);
  return result;
}

// Input buffers under 1024 bytes make the ISA-L inflater use its spare one, so {1, 1} takes that
// way and 1024 sits right at the limit. Small outputs such as 3 and 13 split a single match over
// several pieces.
const Chunks kChunkSizes[] = {
    {64 * 1024, 256 * 1024}, {1, 1}, {1024, 13}, {1500, 3}, {4096, 70000}};
// Fewer and larger pieces for the sweeps, which run each of thousands of damaged streams through
// one of these.
const Chunks kSweepChunkSizes[] = {{64 * 1024, 256 * 1024}, {1024, 61}, {4096, 70000}};

// ---------------------------------------------------------------------------
// Crafted streams.

struct Crafted {
  std::string what;
  Bytes stream;
  size_t size;      // what the stream gives when read leniently: rooms are set around it
  bool zlib_clean;  // zlib's verdict with a room of `size`
};

// Each case departs from the format in one place where it can, with the checksum of what a lenient
// decoder would produce. A decoder that misses the fault then reaches a matching checksum and
// reports a clean end, which the test notices.
std::vector<Crafted> CraftedStreams() {
  std::vector<Crafted> cases;
  const auto add = [&](std::string what, Bytes stream, size_t size, bool zlib_clean) {
    cases.push_back({std::move(what), std::move(stream), size, zlib_clean});
  };

  // Symbols of the fixed code that no stream may use.
  for (const int symbol : {286, 287}) {
    DeflateWriter out;
    // A block opens with one bit for final and two for its type; type 1 is the fixed code.
    out.Bits(1, 1).Bits(1, 2);
    FixedSymbol(out, 'A');
    FixedSymbol(out, symbol);  // a lenient decoder takes it for length 258
    FixedDistance(out, 0);
    FixedSymbol(out, kEndOfBlock);
    add("fixed block, literal/length symbol " + std::to_string(symbol),
        Zlib(out.Take(), Repeat('A', 259)), 259, false);
  }
  // A full 32 KiB of output, so that even the distances a lenient decoder would make up point at
  // real bytes.
  const Bytes window = Records(32768, 7);
  for (const int code : {30, 31}) {
    DeflateWriter out;
    // The stored block is not the final one; the fixed block after it is, and copies from it.
    out.Stored(false, window).Bits(1, 1).Bits(1, 2);
    // Symbol 257 is length 3 without extra bits, which is why three bytes are added to the content
    // below.
    FixedSymbol(out, 257);
    FixedDistance(out, code);
    out.Bits(0, 13);  // a lenient decoder takes it for distance 24577
    FixedSymbol(out, kEndOfBlock);
    Bytes content = window;
    // The content grows with every step, so the index moves along with it, as a copy does: the
    // first byte comes from 32768 - 24577 = 8191.
    for (int i = 0; i < 3; ++i) content.push_back(content[content.size() - 24577]);
    add("fixed block, distance code " + std::to_string(code), Zlib(out.Take(), content),
        content.size(), false);
  }
  {
    DeflateWriter out;
    out.Bits(1, 1).Bits(1, 2);
    FixedSymbol(out, 'A');
    // Code 284 starts at length 227 and has five extra bits. Length 258 has its own code, 285, but
    // zlib takes this spelling too, so the paths must as well.
    FixedSymbol(out, 284);
    out.Bits(31, 5);  // 227 + 31: length 258 by the longer way
    FixedDistance(out, 0);
    FixedSymbol(out, kEndOfBlock);
    add("fixed block, length 258 as code 284 plus 31", Zlib(out.Take(), Repeat('A', 259)), 259,
        true);
  }
  // The same match of the longest distance, once with just enough output before it and once with
  // one byte too few.
  for (const size_t before : {size_t{32768}, size_t{32767}}) {
    DeflateWriter out;
    const Bytes stored(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(before));
    out.Stored(false, stored).Bits(1, 1).Bits(1, 2);
    FixedSymbol(out, 257);
    FixedDistance(out, 29);
    out.Bits(8191, 13);  // 24577 + 8191: distance 32768
    FixedSymbol(out, kEndOfBlock);
    Bytes content = stored;
    // After 32768 bytes the copy takes window bytes 0, 1 and 2. After 32767 its first byte would
    // lie one before the output, so no real value exists, and any filler will do because zlib
    // refuses the distance first.
    for (int i = 0; i < 3; ++i) content.push_back(window[content.size() % 32768]);
    add("distance 32768 after " + std::to_string(before) + " bytes", Zlib(out.Take(), content),
        content.size(), before == 32768);
  }
  {
    // One byte of output and a distance of 2: there is nothing to copy from, and a decoder must
    // not hand out whatever its window happens to hold.
    DeflateWriter out;
    out.Bits(1, 1).Bits(1, 2);
    FixedSymbol(out, 'A');
    FixedSymbol(out, 257);
    FixedDistance(out, 1);  // distance 2, one byte out
    FixedSymbol(out, kEndOfBlock);
    add("distance before the start of the output", Zlib(out.Take(), Repeat('A', 4)), 4, false);
  }

  // Dynamic headers' counts.
  for (const auto& [literals, distances] : std::vector<std::pair<int, int>>{
           {286, 30}, {287, 30}, {288, 30}, {286, 31}, {286, 32}, {288, 32}}) {
    // The two counts are five-bit fields that can say up to 288 and 32, but zlib refuses more than
    // 286 and 30. The symbols added here have length 0, so that the count alone is at fault.
    std::vector<int> literal_lengths = SmallLiterals();
    literal_lengths.resize(static_cast<size_t>(literals), 0);
    std::vector<int> distance_lengths(static_cast<size_t>(distances), 0);
    // A single distance code of one bit, which is incomplete but allowed.
    distance_lengths[0] = 1;
    DeflateWriter out;
    PlainHeader(literal_lengths, distance_lengths).Write(out, true);
    const HuffmanCode literal(literal_lengths), distance(distance_lengths);
    literal.Write(out, 'A');
    // A literal 'A', then length 3 at distance 1: four bytes in all.
    literal.Write(out, 257);
    distance.Write(out, 0);
    literal.Write(out, kEndOfBlock);
    add("dynamic block, HLIT " + std::to_string(literals) + " HDIST " + std::to_string(distances),
        Zlib(out.Take(), Repeat('A', 4)), 4, literals <= 286 && distances <= 30);
  }

  // Literal/length and distance codes: each case gives the lengths, and the
  // symbols written ('D' stands for distance code 0 after a length, 'X' for
  // the bit pattern of a single 1-bit distance code that has no symbol).
  struct CodeCase {
    std::string what;
    // Pairs of symbol and code length; symbols not named get length 0.
    std::vector<std::pair<int, int>> literals;
    // Code lengths by distance code, starting from code 0.
    std::vector<int> distances;
    // 'A' is the literal, 'l' is symbol 257 (length 3), and '.' ends the block.
    std::string symbols;
    bool zlib_clean;
  };
  // A code is complete when its lengths' shares add up to 1: bits 1, 2, 2 give 1/2 + 1/4 + 1/4.
  // Two codes of 2 bits give 1/2, incomplete; three of 1 bit give 3/2, over-subscribed. zlib lets
  // an incomplete literal/length or distance code pass only when it is a single code of 1 bit, or
  // a distance code with no symbols, and checks this even if the block never uses the code.
  const std::vector<CodeCase> code_cases = {
      {"complete codes", {{'A', 1}, {256, 2}, {257, 2}}, {1}, "AlD.", true},
      {"literal/length code incomplete", {{'A', 2}, {256, 2}}, {1}, "A.", false},
      {"literal/length code only end of block, 1 bit", {{256, 1}}, {1}, ".", true},
      {"literal/length code only end of block, 2 bits", {{256, 2}}, {1}, ".", false},
      {"literal/length code 1 and 3 bits", {{'A', 1}, {256, 3}}, {1}, "A.", false},
      {"literal/length code over-subscribed", {{'A', 1}, {256, 1}, {257, 1}}, {1}, "A.", false},
      {"no end-of-block code", {{'A', 1}, {'B', 1}}, {1}, "A", false},
      {"distance code one of 1 bit, used", {{'A', 1}, {256, 2}, {257, 2}}, {1}, "AlD.", true},
      {"distance code one of 1 bit, its other pattern used",
       {{'A', 1}, {256, 2}, {257, 2}},
       {1},
       "AlX.",
       false},
      {"distance code one of 2 bits, used", {{'A', 1}, {256, 2}, {257, 2}}, {2}, "AlD.", false},
      {"distance code one of 2 bits, unused", {{'A', 1}, {256, 2}, {257, 2}}, {2}, "A.", false},
      {"distance code 1 and 2 bits", {{'A', 1}, {256, 2}, {257, 2}}, {1, 2}, "AlD.", false},
      {"distance code three of 2 bits, unused",
       {{'A', 1}, {256, 2}, {257, 2}},
       {2, 2, 2},
       "A.",
       false},
      {"distance code empty, unused", {{'A', 1}, {256, 2}, {257, 2}}, {0}, "A.", true},
      {"distance code empty, used", {{'A', 1}, {256, 2}, {257, 2}}, {0}, "AlX.", false},
      {"distance code over-subscribed", {{'A', 1}, {256, 2}, {257, 2}}, {1, 1, 1}, "AlD.", false},
      {"distance code two of 1 bit", {{'A', 1}, {256, 2}, {257, 2}}, {1, 1}, "AlD.", true},
  };
  for (const CodeCase& code_case : code_cases) {
    std::vector<int> literal_lengths(286, 0);
    // Assigned by symbol number, so the order of the pairs does not matter.
    for (const auto& [symbol, length] : code_case.literals) literal_lengths[symbol] = length;
    const HuffmanCode literal(literal_lengths), distance(code_case.distances);
    DeflateWriter out;
    PlainHeader(literal_lengths, code_case.distances).Write(out, true);
    Bytes content;
    for (const char symbol : code_case.symbols) {
      if (symbol == 'A') {
        literal.Write(out, 'A');
        content.push_back('A');
      } else if (symbol == 'l') {
        literal.Write(out, 257);
      } else if (symbol == 'D') {
        distance.Write(out, 0);
        // The bytes are added with the distance, not at 'l', since a length alone produces
        // nothing. The copy is of the 'A' just before it.
        content.insert(content.end(), 3, 'A');
      } else if (symbol == 'X') {
        // The lone 1-bit code is the pattern 0, so a 1 belongs to no symbol. A lenient decoder may
        // take it for the same distance, hence the same three bytes in the content.
        out.Code(1, 1);
        content.insert(content.end(), 3, 'A');
      } else {
        literal.Write(out, kEndOfBlock);
      }
    }
    add(code_case.what, Zlib(out.Take(), content), content.size(), code_case.zlib_clean);
  }

  // The code lengths' code, and the lengths it codes.
  const auto dynamic_case = [&](const std::string& what, const DynamicHeader& header,
                                const std::vector<int>& literal_lengths, bool zlib_clean) {
    // The symbols are coded from `literal_lengths`, not from the header, so a header damaged on
    // purpose is followed by data that would be right for the undamaged one.
    DeflateWriter out;
    header.Write(out, true);
    const HuffmanCode literal(literal_lengths);
    literal.Write(out, 'A');
    literal.Write(out, kEndOfBlock);
    add(what, Zlib(out.Take(), Repeat('A', 1)), 1, zlib_clean);
  };
  const std::vector<int> one_distance = {1};
  {
    DynamicHeader header = PlainHeader(SmallLiterals(), one_distance);
    // Symbol 18 loses its code while the list of coded lengths stays as it was, so the fault lies
    // in the code itself and not in its use.
    header.length_lengths[18] = 0;
    dynamic_case("code lengths' code incomplete", header, SmallLiterals(), false);
    header.length_lengths[18] = 4;
    header.length_lengths[17] = 4;
    dynamic_case("code lengths' code over-subscribed", header, SmallLiterals(), false);
  }
  {
    // Only lengths 0 and 1: 'A' and end of block 1 bit each.
    std::vector<int> literal_lengths(286, 0);
    literal_lengths['A'] = 1;
    literal_lengths[kEndOfBlock] = 1;
    DynamicHeader header = PlainHeader(literal_lengths, one_distance);
    // The code lengths have an alphabet of 19 symbols: lengths 0 to 15 and the repeats 16, 17 and
    // 18.
    header.length_lengths.assign(19, 0);
    header.length_lengths[0] = 1;
    header.length_lengths[1] = 1;
    dynamic_case("code lengths' code of two 1-bit codes", header, literal_lengths, true);
    header.length_lengths[0] = 0;  // only 1s can be written now: all lengths 1
    // 286 literal/length symbols and one distance code make 287 lengths, each written as symbol 1.
    header.coded_lengths.assign(287, {1, 0});
    std::vector<int> all_ones(286, 1);
    // A single 1-bit code is refused here, although zlib takes the same shape for literal/length
    // and distance codes.
    dynamic_case("code lengths' code of one 1-bit code", header, all_ones, false);
    header.length_lengths.assign(19, 0);
    // Without any code no length can be written, so the list must be empty too.
    header.coded_lengths.clear();
    dynamic_case("code lengths' code empty", header, all_ones, false);
  }
  {
    DynamicHeader header = PlainHeader(SmallLiterals(), one_distance);
    // The first three lengths (0s) as one repeat of the length before them.
    header.coded_lengths.erase(header.coded_lengths.begin() + 1, header.coded_lengths.begin() + 3);
    // Symbol 16 with extra value 0 means three copies, standing for the three entries it replaces,
    // but at the very start there is no earlier length to copy.
    header.coded_lengths[0] = {16, 0};
    dynamic_case("repeat code 16 first", header, SmallLiterals(), false);
  }
  {
    // The last length (the distance code's) written as 16: three copies of
    // the 0 before it, two past the end.
    DynamicHeader header = PlainHeader(SmallLiterals(), one_distance);
    header.coded_lengths.back() = {16, 0};
    dynamic_case("repeat code 16 past the last length", header, SmallLiterals(), false);
    // Symbol 17 with extra value 0 is three zeros for the one place left.
    header.coded_lengths.back() = {17, 0};
    dynamic_case("repeat code 17 past the last length", header, SmallLiterals(), false);
    // Dropping an entry leaves two places, symbol 285 and the distance code. Symbol 18 writes at
    // least 11 zeros, so nine of them run past the end.
    header.coded_lengths.pop_back();
    header.coded_lengths.back() = {18, 0};
    dynamic_case("repeat code 18 past the last length", header, SmallLiterals(), false);
  }
  {
    // A length repeated from the last literal/length codes into the
    // distance codes, as deflate allows.
    std::vector<int> literal_lengths(286, 0);
    // One code of 1 bit and four of 3 bits: 1/2 + 4/8, a complete code.
    literal_lengths['A'] = 1;
    literal_lengths[kEndOfBlock] = 3;
    literal_lengths[257] = 3;
    literal_lengths[284] = 3;
    literal_lengths[285] = 3;
    // Eight distance codes of 3 bits are complete as well, and have the same length as the last
    // literal/length symbols, so that one run can cover both.
    const std::vector<int> distance_lengths(8, 3);
    DynamicHeader header = PlainHeader(literal_lengths, distance_lengths);
    // Keeps the lengths of symbols 0 to 284. Three repeats of three copies then give nine more 3s:
    // one for symbol 285 and eight for the distance codes.
    header.coded_lengths.resize(285);
    for (int i = 0; i < 3; ++i) header.coded_lengths.push_back({16, 0});
    DeflateWriter out;
    header.Write(out, true);
    const HuffmanCode literal(literal_lengths), distance(distance_lengths);
    literal.Write(out, 'A');
    literal.Write(out, 257);
    distance.Write(out, 0);
    literal.Write(out, kEndOfBlock);
    add("repeat code 16 across into the distance lengths", Zlib(out.Take(), Repeat('A', 4)), 4,
        true);
  }
  {
    std::vector<int> distance_lengths = {0, 0, 1, 1};
    DynamicHeader header = PlainHeader(SmallLiterals(), distance_lengths);
    // Keeps symbols 0 to 283. With four zeros and two 1s that makes 290 lengths, the 286 and 4
    // that the header announces.
    header.coded_lengths.resize(284);
    header.coded_lengths.push_back({17, 1});  // 4 zeros: 284, 285 and 2 distances
    header.coded_lengths.push_back({1, 0});
    header.coded_lengths.push_back({1, 0});
    dynamic_case("repeat code 17 across into the distance lengths", header, SmallLiterals(), true);
  }

  // The zlib header and checksum, on a stream that copies from 1000 back.
  Bytes content = Records(1000, 3);
  // The second half repeats the first, so its matches reach back 1000 bytes.
  content = Concat(content, content);
  // Window bits of -15 ask zlib for bare deflate data, which Zlib() then wraps in headers of the
  // test's choosing.
  const Bytes raw = Deflate(content, 6, Z_DEFAULT_STRATEGY, -15);
  for (const int window_log : {0, 1, 7, 8, 15}) {
    // The upper four bits give the window as 2 to the power of CINFO + 8, so 0 declares 256 bytes
    // and 1 declares 512. zlib still accepts a distance of 1000 under both, but refuses a CINFO
    // above 7, and the paths must do the same.
    const uint8_t cmf = static_cast<uint8_t>(window_log << 4 | 8);
    add("CINFO " + std::to_string(window_log) + ", a distance of 1000",
        Zlib(raw, content, cmf, CheckedFlags(cmf, 0x80)), content.size(), window_log <= 7);
  }
  for (const int method : {7, 15}) {
    // The flags are worked out for the odd method too, so that the header's own check passes and
    // the method alone is wrong.
    const uint8_t cmf = static_cast<uint8_t>(0x70 | method);
    add("CM " + std::to_string(method), Zlib(raw, content, cmf, CheckedFlags(cmf, 0x80)),
        content.size(), false);
  }
  const Bytes good = Zlib(raw, content);
  {
    Bytes stream = good;
    // The header 0x78 0x9C becomes 0x78 0x9D, which no longer divides by 31.
    stream[1] ^= 1;
    add("FCHECK wrong", stream, content.size(), false);
    // Bit 0x20 of the flags announces a preset dictionary, whose four-byte identifier follows the
    // header. Nobody supplies one, so zlib stops before the first block.
    stream = Zlib(raw, content, 0x78, CheckedFlags(0x78, 0xA0));
    stream.insert(stream.begin() + 2, {0, 0, 0, 1});
    add("preset dictionary asked for", stream, content.size(), false);
    stream = good;
    stream.back() ^= 0x10;
    add("checksum wrong", stream, content.size(), false);
    // All the content comes out in these two cases, yet the end is not clean: a decoder may not
    // vouch for a checksum it has not read whole.
    add("checksum cut short", Bytes(good.begin(), good.end() - 1), content.size(), false);
    add("no checksum", Bytes(good.begin(), good.end() - 4), content.size(), false);
    // zlib stops after the checksum and leaves the rest unread, so trailing bytes are no fault,
    // even when they form another stream.
    add("bytes after the checksum", Concat(good, {1, 2, 3, 4, 5}), content.size(), true);
    add("a second stream after the first", Concat(good, good), content.size(), true);
    add("empty input", {}, 0, false);
    add("zlib header alone", {0x78, 0x9C}, 0, false);
  }

  // Stored blocks and block types.
  for (const auto& [what, complement] :
       std::vector<std::pair<std::string, uint32_t>>{{"stored block, LEN and NLEN agree", 0xFFFC},
                                                     {"stored block, NLEN one off", 0xFFFD},
                                                     {"stored block, NLEN equal to LEN", 0x0003}}) {
    DeflateWriter out;
    // A stored block's lengths start on a byte boundary: LEN is 3, and NLEN must be its complement
    // in 16 bits, 0xFFFC.
    out.Bits(1, 1).Bits(0, 2).Align().Bits(3, 16).Bits(complement, 16);
    out.Byte('x').Byte('y').Byte('z');
    add(what, Zlib(out.Take(), {'x', 'y', 'z'}), 3, complement == 0xFFFC);
  }
  {
    DeflateWriter out;
    // Block type 3 is reserved. The 13 zeros fill up two whole bytes, so that the checksum starts
    // on a byte.
    out.Bits(1, 1).Bits(3, 2).Bits(0, 13);
    add("block type 3", Zlib(out.Take(), {}), 0, false);
  }
  {
    DeflateWriter out;
    // With no content the room is 0 as well: the decoder must still read on to the checksum
    // although it may not write a byte.
    out.Stored(true, {});
    add("empty stored block", Zlib(out.Take(), {}), 0, true);
    DeflateWriter fixed;
    fixed.Bits(1, 1).Bits(1, 2);
    FixedSymbol(fixed, kEndOfBlock);
    add("empty fixed block", Zlib(fixed.Take(), {}), 0, true);
  }
  {
    DeflateWriter out;
    // The final bit is 0, so a decoder looks for another block where the checksum stands.
    out.Bits(0, 1).Bits(1, 2);
    FixedSymbol(out, 'q');
    FixedSymbol(out, kEndOfBlock);
    add("no final block: the checksum read as blocks", Zlib(out.Take(), {'q'}), 1, false);
  }
  {
    // Many small blocks of every kind, each copying from the ones before.
    DeflateWriter out;
    // Eight bytes to start with, so that the first distance of 5 has something to reach.
    Bytes many = {'0', '1', '2', '3', '4', '5', '6', '7'};
    out.Stored(false, many);
    for (int block = 1; block <= 60; ++block) {
      // Block 60 divides by 3, so the last block is a stored one.
      const bool final = block == 60;
      const uint8_t letter = static_cast<uint8_t>('a' + block % 26);
      if (block % 3 == 0) {
        out.Stored(final, {letter, letter});
        many.insert(many.end(), 2, letter);
        continue;
      }
      if (block % 3 == 1) {
        out.Bits(final, 1).Bits(1, 2);
        FixedSymbol(out, letter);
        FixedSymbol(out, 258);  // length 4
        FixedDistance(out, 4);  // distance 5
        // Distance code 4 covers 5 and 6 with one extra bit; 0 chooses 5.
        out.Bits(0, 1);
        FixedSymbol(out, kEndOfBlock);
      } else {
        std::vector<int> literal_lengths(286, 0);
        // Bits 2, 2 and 1 make a complete code, as do the two 1-bit distance codes below.
        literal_lengths[letter] = 2;
        literal_lengths[kEndOfBlock] = 2;
        literal_lengths[258] = 1;
        const std::vector<int> distance_lengths = {0, 0, 0, 0, 1, 1};
        PlainHeader(literal_lengths, distance_lengths).Write(out, final);
        const HuffmanCode literal(literal_lengths), distance(distance_lengths);
        literal.Write(out, letter);
        literal.Write(out, 258);
        distance.Write(out, 4);
        out.Bits(0, 1);
        literal.Write(out, kEndOfBlock);
      }
      many.push_back(letter);
      // The letter is the last byte and the distance is 5, so all four copied bytes come from
      // earlier blocks.
      for (int i = 0; i < 4; ++i) many.push_back(many[many.size() - 5]);
    }
    add("61 blocks of every kind, copying across blocks", Zlib(out.Take(), many), many.size(),
        true);
  }
  return cases;
}

TEST(InflateAgreementTest, CraftedStreamsGiveWhatZlibGivesOnBothPaths) {
  // One inflater of each kind serves all the cases, so anything a refused stream leaves behind
  // would show in the next one.
  WholeInflater whole;
  StreamInflater streamed;
  for (const Crafted& crafted : CraftedStreams()) {
    SCOPED_TRACE(crafted.what);
    // Checks the table against zlib itself before it is used to judge the paths.
    ASSERT_EQ(OneCall(crafted.stream, crafted.size).clean, crafted.zlib_clean);
    // The exact size, some to spare, and one byte too few, where a good stream must turn out not
    // clean. Size 0 has no smaller room, and taking 1 from it would wrap round.
    std::vector<size_t> rooms = {crafted.size, crafted.size + 5};
    if (crafted.size != 0) rooms.push_back(crafted.size - 1);
    for (const size_t room : rooms) {
      SCOPED_TRACE("room " + std::to_string(room));
      const Inflated reference = OneCall(crafted.stream, room);
      const PathResult by_whole = WholePath(whole, crafted.stream, room);
      EXPECT_EQ(by_whole.inflated, reference);
      // A clean stream must not be left to zlib for want of checking.
      EXPECT_EQ(by_whole.fast_clean, reference.clean);
      for (const Chunks& chunks : kChunkSizes) {
        SCOPED_TRACE("chunks " + std::to_string(chunks.input) + "/" +
                     std::to_string(chunks.output));
        const PathResult by_stream = StreamPath(streamed, crafted.stream, room, chunks);
        EXPECT_EQ(by_stream.inflated, reference);
        EXPECT_EQ(by_stream.fast_clean, reference.clean);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Damaged real streams.

struct RealStream {
  std::string what;
  // The bytes before compression, which the undamaged stream must give back.
  Bytes content;
  Bytes stream;
};

std::vector<RealStream> RealStreams() {
  const Bytes text = Text(3000, 1);
  const Bytes long_text = Text(20000, 2);
  const Bytes records = Records(5000, 3);
  const Bytes noise = Noise(1500, 4);
  // Runs far longer than 258 bytes bring out matches of the greatest length; the text between them
  // makes the codes less trivial.
  const Bytes runs = Concat(Repeat('A', 1200), Concat(Text(200, 5), Repeat('B', 800)));
  return {
      {"text, level 1", text, Deflate(text, 1)},
      {"text, level 6", text, Deflate(text, 6)},
      {"text, level 9", text, Deflate(text, 9)},
      {"text, fixed codes", text, Deflate(text, 6, Z_FIXED)},
      {"text, Huffman only", text, Deflate(text, 6, Z_HUFFMAN_ONLY)},
      {"text, 512-byte window", text, Deflate(text, 9, Z_DEFAULT_STRATEGY, 9)},
      {"longer text, level 6", long_text, Deflate(long_text, 6)},
      {"text, a sync flush every 400 bytes", text,
       Deflate(text, 6, Z_DEFAULT_STRATEGY, 15, 400, Z_SYNC_FLUSH)},
      {"text, a partial flush every 150 bytes", text,
       Deflate(text, 6, Z_DEFAULT_STRATEGY, 15, 150, Z_PARTIAL_FLUSH)},
      {"records, level 9", records, Deflate(records, 9)},
      {"records, run-length", records, Deflate(records, 6, Z_RLE)},
      {"noise, level 6 (stored)", noise, Deflate(noise, 6)},
      {"noise, level 0", noise, Deflate(noise, 0)},
      {"long runs, fixed codes (lengths 258)", runs, Deflate(runs, 9, Z_FIXED)},
      {"long runs, level 9", runs, Deflate(runs, 9)},
  };
}

// One damaged stream through the reference and both paths; `index` picks
// the stream path's chunk sizes and room, so that all are met over a sweep.
void ExpectAgreement(WholeInflater& whole, StreamInflater& streamed, const Bytes& stream,
                     size_t size, size_t index) {
  // The exact size stands twice, so half of the damaged streams get the room that extracting would
  // give them.
  const size_t rooms[] = {size, size, size + 1, size / 2};
  // The room changes with every index and the chunk sizes with every fourth, so twelve indexes in
  // a row meet all 4 x 3 pairs.
  const size_t room = rooms[index % 4];
  const Inflated reference = OneCall(stream, room);
  EXPECT_EQ(WholePath(whole, stream, room).inflated, reference);
  // Output pieces of a few bytes are left to the other tests: they are slow.
  const Chunks chunks = kSweepChunkSizes[(index / 4) % std::size(kSweepChunkSizes)];
  EXPECT_EQ(StreamPath(streamed, stream, room, chunks).inflated, reference)
      << "chunks " << chunks.input << "/" << chunks.output;
}

TEST(InflateAgreementTest, RealStreamsAreTakenByTheFastPathWithEveryChunkSize) {
  WholeInflater whole;
  StreamInflater streamed;
  for (const RealStream& real : RealStreams()) {
    SCOPED_TRACE(real.what);
    // The room is just the content's size, leaving nothing to spare for an inflater that wants
    // slack at the end.
    const PathResult by_whole = WholePath(whole, real.stream, real.content.size());
    EXPECT_TRUE(by_whole.fast_clean);
    EXPECT_EQ(by_whole.inflated.bytes, real.content);
    for (const Chunks& chunks : kChunkSizes) {
      const PathResult by_stream = StreamPath(streamed, real.stream, real.content.size(), chunks);
      EXPECT_TRUE(by_stream.fast_clean) << chunks.input << "/" << chunks.output;
      EXPECT_EQ(by_stream.inflated.bytes, real.content) << chunks.input << "/" << chunks.output;
    }
  }
}

TEST(InflateAgreementTest, LongStreamsCopyAcrossBlocksThroughSmallPieces) {
  // 300 KB whose pieces come back 20 to 32 KiB later, in many blocks: each
  // block copies from output handed over long before, through pieces so
  // small that the last 32 KiB are gathered from hundreds of them.
  Bytes content;
  uint32_t seed = 77;
  while (content.size() < 300000) {
    // Both makers take the seed by value, so the piece depends on the present state without
    // advancing it; the next NextRandom call moves it on.
    const Bytes piece = NextRandom(seed) % 2 ? Text(700, seed) : Records(900, seed);
    content.insert(content.end(), piece.begin(), piece.end());
    if (content.size() > 32768) {
      // From 20000 to 31999 bytes back: inside the 32 KiB window, and less than the content's size
      // as checked above, so `from` cannot wrap.
      const size_t back = 20000 + NextRandom(seed) % 12000;
      const size_t from = content.size() - back;
      // Bytes are reached by index because the vector may move as it grows. The 500 copied bytes
      // end well before the place they are added at.
      for (size_t i = 0; i < 500; ++i) content.push_back(content[from + i]);
    }
  }
  WholeInflater whole;
  StreamInflater streamed;
  // Blocks end every 5000 bytes, without forgetting the window.
  for (const Bytes& stream :
       {Deflate(content, 9), Deflate(content, 6, Z_DEFAULT_STRATEGY, 15, 5000, Z_SYNC_FLUSH)}) {
    const PathResult by_whole = WholePath(whole, stream, content.size());
    EXPECT_TRUE(by_whole.fast_clean);
    EXPECT_EQ(by_whole.inflated.bytes, content);
    // With 61-byte pieces the last 32 KiB span about 538 of them. With 40000 a single piece can
    // hold more than the window.
    for (const Chunks chunks : {Chunks{1024, 61}, Chunks{4096, 1000}, Chunks{64 * 1024, 40000}}) {
      const PathResult by_stream = StreamPath(streamed, stream, content.size(), chunks);
      EXPECT_TRUE(by_stream.fast_clean) << chunks.input << "/" << chunks.output;
      EXPECT_EQ(by_stream.inflated.bytes, content) << chunks.input << "/" << chunks.output;
    }
  }
}

TEST(InflateAgreementTest, StreamsOfManyTinyBlocksGiveWhatZlibGives) {
  // More blocks than the stream's size warrants are left to zlib by the
  // ISA-L inflater, whether they come first or after big ones, clean or not.
  const Bytes content = Records(40000, 13);
  for (const bool tiny_first : {true, false}) {
    // Ten blocks are a modest number, 5000 far more than such a stream needs.
    for (const int tiny_blocks : {10, 5000}) {
      DeflateWriter out;
      if (!tiny_first) out.Stored(false, content);
      for (int i = 0; i < tiny_blocks; ++i) {
        // An empty fixed block takes 10 bits, three for its header and seven for the end of block,
        // so 5000 of them fill 6250 bytes and give no output.
        out.Bits(0, 1).Bits(1, 2);
        FixedSymbol(out, kEndOfBlock);
      }
      // The final block carries the content, or is empty where the content came first, so both
      // orders produce the same bytes.
      out.Stored(true, tiny_first ? content : Bytes{});
      const Bytes stream = Zlib(out.Take(), content);
      // The second input lacks the last checksum byte, so it gives all the content without a clean
      // end.
      for (const Bytes& input : {stream, Bytes(stream.begin(), stream.end() - 1)}) {
        SCOPED_TRACE(std::to_string(tiny_blocks) + (tiny_first ? " tiny blocks first" : " after"));
        WholeInflater whole;
        StreamInflater streamed;
        const Inflated reference = OneCall(input, content.size());
        EXPECT_EQ(reference.clean, input.size() == stream.size());
        // Only the results are compared, not fast_clean, since leaving such a stream to zlib is
        // allowed.
        EXPECT_EQ(WholePath(whole, input, content.size()).inflated, reference);
        EXPECT_EQ(StreamPath(streamed, input, content.size(), kChunkSizes[0]).inflated, reference);
      }
    }
  }
}

TEST(InflateAgreementTest, DamagedRealStreamsGiveWhatZlibGivesOnBothPaths) {
  WholeInflater whole;
  StreamInflater streamed;
  // A fixed seed damages the same bits on every run.
  uint32_t seed = 20240611;
  // The index runs on across all the streams and kinds of damage, which keeps rooms and chunk
  // sizes turning instead of starting over with each stream.
  size_t index = 0;
  for (const RealStream& real : RealStreams()) {
    SCOPED_TRACE(real.what);
    const Bytes& stream = real.stream;
    const size_t bits = stream.size() * 8;
    // Short streams have every bit flipped in turn; longer ones some at
    // random. Then pairs of flips, and cuts.
    const size_t flips = bits <= 2400 ? bits : 120;
    for (size_t i = 0; i < flips; ++i, ++index) {
      // For 2400 bits (300 bytes) or fewer, i is the bit itself, so none is missed; beyond that
      // the position is drawn.
      const size_t bit = bits <= 2400 ? i : NextRandom(seed) % bits;
      Bytes damaged = stream;
      damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      SCOPED_TRACE("bit " + std::to_string(bit) + " flipped");
      ExpectAgreement(whole, streamed, damaged, real.content.size(), index);
    }
    for (int i = 0; i < 50; ++i, ++index) {
      Bytes damaged = stream;
      const size_t first = NextRandom(seed) % bits;
      // The second flip near the first half of the time: one symbol changed twice.
      const size_t second = i % 2 ? NextRandom(seed) % bits : std::min(bits - 1, first + 1 + i % 9);
      // Should both flips hit the same bit they cancel out, and the whole stream is compared,
      // which must agree as well.
      damaged[first / 8] ^= static_cast<uint8_t>(1u << (first % 8));
      damaged[second / 8] ^= static_cast<uint8_t>(1u << (second % 8));
      SCOPED_TRACE("bits " + std::to_string(first) + " and " + std::to_string(second));
      ExpectAgreement(whole, streamed, damaged, real.content.size(), index);
    }
    for (int i = 0; i < 20; ++i, ++index) {
      // The first eight lengths are the whole stream and cuts of 1 to 7 bytes, which go through
      // the four checksum bytes and into the last block. The others fall anywhere, down to an
      // empty input.
      const size_t length =
          i < 8 ? stream.size() - static_cast<size_t>(i) : NextRandom(seed) % stream.size();
      SCOPED_TRACE("cut at " + std::to_string(length));
      ExpectAgreement(whole, streamed,
                      Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length)),
                      real.content.size(), index);
    }
  }
}

// ---------------------------------------------------------------------------
// The streaming inflater's other promises.

class FailingSink : public EntrySink {
 public:
  // Takes `allowed` bytes in all, then fails.
  explicit FailingSink(size_t allowed) : allowed_(allowed) {}
  bool Write(const uint8_t*, size_t count) override {
    // A piece that does not fit is refused whole, so no part of it may be counted as given.
    if (count > allowed_) return false;
    allowed_ -= count;
    return true;
  }

 private:
  size_t allowed_;
};

TEST(StreamInflaterTest, StopsWhenTheSinkFails) {
  const Bytes content = Text(200000, 9);
  const Bytes stream = Deflate(content, 6);
  StreamInflater inflater;
  // Fails on the very first piece, and again after output has already been handed over.
  for (const size_t allowed : {size_t{0}, size_t{100000}}) {
    pak::MemoryByteSource source(stream);
    // EntryData reads forward only, so each run needs its own.
    EntryData data(source, 0, stream.size());
    FailingSink sink(allowed);
    std::vector<uint8_t> input(64 * 1024), output(1000);
    const InflateOutcome outcome = inflater.Inflate(data, content.size(), sink, input, output);
    // A failing sink is neither a clean end nor a reason to let zlib try again: the entry stops
    // there.
    EXPECT_TRUE(outcome.Is(InflateEnd::kSinkFailed));
    EXPECT_FALSE(outcome.Is(InflateEnd::kCleanEnd));
    EXPECT_FALSE(outcome.Is(InflateEnd::kGaveUp));
    // The refused piece must not be in the count.
    EXPECT_LE(outcome.bytes, allowed);
  }
}

TEST(StreamInflaterTest, EachEntryStartsAfresh) {
  // Damaged, cut and clean entries one after another on one inflater: what
  // one leaves behind (its last output, its bits) must not reach the next.
  const Bytes first = Text(70000, 10);
  const Bytes second = Records(50000, 11);
  const Bytes first_stream = Deflate(first, 6);
  Bytes broken = first_stream;
  // One bit flipped in the middle, so the inflater is stopped with output and half-read input in
  // hand.
  broken[broken.size() / 2] ^= 0x20;
  const Bytes sequence[] = {first_stream, broken, Deflate(second, 1),
                            Bytes(first_stream.begin(), first_stream.end() - 100), first_stream};
  StreamInflater streamed;
  WholeInflater whole;
  for (const Bytes& stream : sequence) {
    // With 70000 and 50000 bytes the first content meets its exact room and one too small, the
    // second one too large and its exact room.
    for (const size_t room : {first.size(), second.size()}) {
      const Inflated reference = OneCall(stream, room);
      EXPECT_EQ(StreamPath(streamed, stream, room, kChunkSizes[0]).inflated, reference);
      EXPECT_EQ(WholePath(whole, stream, room).inflated, reference);
    }
  }
}

// Where the fast inflater gives up part way, what it handed counts for
// nothing: the sink begins again and gets zlib's bytes from the first, or,
// where it cannot begin again, gets nothing more and the entry is left to
// the caller.
TEST(InflateStreamedTest, BeginsAgainFromTheFirstByteWhereTheFastInflaterGivesUp) {
  const Bytes content = Text(100000, 12);
  Bytes stream = Deflate(content, 6);
  // Far enough in for pieces to have reached the sink before the damage is noticed.
  stream[stream.size() - 1000] ^= 0x08;  // damaged near its end
  const Inflated reference = OneCall(stream, content.size());
  // These two guard the setup: the damage must be one zlib notices, and it must give more than the
  // 4096 bytes of the output buffer first.
  ASSERT_FALSE(reference.clean);
  ASSERT_GT(reference.bytes.size(), 5000u);
  pak::MemoryByteSource source(stream);
  StreamInflater inflater;
  for (const bool can_restart : {true, false}) {
    SCOPED_TRACE(can_restart ? "the sink can begin again" : "the sink cannot begin again");
    // A limit of 0 makes the sink refuse to begin again.
    CollectingSink sink(can_restart ? CollectingSink::kAlwaysRestartable : 0);
    std::vector<uint8_t> input(64 * 1024), output(4096);
    const WorkerInflate streamed =
        InflateStreamed(inflater, source, 0, stream.size(), content.size(), sink, input, output);
    // Known only after the run. The skip must come before the checks on restarts, which make sense
    // only when the inflater gave up.
    if (!streamed.fast_gave_up) {
      GTEST_SKIP() << "this build's streaming inflater is zlib's, which never gives up";
    }
    // The sink counts being asked, so this is 1 even where it refuses.
    EXPECT_EQ(sink.restarts, 1);
    // Without bytes held at the restart the test would pass without showing that they are thrown
    // away.
    EXPECT_GT(sink.held_at_restart, 0u) << "gave up before handing anything";
    // The caller sees kGaveUp only when the sink could not start over; otherwise zlib's verdict
    // has replaced it.
    EXPECT_EQ(streamed.inflated.Is(InflateEnd::kGaveUp), !can_restart);
    EXPECT_FALSE(streamed.inflated.Is(InflateEnd::kCleanEnd));
    EXPECT_FALSE(streamed.inflated.Is(InflateEnd::kSinkFailed));
    if (can_restart) {
      // The bytes are zlib's alone, with none of the earlier ones left in front.
      EXPECT_EQ(sink.bytes, reference.bytes);
      EXPECT_EQ(streamed.inflated.bytes, reference.bytes.size());
    } else {
      EXPECT_EQ(sink.bytes.size(), sink.held_at_restart);  // nothing more handed
    }
  }
}
}  // namespace
}  // namespace codec
