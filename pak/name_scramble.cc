/*
 * Makes a key for each name byte and XORs it in, so a second pass undoes the first.
 */
#include "pak/name_scramble.h"

namespace pak {

uint8_t UnscrambleNameByte(uint8_t c, uint32_t j, uint32_t i, uint8_t n) {
  // The casts keep the low 8 bits: j = 127, n = 1 doubles 128 to 256, kept as 0.
  uint8_t k = static_cast<uint8_t>(2 * static_cast<uint8_t>(j + n));
  k = static_cast<uint8_t>(k + n % 5);
  k = static_cast<uint8_t>(k + i);
  return static_cast<uint8_t>(c ^ k);
}

void UnscrambleName(std::string& name, uint32_t index) {
  const uint8_t n = static_cast<uint8_t>(name.size());
  for (size_t j = 0; j < name.size(); ++j) {
    name[j] = static_cast<char>(
        UnscrambleNameByte(static_cast<uint8_t>(name[j]), static_cast<uint32_t>(j), index, n));
  }
}

}  // namespace pak
