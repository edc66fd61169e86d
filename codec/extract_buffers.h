// Working space for reading and inflating an entry in pieces.
#ifndef QUORVANE_CODEC_EXTRACT_BUFFERS_H_
#define QUORVANE_CODEC_EXTRACT_BUFFERS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace codec {

// Reused from entry to entry, so that memory stays bounded whatever sizes
// the entries declare.
struct ExtractBuffers {
  static constexpr size_t kInputChunk = 64 * 1024;
  static constexpr size_t kOutputChunk = 256 * 1024;
  ExtractBuffers() : input(kInputChunk), output(kOutputChunk) {}
  std::vector<uint8_t> input;
  std::vector<uint8_t> output;
};

}  // namespace codec

#endif  // QUORVANE_CODEC_EXTRACT_BUFFERS_H_
