// Deflate block headers and zlib headers read by zlib's rules: written bit
// by bit, wherever in a byte they begin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "extract/deflate_block_header.h"

namespace extract {
namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Writing deflate streams bit by bit.

class DeflateWriter {
 public:
  // `count` bits of `value`, lowest first: header fields and extra bits.
  DeflateWriter& Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    return *this;
  }
  // A Huffman code, most significant bit first.
  DeflateWriter& Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    return *this;
  }
  DeflateWriter& Align() {
    while (used_ != 0) Bit(0);
    return *this;
  }
  DeflateWriter& Byte(uint8_t byte) {
    Align();
    bytes_.push_back(byte);
    return *this;
  }
  // A stored block's header and bytes.
  DeflateWriter& Stored(bool final, const Bytes& data) {
    Bits(final, 1).Bits(0, 2).Align();
    const uint32_t length = static_cast<uint32_t>(data.size());
    Bits(length, 16).Bits(~length & 0xFFFF, 16);
    for (const uint8_t byte : data) Byte(byte);
    return *this;
  }
  Bytes Take() {
    Align();
    return bytes_;
  }

 private:
  void Bit(uint32_t bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<uint8_t>(bytes_.back() | (bit << used_));
    used_ = (used_ + 1) % 8;
  }

  Bytes bytes_;
  int used_ = 0;
};

// The canonical code for a set of lengths, whether or not it is complete.
class HuffmanCode {
 public:
  explicit HuffmanCode(std::vector<int> lengths) : lengths_(std::move(lengths)) {
    int counts[16] = {};
    for (const int length : lengths_) ++counts[length];
    counts[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int length = 1; length < 16; ++length) {
      code = (code + static_cast<uint32_t>(counts[length - 1])) << 1;
      next[length] = code;
    }
    codes_.resize(lengths_.size());
    for (size_t symbol = 0; symbol < lengths_.size(); ++symbol) {
      if (lengths_[symbol] != 0) codes_[symbol] = next[lengths_[symbol]]++;
    }
  }
  void Write(DeflateWriter& out, int symbol) const {
    out.Code(codes_.at(symbol), lengths_.at(symbol));
  }
  const std::vector<int>& lengths() const { return lengths_; }

 private:
  std::vector<int> lengths_;
  std::vector<uint32_t> codes_;
};

void FixedSymbol(DeflateWriter& out, int symbol) {
  if (symbol < 144) {
    out.Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    out.Code(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    out.Code(symbol - 256, 7);
  } else {
    out.Code(0xC0 + symbol - 280, 8);
  }
}

constexpr int kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
constexpr int kEndOfBlock = 256;

// A dynamic block's header field by field, so that any of them can be
// wrong: the counts as written, the code lengths' lengths, and the code
// lengths' symbols with their extra bits.
struct DynamicHeader {
  int literal_codes = 257;
  int distance_codes = 1;
  int length_codes = 19;
  std::vector<int> length_lengths;
  std::vector<std::pair<int, int>> coded_lengths;

  void Write(DeflateWriter& out, bool final) const {
    out.Bits(final, 1).Bits(2, 2);
    out.Bits(literal_codes - 257, 5).Bits(distance_codes - 1, 5).Bits(length_codes - 4, 4);
    for (int i = 0; i < length_codes; ++i) out.Bits(length_lengths[kLengthOrder[i]], 3);
    const HuffmanCode code(length_lengths);
    for (const auto& [symbol, extra] : coded_lengths) {
      code.Write(out, symbol);
      if (symbol == 16) out.Bits(extra, 2);
      if (symbol == 17) out.Bits(extra, 3);
      if (symbol == 18) out.Bits(extra, 7);
    }
  }
};

// A complete code for the code lengths: 13 of 4 bits, 6 of 5.
std::vector<int> CompleteLengthLengths() {
  std::vector<int> lengths(19);
  for (int i = 0; i < 19; ++i) lengths[i] = i < 13 ? 4 : 5;
  return lengths;
}

// The header that writes every length as it is.
DynamicHeader PlainHeader(const std::vector<int>& literals, const std::vector<int>& distances) {
  DynamicHeader header;
  header.literal_codes = static_cast<int>(literals.size());
  header.distance_codes = static_cast<int>(distances.size());
  header.length_lengths = CompleteLengthLengths();
  for (const int length : literals) header.coded_lengths.push_back({length, 0});
  for (const int length : distances) header.coded_lengths.push_back({length, 0});
  return header;
}

// 286 literal/length lengths: 'A' 1 bit, end of block and length 3 (257)
// 2 bits each; a complete code.
std::vector<int> SmallLiterals() {
  std::vector<int> lengths(286, 0);
  lengths['A'] = 1;
  lengths[kEndOfBlock] = 2;
  lengths[257] = 2;
  return lengths;
}

// ---------------------------------------------------------------------------
// The header check on its own: wherever in a byte the header begins, and
// however its bits are split between the word and the bytes.

struct HeaderCase {
  std::string what;
  void (*write)(DeflateWriter& out);  // the header, and what may follow it
  bool accepted;
  bool final;
  BlockKind kind;
};

// A dynamic header that writes `literals` and `distances` as they are,
// after `change` has had its way with it.
void WriteDynamic(DeflateWriter& out, std::vector<int> literals, std::vector<int> distances,
                  void (*change)(DynamicHeader&) = nullptr) {
  DynamicHeader header = PlainHeader(literals, distances);
  if (change != nullptr) change(header);
  header.Write(out, true);
}

TEST(BlockHeaderTest, TakesWhatZlibTakesWhereverTheHeaderBegins) {
  const HeaderCase cases[] = {
      {"stored",
       [](DeflateWriter& out) {
         out.Stored(false, {'s', 't'});
       },
       true, false, BlockKind::kStored},
      {"stored, NLEN wrong",
       [](DeflateWriter& out) { out.Bits(0, 3).Align().Bits(2, 16).Bits(2, 16).Byte('s'); }, false,
       false, BlockKind::kStored},
      {"fixed",
       [](DeflateWriter& out) {
         out.Bits(1, 1).Bits(1, 2);
         FixedSymbol(out, kEndOfBlock);
       },
       true, true, BlockKind::kFixed},
      {"dynamic",
       [](DeflateWriter& out) {
         WriteDynamic(out, SmallLiterals(), {0, 1, 1});
       },
       true, true, BlockKind::kDynamic},
      {"dynamic, HLIT 287",
       [](DeflateWriter& out) {
         std::vector<int> literals = SmallLiterals();
         literals.push_back(0);
         WriteDynamic(out, literals, {1});
       },
       false, true, BlockKind::kDynamic},
      {"dynamic, HDIST 31",
       [](DeflateWriter& out) {
         std::vector<int> distances(31, 0);
         distances[0] = 1;
         WriteDynamic(out, SmallLiterals(), distances);
       },
       false, true, BlockKind::kDynamic},
      {"code lengths' code incomplete",
       [](DeflateWriter& out) {
         WriteDynamic(out, SmallLiterals(), {1},
                      [](DynamicHeader& header) { header.length_lengths[18] = 0; });
       },
       false, true, BlockKind::kDynamic},
      {"repeat code 16 first",
       [](DeflateWriter& out) {
         WriteDynamic(out, SmallLiterals(), {1}, [](DynamicHeader& header) {
           std::vector<std::pair<int, int>>& lengths = header.coded_lengths;
           lengths.erase(lengths.begin() + 1, lengths.begin() + 3);
           lengths[0] = {16, 0};
         });
       },
       false, true, BlockKind::kDynamic},
      {"repeat code 18 past the last length",
       [](DeflateWriter& out) {
         WriteDynamic(out, SmallLiterals(), {1}, [](DynamicHeader& header) {
           header.coded_lengths.pop_back();
           header.coded_lengths.back() = {18, 0};
         });
       },
       false, true, BlockKind::kDynamic},
      {"no end-of-block code",
       [](DeflateWriter& out) {
         std::vector<int> literals(286, 0);
         literals['A'] = 1;
         literals['B'] = 1;
         WriteDynamic(out, literals, {1});
       },
       false, true, BlockKind::kDynamic},
      {"literal/length code incomplete",
       [](DeflateWriter& out) {
         std::vector<int> literals = SmallLiterals();
         literals[257] = 3;
         WriteDynamic(out, literals, {1});
       },
       false, true, BlockKind::kDynamic},
      {"literal/length code only end of block, 1 bit",
       [](DeflateWriter& out) {
         std::vector<int> literals(257, 0);
         literals[kEndOfBlock] = 1;
         WriteDynamic(out, literals, {1});
       },
       true, true, BlockKind::kDynamic},
      {"distance code one of 2 bits",
       [](DeflateWriter& out) {
         WriteDynamic(out, SmallLiterals(), {0, 2});
       },
       false, true, BlockKind::kDynamic},
      {"distance code empty", [](DeflateWriter& out) { WriteDynamic(out, SmallLiterals(), {0}); },
       true, true, BlockKind::kDynamic},
      {"distance code over-subscribed",
       [](DeflateWriter& out) {
         WriteDynamic(out, SmallLiterals(), {1, 1, 1});
       },
       false, true, BlockKind::kDynamic},
      {"reserved type", [](DeflateWriter& out) { out.Bits(1, 1).Bits(3, 2); }, false, true,
       BlockKind::kReserved},
  };
  for (const HeaderCase& header_case : cases) {
    for (int offset = 0; offset < 8; ++offset) {
      DeflateWriter out;
      out.Bits(0x55, offset);
      header_case.write(out);
      const Bytes bytes = out.Take();
      // The first `in_word` bytes go in the word, less the padding.
      for (size_t in_word = offset == 0 ? 0 : 1; in_word <= std::min<size_t>(8, bytes.size());
           ++in_word) {
        SCOPED_TRACE(header_case.what + ", offset " + std::to_string(offset) + ", " +
                     std::to_string(in_word) + " bytes in the word");
        uint64_t word = 0;
        for (size_t i = 0; i < in_word; ++i) word |= uint64_t{bytes[i]} << (8 * i);
        word >>= offset;
        const int bit_count = static_cast<int>(in_word * 8) - offset;
        const BlockHeader header =
            CheckBlockHeader(word, bit_count, bytes.data() + in_word, bytes.size() - in_word);
        EXPECT_EQ(header.accepted, header_case.accepted);
        EXPECT_EQ(header.kind, header_case.kind);
        EXPECT_EQ(header.final, header_case.final);
      }
    }
    if (!header_case.accepted) continue;
    // Cut anywhere inside it, the header is not taken.
    DeflateWriter out;
    header_case.write(out);
    const Bytes bytes = out.Take();
    const size_t needed = header_case.kind == BlockKind::kStored  ? 5
                          : header_case.kind == BlockKind::kFixed ? 1
                                                                  : bytes.size();
    for (size_t cut = 0; cut < needed; ++cut) {
      EXPECT_FALSE(CheckBlockHeader(0, 0, bytes.data(), cut).accepted)
          << header_case.what << ", cut at " << cut;
    }
  }
}

TEST(BlockHeaderTest, ZlibHeaderTakenOnlyAsInflateInitTakesIt) {
  const struct {
    uint8_t cmf;
    uint8_t flg;
    bool taken;
  } cases[] = {
      {0x78, 0x9C, true},  {0x78, 0x01, true},  {0x78, 0xDA, true},
      {0x08, 0x1D, true},  {0x78, 0x9D, false},  // check value
      {0x88, 0x98, false},                       // CINFO 8: a 64 KiB window
      {0x77, 0x85, false},                       // CM 7
      {0x78, 0xBB, false},                       // preset dictionary
  };
  for (const auto& header : cases) {
    EXPECT_EQ(ZlibTakesHeader(header.cmf, header.flg), header.taken)
        << std::hex << int{header.cmf} << " " << int{header.flg};
  }
}

}  // namespace
}  // namespace extract
