/*
 * Converts between 32-bit values and four bytes, lowest byte first, whatever the byte order of the
 * machine.
 */
#ifndef QUORVANE_PAK_LITTLE_ENDIAN_H_
#define QUORVANE_PAK_LITTLE_ENDIAN_H_

#include <cstdint>
#include <vector>

namespace pak {

inline uint32_t LoadLE32(const uint8_t* p) {
  // Widened before shifting: a plain uint8_t becomes a signed int, and 0x80 << 24 would reach its
  // sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void StoreLE32(uint8_t* p, uint32_t value) {
  for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(value >> (8 * b));
}

}  // namespace pak

#endif  // QUORVANE_PAK_LITTLE_ENDIAN_H_
