/*
 * Builds deflate streams field by field. Everything but whole bytes goes through Bit, which fills
 * each byte from its lowest bit up, so fields and codes may cross byte boundaries. HuffmanCode
 * derives codes from their lengths, and DynamicHeader::Write uses it to send the code lengths of a
 * block.
 */
#include "tests/support/deflate_writer.h"

namespace testing_support {

// Lowest bit first, while Code sends the highest first, as deflate wants for Huffman codes:
// Bits(6, 3) writes 0, 1, 1 and Code(6, 3) writes 1, 1, 0.
DeflateWriter& DeflateWriter::Bits(uint32_t value, int count) {
  for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  return *this;
}

DeflateWriter& DeflateWriter::Code(uint32_t code, int length) {
  for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  return *this;
}

DeflateWriter& DeflateWriter::Align() {
  while (used_ != 0) Bit(0);
  return *this;
}

DeflateWriter& DeflateWriter::Byte(uint8_t byte) {
  Align();
  bytes_.push_back(byte);
  return *this;
}

DeflateWriter& DeflateWriter::Stored(bool final, const std::vector<uint8_t>& data) {
  Bits(final, 1).Bits(0, 2).Align();
  const uint32_t length = static_cast<uint32_t>(data.size());
  // The length is followed by its complement: 5 goes out as 0x0005, 0xFFFA. Sixteen bits limit a
  // block to 65535 bytes.
  Bits(length, 16).Bits(~length & 0xFFFF, 16);
  for (const uint8_t byte : data) Byte(byte);
  return *this;
}

std::vector<uint8_t> DeflateWriter::Take() {
  Align();
  return bytes_;
}

void DeflateWriter::Bit(uint32_t bit) {
  if (used_ == 0) bytes_.push_back(0);
  bytes_.back() = static_cast<uint8_t>(bytes_.back() | (bit << used_));
  used_ = (used_ + 1) % 8;
}

HuffmanCode::HuffmanCode(std::vector<int> lengths) : lengths_(std::move(lengths)) {
  int counts[16] = {};
  for (const int length : lengths_) ++counts[length];
  // Unused symbols take up no code space.
  counts[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int length = 1; length < 16; ++length) {
    // The first code of each length follows the last shorter one, with a bit added. Lengths 1, 2,
    // 2 give the codes 0, 10, 11.
    code = (code + static_cast<uint32_t>(counts[length - 1])) << 1;
    next[length] = code;
  }
  codes_.resize(lengths_.size());
  for (size_t symbol = 0; symbol < lengths_.size(); ++symbol) {
    if (lengths_[symbol] != 0) codes_[symbol] = next[lengths_[symbol]]++;
  }
}

void HuffmanCode::Write(DeflateWriter& out, int symbol) const {
  out.Code(codes_.at(symbol), lengths_.at(symbol));
}

void FixedSymbol(DeflateWriter& out, int symbol) {
  if (symbol < 144) {
    out.Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    // The nine-bit codes start at 0x190 for symbol 144, so 255 gets 0x1FF.
    out.Code(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    out.Code(symbol - 256, 7);
  } else {
    out.Code(0xC0 + symbol - 280, 8);
  }
}

void FixedDistance(DeflateWriter& out, int code) { out.Code(code, 5); }

namespace {

constexpr int kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A complete code for the code lengths: 13 of 4 bits, 6 of 5.
std::vector<int> CompleteLengthLengths() {
  std::vector<int> lengths(19);
  // 13/16 + 6/32 = 1, so no bit pattern is left over.
  for (int i = 0; i < 19; ++i) lengths[i] = i < 13 ? 4 : 5;
  return lengths;
}

}  // namespace

void DynamicHeader::Write(DeflateWriter& out, bool final) const {
  out.Bits(final, 1).Bits(2, 2);
  // Counts are stored less their minimum: 286 literal codes are written as 29.
  out.Bits(literal_codes - 257, 5).Bits(distance_codes - 1, 5).Bits(length_codes - 4, 4);
  for (int i = 0; i < length_codes; ++i) out.Bits(length_lengths[kLengthOrder[i]], 3);
  const HuffmanCode code(length_lengths);
  for (const auto& [symbol, extra] : coded_lengths) {
    code.Write(out, symbol);
    // `extra` is the raw field, not the repeat count: 0 after symbol 16 means three repeats.
    if (symbol == 16) out.Bits(extra, 2);
    if (symbol == 17) out.Bits(extra, 3);
    if (symbol == 18) out.Bits(extra, 7);
  }
}

DynamicHeader PlainHeader(const std::vector<int>& literals, const std::vector<int>& distances) {
  DynamicHeader header;
  header.literal_codes = static_cast<int>(literals.size());
  header.distance_codes = static_cast<int>(distances.size());
  header.length_lengths = CompleteLengthLengths();
  // One entry for each symbol, zeros included, without repeat codes.
  for (const int length : literals) header.coded_lengths.push_back({length, 0});
  for (const int length : distances) header.coded_lengths.push_back({length, 0});
  return header;
}

std::vector<int> SmallLiterals() {
  std::vector<int> lengths(286, 0);
  // 1/2 + 1/4 + 1/4 = 1, a complete code of three symbols.
  lengths['A'] = 1;
  lengths[kEndOfBlock] = 2;
  lengths[257] = 2;
  return lengths;
}

}  // namespace testing_support
