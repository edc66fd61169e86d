#include "extractor/output_prefix.h"

#include <gtest/gtest.h>

namespace extractor {
namespace {

struct PrefixCase {
  const char* name;
  bool in_working_folder;
  const char* prefix;
};

TEST(OutputPrefixTest, CutsTheExtensionAndNeverNamesAnExistingPlace) {
  // A name without extension gets ".d" where the folder would be the
  // archive itself, and only there; ".pak", "..pak" and "...pak" would name
  // the root, the working folder and its parent; the last "." counts only
  // when no "\" or ":" follows it.
  const PrefixCase cases[] = {
      {"data.pak", true, "data/"},       {"a.b.pak", true, "a.b/"},
      {"data.", true, "data/"},          {"noext", true, "noext.d/"},
      {"noext", false, "noext/"},        {".pak", true, ".pak.d/"},
      {"..pak", true, "..pak.d/"},       {"...pak", true, "...pak.d/"},
      {".hidden.pak", true, ".hidden/"}, {"a.b\\c", true, "a.b\\c.d/"},
      {"a.b\\c", false, "a.b\\c/"},      {"x.pak:s", true, "x.pak:s.d/"},
      {"c:d.pak", true, "c:d/"},
  };

  for (const PrefixCase& c : cases) {
    EXPECT_EQ(OutputPrefix(c.name, c.in_working_folder), c.prefix) << c.name;
  }
}

}  // namespace
}  // namespace extractor
