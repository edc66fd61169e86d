// Contents for tests and measurements, the same bytes on every host: noise
// that deflate cannot shrink, and mixes of text and noise that it partly
// can.
#ifndef QUORVANE_TESTS_SUPPORT_TEST_DATA_H_
#define QUORVANE_TESTS_SUPPORT_TEST_DATA_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

// A linear congruential generator, a byte from the top of each step.
class NoiseSource {
 public:
  explicit NoiseSource(uint32_t seed) : state_(seed) {}
  uint8_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<uint8_t>(state_ >> 24);
  }

 private:
  uint32_t state_;
};

// Random bytes, which deflate cannot shrink: kept in stored blocks.
std::vector<uint8_t> Noise(size_t size, uint32_t seed);

// Runs of `run` bytes, every `noise_every`-th run noise (the first among
// them) and the others letters in an order the seed picks, so that a
// deflate stream of it has both matches and literals.
std::vector<uint8_t> LettersAndNoise(size_t size, uint32_t seed, size_t run, size_t noise_every);

// Rows of text ("unit,<number>,grass,stone"), each followed by
// `noise_per_row` bytes of noise: some of it compresses.
std::vector<uint8_t> RowsAndNoise(size_t size, uint32_t seed, size_t noise_per_row);

}  // namespace testing_support

#endif  // QUORVANE_TESTS_SUPPORT_TEST_DATA_H_
