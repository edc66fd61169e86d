// How much a deflate stream can give: the bound that sizes a buffer before
// inflating, and tells a declared size that cannot be from one that can.
#ifndef QUORVANE_CODEC_INFLATION_BOUND_H_
#define QUORVANE_CODEC_INFLATION_BOUND_H_

#include <cstdint>

namespace codec {

// No deflate stream inflates to more than about 1032 bytes per byte of it
// (a match of 258 bytes in two bits at best).
inline constexpr uint64_t kMostInflatedPerByte = 1032;

// The most bytes `packed` bytes of a zlib stream can inflate to, with room
// to spare for its header and the last block's bits. Exact for every
// `packed` an entry can have (below 2^32).
constexpr uint64_t MostInflatedSize(uint64_t packed) {
  return packed * kMostInflatedPerByte + 1024;
}

}  // namespace codec

#endif  // QUORVANE_CODEC_INFLATION_BOUND_H_
