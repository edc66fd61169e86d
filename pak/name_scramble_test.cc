/*
 * Checks the name scrambling against values worked out by hand, then its general properties: the
 * key's wrap at 256, its period of 128 positions, and that a second pass restores the name.
 */
#include "pak/name_scramble.h"

#include <gtest/gtest.h>

#include <string>

namespace pak {
namespace {

TEST(NameScrambleTest, WorkedExampleRestoresAbc) {
  // With n = 3 and index 0 the keys are 9, 11 and 13: 0x68 ^ 9 = 0x61, which is 'a'. Index 1 adds
  // 1 to each key.
  std::string stored("\x68\x69\x6E", 3);
  UnscrambleName(stored, 0);
  EXPECT_EQ(stored, "abc");

  std::string second("\x6B\x6E\x6D", 3);
  UnscrambleName(second, 1);
  EXPECT_EQ(second, "abc");
}

struct KeyCase {
  uint32_t j, i;
  uint8_t n;
  uint8_t key;  // the value XORed into the byte
};

TEST(NameScrambleTest, KeyWrapsAt256) {
  const KeyCase cases[] = {
      {0, 0, 3, 9},          // 2*3 + 3
      {2, 1, 3, 14},         // 2*5 + 3 + 1
      {0, 0, 44, 92},        // NameLen 300: n = 44, n mod 5 = 4, starts at 2*44
      {128, 0, 0, 0},        // 2*128 wraps to 0
      {127, 0, 1, 1},        // 2*128 + 1
      {0, 256, 3, 9},        // index 256 acts as index 0
      {256 + 5, 7, 10, 37},  // position enters by its low 8 bits: 2*15 + 0 + 7
      {100, 200, 250, 132},  // 2*(350 mod 256) = 188, + 0 + 200 = 388 mod 256
  };
  for (const KeyCase& c : cases) {
    // A zero byte comes out as the key itself.
    EXPECT_EQ(UnscrambleNameByte(0, c.j, c.i, c.n), c.key) << "j=" << c.j << " i=" << c.i;
    EXPECT_EQ(UnscrambleNameByte(0xFF, c.j, c.i, c.n), static_cast<uint8_t>(0xFF ^ c.key));
  }
}

TEST(NameScrambleTest, KeysRepeatEvery128Positions) {
  for (uint32_t j = 0; j < 128; ++j) {
    // The position is doubled, so 128 more adds 256, which wraps away.
    EXPECT_EQ(UnscrambleNameByte(0, j, 5, 77), UnscrambleNameByte(0, j + 128, 5, 77));
  }
}

TEST(NameScrambleTest, RoundTripKeepsEveryByteIncludingZero) {
  std::string name;
  // 300 bytes take in all 256 values and make a length above 255.
  for (int b = 0; b < 300; ++b) name.push_back(static_cast<char>(b));
  std::string scrambled = name;
  UnscrambleName(scrambled, 1234);
  EXPECT_NE(scrambled, name);
  UnscrambleName(scrambled, 1234);
  EXPECT_EQ(scrambled, name);
}

}  // namespace
}  // namespace pak
