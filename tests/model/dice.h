// The generators' dice: a seeded engine, so that a seed gives its case
// again.
#ifndef QUORVANE_TESTS_MODEL_DICE_H_
#define QUORVANE_TESTS_MODEL_DICE_H_

#include <cstdint>
#include <random>
#include <vector>

namespace model {

class Dice {
 public:
  explicit Dice(uint64_t seed) : engine_(seed) {}
  // A number from 0 to count - 1.
  size_t Below(size_t count) {
    return std::uniform_int_distribution<size_t>(0, count - 1)(engine_);
  }
  bool Chance(int percent) { return Below(100) < static_cast<size_t>(percent); }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace model

#endif  // QUORVANE_TESTS_MODEL_DICE_H_
