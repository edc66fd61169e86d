#include "codec/part_deflate.h"

#include <zlib.h>

namespace codec {

std::array<uint8_t, 2> ZlibHeader(int level) {
  // As zlib writes it: deflate with a 32 KiB window, the level's class, and
  // a check making the pair a multiple of 31.
  const unsigned level_class = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8 | level_class << 6;
  header += 31 - header % 31;
  return {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
}

std::array<uint8_t, 4> ZlibTrailer(uint32_t checksum) {
  return {static_cast<uint8_t>(checksum >> 24), static_cast<uint8_t>(checksum >> 16),
          static_cast<uint8_t>(checksum >> 8), static_cast<uint8_t>(checksum)};
}

uint32_t CombineChecksums(uint32_t first, uint32_t second, size_t second_size) {
  return static_cast<uint32_t>(adler32_combine(first, second, static_cast<z_off_t>(second_size)));
}

}  // namespace codec
