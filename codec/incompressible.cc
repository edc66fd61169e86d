#include "codec/incompressible.h"

#include <algorithm>

namespace codec {

bool IncompressibleTest::Shrinks(const uint8_t* sample, size_t size) {
  const size_t room = sampler_.Bound(size);
  if (out_.size() < room) out_.resize(room);
  const size_t produced = sampler_.Deflate(sample, size, out_.data(), room);
  // A failed call (for want of memory) counts as shrinking: the data is
  // then compressed as always.
  return produced == 0 || produced * 100 < size * 99;
}

bool IncompressibleTest::LooksIncompressible(const uint8_t* data, size_t size) {
  if (!sampler_.ready()) return false;
  if (size <= 3 * kSample) return !Shrinks(data, size);
  const size_t starts[] = {0, size / 2 - kSample / 2, size - kSample};
  return std::none_of(std::begin(starts), std::end(starts),
                      [&](size_t start) { return Shrinks(data + start, kSample); });
}

}  // namespace codec
