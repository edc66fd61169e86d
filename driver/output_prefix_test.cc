#include "driver/output_prefix.h"

#include <gtest/gtest.h>

namespace driver {
namespace {

struct PrefixCase {
  const char* name;
  bool in_working_folder;
  const char* prefix;
};

TEST(OutputPrefixTest, CutsTheExtensionAndNeverNamesAnExistingPlace) {
  const PrefixCase cases[] = {
      {"data.pak", true, "data/"},       {"a.b.pak", true, "a.b/"},       {"data.", true, "data/"},
      {"noext", true, "noext.d/"},    // "noext/" would be the archive itself
      {"noext", false, "noext/"},     // found in another folder: no clash
      {".pak", true, ".pak.d/"},      // "/" would be the root
      {"..pak", true, "..pak.d/"},    // "./" would be the working folder
      {"...pak", true, "...pak.d/"},  // "../" would be its parent
      {".hidden.pak", true, ".hidden/"}, {"a.b\\c", true, "a.b\\c.d/"},  // the last "." comes
                                                                         // before a "\"
      {"a.b\\c", false, "a.b\\c/"},      {"x.pak:s", true, "x.pak:s.d/"}, {"c:d.pak", true, "c:d/"},
  };
  for (const PrefixCase& c : cases) {
    EXPECT_EQ(OutputPrefix(c.name, c.in_working_folder), c.prefix) << c.name;
  }
}

}  // namespace
}  // namespace driver
