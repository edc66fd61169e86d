/*
 * Checks WildcardMatch against a table of masks and names, then against a mask built to make naive
 * backtracking explode.
 */
#include "platform/wildcard.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// For "*x" on "xyx" the star first takes nothing and "x" matches too early; with "yx" left over,
// the matcher widens the star until it covers "xy".
TEST(WildcardTest, StarAndQuestionMarkOnly) {
  const MatchCase cases[] = {
      {"*.pak", "data.pak", true},
      {"*.pak", "data.PAK", false},  // case-sensitive
      {"*.pak", ".pak", true},
      {"*", ".", true},
      {"*", "..", true},
      {".*", "..", true},
      {"?", ".", true},
      {"?", "..", false},
      {"d?ta.pak", "data.pak", true},
      {"d?ta.pak", "dta.pak", false},
      {"*a*a*a", "aaa", true},
      {"*a*a*a", "aa", false},
      {"a*", "", false},
      {"", "", true},
      {"*", "", true},
      {"[ab].pak", "a.pak", false},  // brackets are ordinary bytes
      {"[ab].pak", "[ab].pak", true},
      {"\\*.pak", "\\x.pak", true},  // so is the backslash
      {"**.pak", "x.pak", true},
      {"*x", "xyx", true},
      {"*xy", "xyxz", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

// Only the last star is ever retried, so the "b" is tried once at each of the 5000 positions.
TEST(WildcardTest, ManyStarsStayFast) {
  // A backtracking matcher would take exponential time here.
  EXPECT_FALSE(WildcardMatch(std::string(50, '*') + "b", std::string(5000, 'a')));
}

}  // namespace
}  // namespace platform
