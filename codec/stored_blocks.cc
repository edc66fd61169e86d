#include "codec/stored_blocks.h"

#include <algorithm>

#include "codec/adler32.h"
#include "codec/part_deflate.h"

namespace codec {

namespace {

constexpr size_t kMostInABlock = 65535;
constexpr size_t kBlockHeaderBytes = 5;

size_t StoredBlocksBytes(size_t size) {
  const size_t blocks = size == 0 ? 1 : (size + kMostInABlock - 1) / kMostInABlock;
  return size + blocks * kBlockHeaderBytes;
}

}  // namespace

void AppendStoredBlocks(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& out) {
  // Exactly the room needed: a stream is held until it is written, and
  // the vector's own growth would hold up to twice its size.
  out.reserve(out.size() + StoredBlocksBytes(size));
  do {
    const size_t n = std::min(size, kMostInABlock);
    const bool final_block = last && n == size;
    // BFINAL, then BTYPE 00, then the rest of the byte; LEN and its
    // complement, least significant byte first.
    out.push_back(final_block ? 1 : 0);
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(~n));
    out.push_back(static_cast<uint8_t>(~n >> 8));
    out.insert(out.end(), data, data + n);
    data += n;
    size -= n;
  } while (size != 0);
}

void StoredZlibStream(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out) {
  out.clear();
  const auto header = ZlibHeader(level);
  const auto trailer = ZlibTrailer(Adler32Of(data, size));
  out.reserve(header.size() + StoredBlocksBytes(size) + trailer.size());
  out.insert(out.end(), header.begin(), header.end());
  AppendStoredBlocks(data, size, true, out);
  out.insert(out.end(), trailer.begin(), trailer.end());
}

}  // namespace codec
