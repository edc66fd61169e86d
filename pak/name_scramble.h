// Entry names are stored with every byte XORed with a value made from its
// position, the entry's index and the name's length. The same operation
// scrambles and restores.
#ifndef QUORVANE_PAK_NAME_SCRAMBLE_H_
#define QUORVANE_PAK_NAME_SCRAMBLE_H_

#include <cstdint>
#include <string>

namespace pak {

// `c` the stored byte, `j` its position in the name, `i` the entry's index
// in the directory, `n` the low 8 bits of the name's length. All arithmetic
// wraps at 256.
uint8_t UnscrambleNameByte(uint8_t c, uint32_t j, uint32_t i, uint8_t n);

// Applies UnscrambleNameByte to every byte of `name` in place, for the entry
// at `index`; the name's own length gives `n`. Scrambling is the same call.
void UnscrambleName(std::string& name, uint32_t index);

}  // namespace pak

#endif  // QUORVANE_PAK_NAME_SCRAMBLE_H_
