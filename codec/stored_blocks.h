// Deflate's stored blocks: bytes kept as they are, in a stream any inflater
// reads. For data deflate cannot shrink (compressed sound and video), they
// are as small as what deflate makes of it, at no cost.
#ifndef QUORVANE_CODEC_STORED_BLOCKS_H_
#define QUORVANE_CODEC_STORED_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace codec {

// Appends `data` to `out` as stored blocks of up to 65,535 bytes, the last
// of them final when `last`. Starts where the deflate data before it ends
// on a byte boundary (as a part's does), and ends on one.
void AppendStoredBlocks(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& out);

// `data` as one complete zlib stream of stored blocks, its header as zlib
// writes it for `level`.
void StoredZlibStream(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out);

}  // namespace codec

#endif  // QUORVANE_CODEC_STORED_BLOCKS_H_
