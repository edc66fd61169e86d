// Adler-32, the checksum that ends every zlib stream: of the parts of a big
// file, and of a file that may be unchanged, to hold against the checksum
// its old stream ends with before inflating anything. Each build takes its
// fastest library's.
#ifndef QUORVANE_CODEC_ADLER32_H_
#define QUORVANE_CODEC_ADLER32_H_

#include <cstddef>
#include <cstdint>

namespace codec {

// The checksum of no bytes.
inline constexpr uint32_t kAdler32Start = 1;

// The checksum of the bytes that gave `running`, followed by `data`.
uint32_t Adler32(uint32_t running, const uint8_t* data, size_t size);

inline uint32_t Adler32Of(const uint8_t* data, size_t size) {
  return Adler32(kAdler32Start, data, size);
}

}  // namespace codec

#endif  // QUORVANE_CODEC_ADLER32_H_
