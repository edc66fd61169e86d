// Deflate streams written bit by bit, so that any field of a block can be
// made wrong: for the tests that hold a decoder to zlib's rules.
#ifndef QUORVANE_TESTS_SUPPORT_DEFLATE_WRITER_H_
#define QUORVANE_TESTS_SUPPORT_DEFLATE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace testing_support {

class DeflateWriter {
 public:
  // `count` bits of `value`, lowest first: header fields and extra bits.
  DeflateWriter& Bits(uint32_t value, int count);
  // A Huffman code, most significant bit first.
  DeflateWriter& Code(uint32_t code, int length);
  DeflateWriter& Align();
  DeflateWriter& Byte(uint8_t byte);
  // A stored block's header and bytes.
  DeflateWriter& Stored(bool final, const std::vector<uint8_t>& data);
  std::vector<uint8_t> Take();

 private:
  void Bit(uint32_t bit);

  std::vector<uint8_t> bytes_;
  int used_ = 0;
};

// The canonical code for a set of lengths, whether or not it is complete.
class HuffmanCode {
 public:
  explicit HuffmanCode(std::vector<int> lengths);
  void Write(DeflateWriter& out, int symbol) const;
  const std::vector<int>& lengths() const { return lengths_; }

 private:
  std::vector<int> lengths_;
  std::vector<uint32_t> codes_;
};

constexpr int kEndOfBlock = 256;

// A symbol, and a distance code, of the fixed code.
void FixedSymbol(DeflateWriter& out, int symbol);
void FixedDistance(DeflateWriter& out, int code);

// A dynamic block's header field by field, so that any of them can be
// wrong: the counts as written, the code lengths' lengths, and the code
// lengths' symbols with their extra bits.
struct DynamicHeader {
  int literal_codes = 257;
  int distance_codes = 1;
  int length_codes = 19;
  std::vector<int> length_lengths;
  std::vector<std::pair<int, int>> coded_lengths;

  void Write(DeflateWriter& out, bool final) const;
};

// The header that writes every length as it is.
DynamicHeader PlainHeader(const std::vector<int>& literals, const std::vector<int>& distances);

// 286 literal/length lengths: 'A' 1 bit, end of block and length 3 (257)
// 2 bits each; a complete code.
std::vector<int> SmallLiterals();

}  // namespace testing_support

#endif  // QUORVANE_TESTS_SUPPORT_DEFLATE_WRITER_H_
