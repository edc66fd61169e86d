/*
 * Each function here starts its own NoiseSource from the seed, so its result depends on its
 * arguments alone and not on calls made before it.
 */
#include "tests/support/test_data.h"

#include <string>

namespace testing_support {

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  NoiseSource noise(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = noise.Next();
  return bytes;
}

std::vector<uint8_t> LettersAndNoise(size_t size, uint32_t seed, size_t run, size_t noise_every) {
  NoiseSource noise(seed);
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) {
    // Drawn for letter positions too, so the noise at a given index does not depend on run or
    // noise_every.
    const uint8_t random = noise.Next();
    // With run 4 and noise_every 3, indexes 0-3 are noise, 4-11 letters and 12-15 noise again.
    // Both values divide here, so neither may be 0.
    bytes[i] = (i / run) % noise_every == 0 ? random : static_cast<uint8_t>('a' + (i * seed) % 13);
  }
  return bytes;
}

std::vector<uint8_t> RowsAndNoise(size_t size, uint32_t seed, size_t noise_per_row) {
  NoiseSource noise(seed);
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    const std::string row = "unit," + std::to_string(bytes.size() % 977) + ",grass,stone\n";
    bytes.insert(bytes.end(), row.begin(), row.end());
    for (size_t i = 0; i < noise_per_row; ++i) bytes.push_back(noise.Next());
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace testing_support
