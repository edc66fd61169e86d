#include "codec/deflate_block_header.h"

#include <algorithm>

namespace codec {

namespace {

constexpr int kMaxCodeLength = 15;
constexpr int kMaxLengthCodeLength = 7;  // of the code that codes the code lengths
constexpr int kLengthCodes = 19;
constexpr int kMostLiteralLengthCodes = 286;
constexpr int kMostDistanceCodes = 30;
constexpr int kEndOfBlock = 256;

// Reads bits lowest first: those handed in a word, then the bytes. Reading
// past the end gives 0 bits and marks the reader as run out.
class BitReader {
 public:
  BitReader(uint64_t bits, int bit_count, const uint8_t* bytes, size_t byte_count)
      : word_(bit_count < 64 ? bits & ((uint64_t{1} << bit_count) - 1) : bits),
        count_(bit_count),
        next_(bytes),
        end_(bytes + byte_count) {}

  // `count` is at most 32.
  uint32_t Take(int count) {
    if (!Fill(count)) {
      ran_out_ = true;
      return 0;
    }
    const uint32_t value = static_cast<uint32_t>(word_ & ((uint64_t{1} << count) - 1));
    Drop(count);
    return value;
  }
  // The next `count` bits (fewer at the end of the input, the rest 0).
  uint32_t Peek(int count) {
    Fill(count);
    return static_cast<uint32_t>(word_ & ((uint64_t{1} << count) - 1));
  }
  void Drop(int count) {
    if (count > count_) {
      ran_out_ = true;
      count = count_;
    }
    word_ >>= count;
    count_ -= count;
  }
  // What is left of a byte begun is skipped; the word holds whole bytes
  // after it.
  void SkipToByte() { Drop(count_ % 8); }
  bool ran_out() const { return ran_out_; }

 private:
  // Tops the word up to at least 57 bits at once, so that most reads find
  // their bits there.
  bool Fill(int count) {
    if (count_ >= count) return true;
    while (count_ <= 56 && next_ != end_) {
      word_ |= uint64_t{*next_++} << count_;
      count_ += 8;
    }
    return count_ >= count;
  }

  uint64_t word_;
  int count_;
  const uint8_t* next_;
  const uint8_t* end_;
  bool ran_out_ = false;
};

// How zlib's inflate_table judges a set of code lengths, given how many
// codes have each length: an over-subscribed set is refused; an incomplete
// one too, except a single code of length 1 for literals/lengths or
// distances. A set with no code at all builds, but for the code lengths'
// code it only ever decodes zeros, so the end-of-block code is sure to be
// missing: refused here at once.
bool ZlibBuildsCode(const int (&counts)[kMaxCodeLength + 1], bool lengths_code) {
  int longest = kMaxCodeLength;
  while (longest > 0 && counts[longest] == 0) --longest;
  if (longest == 0) return !lengths_code;
  int left = 1;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    left = left * 2 - counts[length];
    if (left < 0) return false;
  }
  return left == 0 || (!lengths_code && longest == 1);
}

uint32_t Reversed(uint32_t code, int length) {
  uint32_t reversed = 0;
  for (int i = 0; i < length; ++i) {
    reversed = (reversed << 1) | (code & 1);
    code >>= 1;
  }
  return reversed;
}

// Decodes the code lengths' code, complete and at most 7 bits long, with
// one lookup of the next 7 bits.
class LengthsDecoder {
 public:
  explicit LengthsDecoder(const uint8_t (&lengths)[kLengthCodes]) {
    int counts[kMaxLengthCodeLength + 1] = {};
    for (const uint8_t length : lengths) ++counts[length];
    counts[0] = 0;  // symbols without a code
    uint32_t next_code[kMaxLengthCodeLength + 1] = {};
    uint32_t code = 0;
    for (int length = 1; length <= kMaxLengthCodeLength; ++length) {
      code = (code + static_cast<uint32_t>(counts[length - 1])) << 1;
      next_code[length] = code;
    }
    for (int symbol = 0; symbol < kLengthCodes; ++symbol) {
      const int length = lengths[symbol];
      if (length == 0) continue;
      const uint32_t first = Reversed(next_code[length]++, length);
      for (uint32_t i = first; i < kTableSize; i += uint32_t{1} << length) {
        table_[i] = Entry{static_cast<uint8_t>(symbol), static_cast<uint8_t>(length)};
      }
    }
  }

  int Decode(BitReader& in) const {
    const Entry entry = table_[in.Peek(kMaxLengthCodeLength)];
    in.Drop(entry.length);
    return entry.symbol;
  }

 private:
  static constexpr uint32_t kTableSize = 1u << kMaxLengthCodeLength;
  struct Entry {
    uint8_t symbol = 0;
    uint8_t length = 0;
  };
  Entry table_[kTableSize];
};

bool ZlibTakesDynamicHeader(BitReader& in) {
  static constexpr uint8_t kLengthOrder[kLengthCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                         11, 4,  12, 3, 13, 2, 14, 1, 15};
  const int literal_codes = static_cast<int>(in.Take(5)) + 257;
  const int distance_codes = static_cast<int>(in.Take(5)) + 1;
  const int length_codes = static_cast<int>(in.Take(4)) + 4;
  if (literal_codes > kMostLiteralLengthCodes || distance_codes > kMostDistanceCodes) {
    return false;
  }
  uint8_t length_lengths[kLengthCodes] = {};
  int length_counts[kMaxCodeLength + 1] = {};
  for (int i = 0; i < length_codes; ++i) {
    const uint32_t length = in.Take(3);
    length_lengths[kLengthOrder[i]] = static_cast<uint8_t>(length);
    ++length_counts[length];
  }
  length_counts[0] = 0;
  if (in.ran_out() || !ZlibBuildsCode(length_counts, true)) return false;

  // Only what zlib judges the lengths by is kept: how many codes of each
  // length each code has, the length of the end-of-block code, and the
  // last length, for code 16 to repeat.
  const LengthsDecoder decoder(length_lengths);
  const int total = literal_codes + distance_codes;
  int literal_counts[kMaxCodeLength + 1] = {};
  int distance_counts[kMaxCodeLength + 1] = {};
  int end_of_block_length = 0;
  int previous = 0;
  int have = 0;
  while (have < total) {
    const int symbol = decoder.Decode(in);
    int length = symbol;
    int copies = 1;
    if (symbol == 16) {
      if (have == 0) return false;  // nothing to repeat
      length = previous;
      copies = 3 + static_cast<int>(in.Take(2));
    } else if (symbol == 17) {
      length = 0;
      copies = 3 + static_cast<int>(in.Take(3));
    } else if (symbol == 18) {
      length = 0;
      copies = 11 + static_cast<int>(in.Take(7));
    }
    if (have + copies > total) return false;
    // A run may go on from the literal/length codes into the distance codes.
    const int to_literals = std::max(0, std::min(copies, literal_codes - have));
    literal_counts[length] += to_literals;
    distance_counts[length] += copies - to_literals;
    if (have <= kEndOfBlock && kEndOfBlock < have + copies) end_of_block_length = length;
    previous = length;
    have += copies;
  }
  literal_counts[0] = 0;
  distance_counts[0] = 0;
  return !in.ran_out() && end_of_block_length != 0 && ZlibBuildsCode(literal_counts, false) &&
         ZlibBuildsCode(distance_counts, false);
}

}  // namespace

BlockHeader CheckBlockHeader(uint64_t bits, int bit_count, const uint8_t* bytes,
                             size_t byte_count) {
  BitReader in(bits, bit_count, bytes, byte_count);
  BlockHeader header;
  header.final = in.Take(1) != 0;
  header.kind = static_cast<BlockKind>(in.Take(2));
  switch (header.kind) {
    case BlockKind::kStored: {
      in.SkipToByte();
      const uint32_t length = in.Take(16);
      const uint32_t complement = in.Take(16);
      header.accepted = length == (~complement & 0xFFFF);
      break;
    }
    case BlockKind::kFixed:
      header.accepted = true;
      break;
    case BlockKind::kDynamic:
      header.accepted = ZlibTakesDynamicHeader(in);
      break;
    case BlockKind::kReserved:
      break;
  }
  header.accepted = header.accepted && !in.ran_out();
  return header;
}

bool ZlibTakesHeader(uint8_t cmf, uint8_t flg) {
  constexpr int kDeflate = 8;
  constexpr int kLargestWindow = 7;  // 2^(7+8) bytes: the window inflateInit allows
  constexpr uint8_t kPresetDictionary = 0x20;
  return (cmf * 256 + flg) % 31 == 0 && (cmf & 0x0F) == kDeflate && (cmf >> 4) <= kLargestWindow &&
         (flg & kPresetDictionary) == 0;
}

}  // namespace codec
