// Where a deflate block's header is taken and where it is not: wherever in
// a byte the header begins, and however its bits are split between the
// word and the bytes; and the zlib header taken only as inflateInit takes
// it.
#include "codec/deflate_block_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/deflate_writer.h"

namespace codec {
namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::DeflateWriter;
using testing_support::DynamicHeader;
using testing_support::FixedSymbol;
using testing_support::kEndOfBlock;
using testing_support::PlainHeader;
using testing_support::SmallLiterals;

struct HeaderCase {
  std::string what;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*write)(DeflateWriter& out);  // the header, and what may follow it
  bool accepted;
  bool final;
  BlockKind kind;
};

// A dynamic header that writes `literals` and `distances` as they are,
// after `change` has had its way with it.
void WriteDynamic(DeflateWriter& out, std::vector<int> literals, std::vector<int> distances,
                  void (*change)(DynamicHeader&) = nullptr) {
  // `change` works on the header after it is built from the lengths, so it can make the coded form
  // disagree with them.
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
         // The final bit, then type 1 in two bits. A fixed block's header ends there, so what
         // follows plays no part in the verdict.
         out.Bits(1, 1).Bits(1, 2);
         FixedSymbol(out, kEndOfBlock);
       },
       true, true, BlockKind::kFixed},
      {"dynamic",
       [](DeflateWriter& out) {
         // Two distance codes of 1 bit fill the code exactly: 1 * 2 - 2 leaves 0.
         WriteDynamic(out, SmallLiterals(), {0, 1, 1});
       },
       true, true, BlockKind::kDynamic},
      {"dynamic, HLIT 287",
       [](DeflateWriter& out) {
         // 287 still fits the 5-bit field, as 30 + 257, but is over the 286 the reader allows. The
         // count alone refuses it, before any code length is read.
         std::vector<int> literals = SmallLiterals();
         literals.push_back(0);
         WriteDynamic(out, literals, {1});
       },
       false, true, BlockKind::kDynamic},
      {"dynamic, HDIST 31",
       [](DeflateWriter& out) {
         // As with the literals, 31 fits its field (30 + 1) but is over the limit of 30. The
         // single 1-bit code would be accepted by itself, so only the count is at fault.
         std::vector<int> distances(31, 0);
         distances[0] = 1;
         WriteDynamic(out, SmallLiterals(), distances);
       },
       false, true, BlockKind::kDynamic},
      {"code lengths' code incomplete",
       [](DeflateWriter& out) {
         // Without a code for symbol 18 the code has a gap. The exception for a single 1-bit code
         // does not cover the code lengths' code.
         WriteDynamic(out, SmallLiterals(), {1},
                      [](DynamicHeader& header) { header.length_lengths[18] = 0; });
       },
       false, true, BlockKind::kDynamic},
      {"repeat code 16 first",
       [](DeflateWriter& out) {
         WriteDynamic(out, SmallLiterals(), {1}, [](DynamicHeader& header) {
           // One entry takes the place of three: code 16 with extra bits 0 asks for 3 copies of
           // the previous length while `have` is still 0.
           std::vector<std::pair<int, int>>& lengths = header.coded_lengths;
           lengths.erase(lengths.begin() + 1, lengths.begin() + 3);
           lengths[0] = {16, 0};
         });
       },
       false, true, BlockKind::kDynamic},
      {"repeat code 18 past the last length",
       [](DeflateWriter& out) {
         // Code 18 with extra bits 0 stands for 11 zeros, more than the lengths still to come at
         // the end of the list, so `have + copies` passes `total`.
         WriteDynamic(out, SmallLiterals(), {1}, [](DynamicHeader& header) {
           header.coded_lengths.pop_back();
           header.coded_lengths.back() = {18, 0};
         });
       },
       false, true, BlockKind::kDynamic},
      {"no end-of-block code",
       [](DeflateWriter& out) {
         // Two 1-bit codes make a complete code, so the missing symbol 256 is the only reason to
         // refuse this header.
         std::vector<int> literals(286, 0);
         literals['A'] = 1;
         literals['B'] = 1;
         WriteDynamic(out, literals, {1});
       },
       false, true, BlockKind::kDynamic},
      {"literal/length code incomplete",
       [](DeflateWriter& out) {
         // With a code of 3 bits in the set, the exception for codes no longer than 1 bit cannot
         // apply, so the unused code space is refused.
         std::vector<int> literals = SmallLiterals();
         literals[257] = 3;
         WriteDynamic(out, literals, {1});
       },
       false, true, BlockKind::kDynamic},
      {"literal/length code only end of block, 1 bit",
       [](DeflateWriter& out) {
         // 257 is the smallest count the field can give. The one 1-bit code leaves half the code
         // space unused, which is accepted because the longest code is 1 bit.
         std::vector<int> literals(257, 0);
         literals[kEndOfBlock] = 1;
         WriteDynamic(out, literals, {1});
       },
       true, true, BlockKind::kDynamic},
      {"distance code one of 2 bits",
       [](DeflateWriter& out) {
         // A single code again, but of 2 bits: it leaves 3 of the 4 codes unused, and the
         // exception holds for length 1 only.
         WriteDynamic(out, SmallLiterals(), {0, 2});
       },
       false, true, BlockKind::kDynamic},
      {"distance code empty", [](DeflateWriter& out) { WriteDynamic(out, SmallLiterals(), {0}); },
       true, true, BlockKind::kDynamic},
      {"distance code over-subscribed",
       [](DeflateWriter& out) {
         // Three codes of 1 bit where two fit: `left` becomes 1 * 2 - 3 = -1.
         WriteDynamic(out, SmallLiterals(), {1, 1, 1});
       },
       false, true, BlockKind::kDynamic},
      {"reserved type", [](DeflateWriter& out) { out.Bits(1, 1).Bits(3, 2); }, false, true,
       BlockKind::kReserved},
  };
  for (const HeaderCase& header_case : cases) {
    for (int offset = 0; offset < 8; ++offset) {
      DeflateWriter out;
      // Padding to move the header to bit `offset` of the first byte. When there is padding, at
      // least one byte must go in the word, because the bytes handed separately are read from
      // their lowest bit.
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
        // Shifts the padding out. With offset 3 and 2 bytes in the word, 13 bits are left, and 13
        // % 8 = 5 of them finish the byte begun, which is what skipping to a byte boundary relies
        // on.
        word >>= offset;
        const int bit_count = static_cast<int>(in_word * 8) - offset;
        const BlockHeader header =
            CheckBlockHeader(word, bit_count, bytes.data() + in_word, bytes.size() - in_word);
        EXPECT_EQ(header.accepted, header_case.accepted);
        // Kind and final bit are compared for refused headers too, since they are read before the
        // rest is judged.
        EXPECT_EQ(header.kind, header_case.kind);
        EXPECT_EQ(header.final, header_case.final);
      }
    }
    if (!header_case.accepted) continue;
    // Cut anywhere inside it, the header is not taken.
    DeflateWriter out;
    header_case.write(out);
    const Bytes bytes = out.Take();
    // A stored header takes 5 bytes: 3 bits filled up to a byte, then two 16-bit lengths. A fixed
    // one lies within its first byte. The dynamic cases write nothing after the header, so all
    // their bytes are needed.
    const size_t needed = header_case.kind == BlockKind::kStored  ? 5
                          : header_case.kind == BlockKind::kFixed ? 1
                                                                  : bytes.size();
    // The word is empty here, so every bit comes from the bytes; a cut at 0 hands over no input at
    // all.
    for (size_t cut = 0; cut < needed; ++cut) {
      EXPECT_FALSE(CheckBlockHeader(0, 0, bytes.data(), cut).accepted)
          << header_case.what << ", cut at " << cut;
    }
  }
}

TEST(BlockHeaderTest, ZlibHeaderTakenOnlyAsInflateInitTakesIt) {
  // The refused rows each break one rule only. Apart from 0x789D, which leaves 1 when divided by
  // 31, they have a valid check value: 0x8898 is 31 * 1128, 0x7785 is 31 * 987 and 0x78BB is 31 *
  // 997. A new row needs its second byte chosen the same way, or the check value hides the rule it
  // is meant to test.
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
    // The bytes are widened to int for the message, since a uint8_t would be printed as a
    // character.
    EXPECT_EQ(ZlibTakesHeader(header.cmf, header.flg), header.taken)
        << std::hex << int{header.cmf} << " " << int{header.flg};
  }
}

}  // namespace
}  // namespace codec
