#include "pack/pack_options.h"

#include <gtest/gtest.h>

namespace pack {
namespace {

TEST(ParsePackOptionsTest, MethodLevelAndNames) {
  struct Case {
    std::vector<std::string> arguments;
    uint8_t method;
    int level;
    std::string archive, folder;
  };
  const Case cases[] = {
      {{"a.pak", "dir"}, pak::kMethodZlib, 6, "a.pak", "dir"},
      {{"--store", "a.pak", "dir"}, pak::kMethodStore, 6, "a.pak", "dir"},
      {{"a.pak", "--store", "dir", "--zlib"}, pak::kMethodZlib, 6, "a.pak", "dir"},
      {{"--level", "9", "a.pak", "dir"}, pak::kMethodZlib, 9, "a.pak", "dir"},
      {{"--level=0", "a.pak", "dir"}, pak::kMethodZlib, 0, "a.pak", "dir"},
      {{"--", "--store", "-"}, pak::kMethodZlib, 6, "--store", "-"},
      {{"-", "dir"}, pak::kMethodZlib, 6, "-", "dir"},
  };
  for (const Case& c : cases) {
    const PackOptions options = ParsePackOptions(c.arguments);
    EXPECT_EQ(options.action, Action::kPack) << options.error;
    EXPECT_EQ(options.method, c.method);
    EXPECT_EQ(options.level, c.level);
    EXPECT_EQ(options.archive, c.archive);
    EXPECT_EQ(options.folder, c.folder);
  }
}

TEST(ParsePackOptionsTest, HelpVersionAndErrors) {
  EXPECT_EQ(ParsePackOptions({"a", "--help", "--bogus"}).action, Action::kHelp);
  EXPECT_EQ(ParsePackOptions({"-h"}).action, Action::kHelp);
  EXPECT_EQ(ParsePackOptions({"--version"}).action, Action::kVersion);
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{},
                                             {"a"},
                                             {"a", "b", "c"},
                                             {"-x", "a", "b"},
                                             {"--level", "a", "b"},
                                             {"--level=", "a", "b"},
                                             {"--level=10", "a", "b"},
                                             {"a", "b", "--level"}}) {
    EXPECT_EQ(ParsePackOptions(arguments).action, Action::kUsageError);
  }
}

}  // namespace
}  // namespace pack
