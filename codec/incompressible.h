// Tells data deflate cannot shrink (compressed sound, video and pictures,
// which many games ship in bulk) from data it can, cheaply: a few samples
// are compressed at the fastest level. Such data is then kept in stored
// blocks rather than searched for matches that are not there, which costs
// a part of a big file most of its compression time and gains it nothing.
#ifndef QUORVANE_CODEC_INCOMPRESSIBLE_H_
#define QUORVANE_CODEC_INCOMPRESSIBLE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/whole_deflate.h"

namespace codec {

class IncompressibleTest {
 public:
  // Samples of this size, at the start, the middle and the end.
  static constexpr size_t kSample = 16 * 1024;

  IncompressibleTest() : sampler_(1) {}

  // True when no sample of `data` shrinks by 1 % at the fastest level:
  // deflate at any level would then gain too little to count.
  bool LooksIncompressible(const uint8_t* data, size_t size);

 private:
  bool Shrinks(const uint8_t* sample, size_t size);

  WholeDeflater sampler_;
  std::vector<uint8_t> out_;
};

}  // namespace codec

#endif  // QUORVANE_CODEC_INCOMPRESSIBLE_H_
