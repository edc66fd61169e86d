/*
 * Renders mismatches as short quoted excerpts; the tree comparison passes the contents of a path
 * found in both trees to the text comparison.
 */
#include "tests/model/differences.h"

#include "tests/model/case_generator.h"

namespace model {

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // With at = 100 the excerpt starts at 40; below 60 it starts at 0, as the unsigned subtraction
  // would wrap.
  const size_t from = at > 60 ? at - 60 : 0;
  return "at byte " + std::to_string(at) + "\n    model:   " + Quoted(expected.substr(from, 160)) +
         "\n    program: " + Quoted(actual.substr(from, 160));
}

std::string TreeDifference(const e2e::Tree& expected, const e2e::Tree& actual) {
  std::string out;
  for (const auto& [path, what] : expected) {
    const auto at = actual.find(path);
    if (at == actual.end()) {
      out += "\n    missing " + Quoted(path) + " = " + Quoted(what.substr(0, 60));
    } else if (at->second != what) {
      out += "\n    " + Quoted(path) + " " + FirstDifference(what, at->second);
    }
  }
  // Paths in both trees were compared above, so only extra ones are left.
  for (const auto& [path, what] : actual) {
    if (expected.count(path) == 0) {
      out += "\n    unexpected " + Quoted(path) + " = " + Quoted(what.substr(0, 60));
    }
  }
  // Empty when the trees are equal.
  return out;
}

}  // namespace model
