/*
 * Checks pattern matching on its own with a table, then how a filter combines include and exclude
 * lists.
 */
#include "driver/entry_filter.h"

#include <gtest/gtest.h>

namespace driver {
namespace {

TEST(EntryFilterTest, PatternsMatchWholeNamesAcrossFolders) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"scripts/intro.lua", "scripts/intro.lua", true},
      {"scripts/intro.lua", "scripts/intro.lua.bak", false},
      {"*.lua", "scripts/intro.lua", true},  // "*" crosses "/"
      {"*.lua", "intro.lua", true},
      {"s?ripts/*", "scripts/a/b", true},
      {"?", "ab", false},
      {"Intro.lua", "intro.lua", false},  // case matters
      {"data/", "data/", true},           // a folder and everything below
      {"data/", "data/items.csv", true},
      {"data/", "data/deep/x", true},
      {"data/", "database.txt", false},
      {"data/", "data", false},
      {"d*/", "dx/y", true},
      {"*", "", true},
  };
  // The message prints the pattern and the name, because every row fails at the same statement and
  // would otherwise look alike.
  for (const auto& c : cases) {
    EXPECT_EQ(PatternMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(EntryFilterTest, ExcludesWinOverIncludes) {
  EXPECT_TRUE(EntryFilter().Takes("anything"));
  // Both lists match "scripts/test_intro.lua", so it shows the exclude winning; "readme.txt" is
  // refused because includes exist and none matches it.
  const EntryFilter filter({"scripts/", "*.csv"}, {"*test*"});
  EXPECT_TRUE(filter.Takes("scripts/intro.lua"));
  EXPECT_TRUE(filter.Takes("data/items.csv"));
  EXPECT_FALSE(filter.Takes("scripts/test_intro.lua"));
  EXPECT_FALSE(filter.Takes("readme.txt"));
  // With no includes, a name is refused only when an exclude matches.
  const EntryFilter only_excludes({}, {"*.raw"});
  EXPECT_TRUE(only_excludes.Takes("readme.txt"));
  EXPECT_FALSE(only_excludes.Takes("textures/stone.raw"));
}

}  // namespace
}  // namespace driver
