/*
 * Checks the keys by comparing them with each other, not with fixed values, so the hash may change
 * without touching these tests; then walks the counts of places under way through two entries of
 * one name.
 */
#include "extract/place_key.h"

#include <gtest/gtest.h>

#include <string>

namespace extract {
namespace {

PlaceKeys KeysOf(const std::string& name) {
  PlaceKeys keys;
  EXPECT_TRUE(PlaceKeysOf(name, "/", keys)) << name;
  return keys;
}

// The last name is given its length because a plain literal would end at the 0 byte; its "/c" must
// not count.
TEST(PlaceKeyTest, NamesTheSystemTakesForOnePlaceShareAKey) {
  const struct {
    std::string one;
    std::string other;
  } cases[] = {
      {"a/b", "a//b"}, {"a/b", "./a/./b"}, {"a/b", "/a/b"},
      {"a/b", "A/B"},  {"a/b", "a/b/"},    {"a/b", std::string("a/b\0/c", 6)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeysOf(c.one).place, KeysOf(c.other).place) << c.one << " and " << c.other;
  }
  EXPECT_NE(KeysOf("a/b").place, KeysOf("a/c").place);
  EXPECT_NE(KeysOf("ab").place, KeysOf("a/b").place);
}

TEST(PlaceKeyTest, AFoldersKeyIsThePlaceKeyOfItsName) {
  const PlaceKeys keys = KeysOf("d/e/f.txt");
  ASSERT_EQ(keys.folders.size(), 2u);
  EXPECT_EQ(keys.folders[0], KeysOf("d").place);
  // "D/E" rather than "d/e" shows that folder keys fold case too. Without this equality MustWait
  // could not find a file under way at a folder's place.
  EXPECT_EQ(keys.folders[1], KeysOf("D/E").place);
  EXPECT_TRUE(KeysOf("f.txt").folders.empty());
}

// One such byte before any 0 byte is enough, in a folder's name or in the last component.
TEST(PlaceKeyTest, NamesWhosePlaceBytesCannotTellAreMadeAlone) {
  PlaceKeys keys;
  for (const std::string name :
       {"caf\xC3\xA9", "d\xE9j\xE0/x", "a~", "a~2~", "PROGRA~1/x", "~/x"}) {
    EXPECT_FALSE(PlaceKeysOf(name, "/", keys)) << name;
  }
  // After a 0 byte the system reads nothing.
  EXPECT_TRUE(PlaceKeysOf(std::string("a\0~\xE9", 4), "/", keys));
}

// Were only '/' given, "a\b" would be one component with no folder and another key.
TEST(PlaceKeyTest, WindowsSeparatorsSplitToo) {
  PlaceKeys slash;
  PlaceKeys backslash;
  ASSERT_TRUE(PlaceKeysOf("a/b", "/\\", slash));
  ASSERT_TRUE(PlaceKeysOf("a\\b", "/\\", backslash));
  EXPECT_EQ(slash.place, backslash.place);
  EXPECT_EQ(slash.folders, backslash.folders);
}

TEST(PlacesUnderWayTest, AnEntryWaitsForItsPlaceAndForAFileOnItsWay) {
  PlacesUnderWay under_way;
  EXPECT_FALSE(under_way.MustWait(KeysOf("a/b")));
  under_way.Add(KeysOf("a/b").place);
  under_way.Add(KeysOf("a/b").place);
  EXPECT_TRUE(under_way.MustWait(KeysOf("a/b")));    // the same place
  EXPECT_TRUE(under_way.MustWait(KeysOf("a/b/c")));  // a file where a folder must go
  EXPECT_FALSE(under_way.MustWait(KeysOf("a")));     // its folder is made already
  EXPECT_FALSE(under_way.MustWait(KeysOf("a/c")));
  under_way.Remove(KeysOf("a/b").place);
  EXPECT_TRUE(under_way.MustWait(KeysOf("a/b")));  // one of the two is still under way
  under_way.Remove(KeysOf("a/b").place);
  // Asks through the folder "a/b", whose count has reached 0 and is gone.
  EXPECT_FALSE(under_way.MustWait(KeysOf("a/b/c")));
  EXPECT_TRUE(under_way.empty());
}

}  // namespace
}  // namespace extract
