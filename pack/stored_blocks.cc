/*
 * Wraps bytes in deflate's stored blocks, as a piece of a longer stream or as a complete zlib
 * stream. AppendStoredBlocks adds to what `out` holds, while StoredZlibStream replaces it. Each
 * block costs five bytes and ends on a byte boundary, so pieces can be joined directly.
 */
#include "pack/stored_blocks.h"

#include <algorithm>

#include "pack/adler32.h"
#include "pack/part_deflate.h"

namespace pack {

namespace {

constexpr size_t kMostInABlock = 65535;

}  // namespace

void AppendStoredBlocks(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& out) {
  // The loop runs once even for no data, so an empty last piece still gets its final block. 70000
  // bytes become blocks of 65535 and 4465, and only the second can be final.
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
  out.insert(out.end(), header.begin(), header.end());
  AppendStoredBlocks(data, size, true, out);
  const auto trailer = ZlibTrailer(Adler32Of(data, size));
  out.insert(out.end(), trailer.begin(), trailer.end());
}

}  // namespace pack
