// For builds without libdeflate.
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "codec/adler32.h"

namespace codec {

uint32_t Adler32(uint32_t running, const uint8_t* data, size_t size) {
  uLong checksum = running;
  while (size != 0) {
    // zlib takes 32-bit counts.
    const uInt count = static_cast<uInt>(std::min<size_t>(size, std::numeric_limits<uInt>::max()));
    checksum = adler32(checksum, data, count);
    data += count;
    size -= count;
  }
  return static_cast<uint32_t>(checksum);
}

}  // namespace codec
