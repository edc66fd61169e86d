/*
 * Checks ParsePackOptions by tables of command lines. One test covers methods, levels and names,
 * one the early exits and plain errors, and two the options that bring in an old archive. The
 * successful rows compare the fields they are about, and the last table compares the error texts
 * too.
 */
#include "pack/pack_options.h"

#include <gtest/gtest.h>

namespace pack {
namespace {

// Options may stand before, between or after the names, and the last method given wins, so
// "--store" followed by "--zlib" packs with zlib. After "--", "--store" is the archive's name and
// "-" the folder's.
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
    // Prints the parser's error when a line that should pass is refused.
    EXPECT_EQ(options.action, Action::kPack) << options.error;
    EXPECT_EQ(options.method, c.method);
    EXPECT_EQ(options.level, c.level);
    EXPECT_EQ(options.archive, c.archive);
    EXPECT_EQ(options.folder, c.folder);
  }
}

// Help wins over the unknown option after it and over the missing second name, because the parser
// returns as soon as it meets --help.
TEST(ParsePackOptionsTest, HelpVersionAndErrors) {
  EXPECT_EQ(ParsePackOptions({"a", "--help", "--bogus"}).action, Action::kHelp);
  EXPECT_EQ(ParsePackOptions({"-h"}).action, Action::kHelp);
  EXPECT_EQ(ParsePackOptions({"--version"}).action, Action::kVersion);
  // In {"--level", "a", "b"} the option takes "a" as its value, so the row fails on the digit,
  // before names are counted. "--level=" fails on its empty value, and a final "--level" on having
  // none.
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

// With --diff the one archive fills both `base` and `archive`; with --dry-run they stay apart, as
// in a real run. Once "--" is seen, "--base" is just a name and `base` stays empty.
TEST(ParsePackOptionsTest, AnOldArchiveToTakeFilesFromOrToCompareWith) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string base, archive, folder;
  };
  const Case cases[] = {
      {{"--base", "old.pak", "new.pak", "dir"}, Action::kPack, "old.pak", "new.pak", "dir"},
      {{"new.pak", "dir", "--base=old.pak"}, Action::kPack, "old.pak", "new.pak", "dir"},
      {{"--base", "a.pak", "a.pak", "dir"}, Action::kPack, "a.pak", "a.pak", "dir"},
      // --diff leaves its archive out of the folder, as packing over it would.
      {{"--diff", "old.pak", "dir"}, Action::kDiff, "old.pak", "old.pak", "dir"},
      {{"dir", "--diff=old.pak", "--store"}, Action::kDiff, "old.pak", "old.pak", "dir"},
      {{"--dry-run", "--base", "old.pak", "new.pak", "dir"},
       Action::kDiff,
       "old.pak",
       "new.pak",
       "dir"},
      {{"--", "--base", "dir"}, Action::kPack, "", "--base", "dir"},
  };
  for (const Case& c : cases) {
    const PackOptions options = ParsePackOptions(c.arguments);
    EXPECT_EQ(options.action, c.action) << options.error;
    EXPECT_EQ(options.base, c.base);
    EXPECT_EQ(options.archive, c.archive);
    EXPECT_EQ(options.folder, c.folder);
  }
}

// Comparing the text shows which check refused the line. {"--diff", "old.pak"} uses its only name
// as the option's value, which leaves none for the folder, while "--diff=" is refused in the loop,
// before names are counted.
TEST(ParsePackOptionsTest, OldArchiveErrors) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"new.pak", "dir", "--base"}, "--base needs an archive"},
      {{"--base=", "new.pak", "dir"}, "--base needs an archive"},
      {{"--diff", "old.pak"}, "give --diff an archive, then a folder"},
      {{"--diff", "old.pak", "new.pak", "dir"}, "give --diff an archive, then a folder"},
      {{"--diff=", "dir"}, "--diff needs an archive"},
      {{"--diff", "old.pak", "--base", "old.pak", "dir"}, "give --base or --diff, not both"},
      {{"--dry-run", "new.pak", "dir"}, "--dry-run needs --base"},
      {{"--base", "old.pak", "dir"}, "give an archive and a folder"},
  };
  for (const auto& [arguments, error] : cases) {
    const PackOptions options = ParsePackOptions(arguments);
    EXPECT_EQ(options.action, Action::kUsageError);
    EXPECT_EQ(options.error, error);
  }
}

}  // namespace
}  // namespace pack
