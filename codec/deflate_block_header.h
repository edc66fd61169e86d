// Reads the header of a deflate block (RFC 1951) the way zlib's inflate
// reads it, and tells whether zlib would go on to the block's data. The
// ISA-L inflater hands ISA-L only blocks whose header passes, since ISA-L
// decodes some blocks zlib refuses outright: those whose Huffman codes are
// incomplete, as long as the missing codes are never used.
#ifndef QUORVANE_CODEC_DEFLATE_BLOCK_HEADER_H_
#define QUORVANE_CODEC_DEFLATE_BLOCK_HEADER_H_

#include <cstddef>
#include <cstdint>

namespace codec {

enum class BlockKind : uint8_t { kStored = 0, kFixed = 1, kDynamic = 2, kReserved = 3 };

struct BlockHeader {
  bool accepted = false;  // zlib decodes the block's data after this header
  bool final = false;     // the last block of the stream
  BlockKind kind = BlockKind::kReserved;
};

// The most bytes a header can take after the bits handed with it: a dynamic
// header is at most 74 bits of counts and code lengths' lengths, then 316
// lengths of at most 7 bits each (2286 bits in all).
constexpr size_t kLongestBlockHeader = 288;

// The header begins at the lowest of the `bit_count` (at most 64) bits of
// `bits` and goes on in `bytes`, each byte lowest bit first; the bits of
// `bits` are what is left of whole bytes, so `bit_count % 8` of them finish
// a byte. A header that runs past the bytes given is not accepted.
BlockHeader CheckBlockHeader(uint64_t bits, int bit_count, const uint8_t* bytes, size_t byte_count);

// Whether zlib inflates a stream with this 2-byte zlib header using the
// window inflateInit gives (15 bits): deflate, a window of at most 32 KiB,
// a valid check value, and no preset dictionary.
bool ZlibTakesHeader(uint8_t cmf, uint8_t flg);

}  // namespace codec

#endif  // QUORVANE_CODEC_DEFLATE_BLOCK_HEADER_H_
