/*
 * Checks PatternMatches on its own, then EntryFilter through Takes and UnmatchedIncludes, mostly
 * with tables whose rows run one by one. The direct checks pass strings straight to the matcher,
 * while a filter first turns patterns and entry names into a matching form, so some rows expect
 * another result on Windows. A filter remembers which includes have matched, so the rows that
 * judge this ask about all their names before they look at the result.
 */
#include "core/entry_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/host_system.h"

namespace core {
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
  for (const auto& c : cases) {
    EXPECT_EQ(PatternMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(EntryFilterTest, ExcludesWinOverIncludes) {
  EXPECT_TRUE(EntryFilter().Takes("anything"));
  // The two includes are alternatives: a csv file outside scripts/ is taken through the second
  // alone.
  EntryFilter filter({"scripts/", "*.csv"}, {"*test*"});
  EXPECT_TRUE(filter.Takes("scripts/intro.lua"));
  EXPECT_TRUE(filter.Takes("data/items.csv"));
  // This name matches the include "scripts/" and is turned down only by "*test*".
  EXPECT_FALSE(filter.Takes("scripts/test_intro.lua"));
  EXPECT_FALSE(filter.Takes("readme.txt"));
  EntryFilter only_excludes({}, {"*.raw"});
  EXPECT_TRUE(only_excludes.Takes("readme.txt"));
  EXPECT_FALSE(only_excludes.Takes("textures/stone.raw"));
}

TEST(EntryFilterTest, PatternsSeeThePlaceAnEntryIsWrittenTo) {
  using namespace std::string_literals;
  const bool windows = testing_support::RunningOnWindows();
  const struct {
    std::vector<std::string> includes, excludes;
    // Held as std::string so that the zero byte in "evil.exe\0.txt"s reaches Takes; a const char*
    // would end the name before it.
    std::string name;
    bool taken;
  } cases[] = {
      {{}, {"*.exe"}, "evil.exe\0.txt"s, false},  // written as evil.exe
      {{"*.txt"}, {}, "evil.exe\0.txt"s, false},
      {{}, {"scripts/"}, "/scripts/a.lua", false},
      {{}, {"scripts/"}, "./scripts/b.lua", false},
      {{}, {"scripts/"}, ".//scripts/./c.lua", false},
      {{}, {"scripts/a.lua"}, "scripts//a.lua", false},
      {{}, {"scripts/"}, "/scripts/", false},
      {{}, {"scripts/"}, "scripts", true},  // a file, not the folder
      {{"scripts/*"}, {}, "/scripts/a.lua", true},
      {{"/scripts/*"}, {}, "/scripts/a.lua", false},  // the place has no leading "/"
      {{}, {"*.exe"}, "evil.EXE", !windows},
      {{}, {"SCRIPTS/"}, "scripts/a.lua", !windows},
      {{}, {"scripts\\"}, "scripts/a.lua", !windows},
      {{}, {"scripts/"}, "scripts\\a.lua", !windows},
      {{}, {"scripts/"}, "\\scripts\\a.lua", !windows},
  };
  // Rows marked !windows expect the exclude to miss elsewhere, so the entry is taken there, and to
  // hit on Windows.
  for (const auto& c : cases) {
    EXPECT_EQ(EntryFilter(c.includes, c.excludes).Takes(c.name), c.taken) << c.name;
  }
}

// An include counts as matched when it matches some entry's place, taken
// or left out by an exclude; every include is judged, not only the first
// that takes an entry.
TEST(EntryFilterTest, TellsWhichIncludesMatchedNoEntry) {
  const struct {
    const char* label;
    std::vector<std::string> includes, excludes, names;
    std::vector<std::string> unmatched;
  } cases[] = {
      {"no entries", {"a.txt", "b/"}, {}, {}, {"a.txt", "b/"}},
      {"each matched", {"a.txt", "b/"}, {}, {"a.txt", "b/c.txt"}, {}},
      {"a typo", {"scripts/intro.lau", "*.lua"}, {}, {"scripts/intro.lua"}, {"scripts/intro.lau"}},
      {"two match one entry", {"*.lua", "scripts/"}, {}, {"scripts/intro.lua"}, {}},
      {"matched, then excluded", {"*.lua"}, {"*"}, {"a.lua"}, {}},
      {"given as typed", {"./x/"}, {}, {"y"}, {"./x/"}},
      {"no includes", {}, {"*.raw"}, {"a.raw"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EntryFilter filter(c.includes, c.excludes);
    // The result is dropped because only the marks Takes leaves on the includes matter here.
    for (const std::string& name : c.names) filter.Takes(name);
    // Order counts in this comparison: unmatched includes come back in the order and spelling they
    // were given.
    EXPECT_EQ(filter.UnmatchedIncludes(), c.unmatched);
  }
}

}  // namespace
}  // namespace core
