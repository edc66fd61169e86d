/*
 * Runs tables of command lines through ParsePackOptions and compares the action, names, values or
 * error text that come back. Plain packing comes first, then help and bad command lines, then old
 * archives for --base and --diff, and last how arguments with dashes are told apart. The last test
 * hands in its own lookup for existing files, because its answers depend on them; the others use
 * the overload that looks in the working folder.
 */
#include "packer/pack_options.h"

#include <gtest/gtest.h>

namespace packer {
namespace {

// Naming a method leaves the level alone, so --store still reports 6, and of two methods the later
// holds: --store, then --zlib, comes to zlib. After "--" even "--store" is a name; a lone "-" is
// one without it.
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
  // One name is missing and an unknown option follows, yet neither hides the help that was asked
  // for.
  EXPECT_EQ(ParsePackOptions({"a", "--help", "--bogus"}).action, Action::kHelp);
  EXPECT_EQ(ParsePackOptions({"-h"}).action, Action::kHelp);
  EXPECT_EQ(ParsePackOptions({"--version"}).action, Action::kVersion);
  // Packing takes exactly two names. In "--level a b" the level takes "a", which is no number; 10
  // is one past the top of its range, and a final "--level" has no value left to take. "-x" fails
  // even if such a file exists, since it would then be a third name.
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

// The value of --diff must show up as both base and archive, which leaves one name for the folder.
// --dry-run also gives kDiff but keeps the two apart: old.pak is compared, new.pak is the one a
// run would write. Base and archive may be the same path when packing.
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

// An option takes its value before the names are counted. "--base old.pak dir" leaves only "dir",
// so the complaint is about the names and not about --base. An empty value, as in "--base=",
// counts as a missing one.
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

// Bundles, typos, "--" and values: what each command line comes to, with
// `existing` the files that are there.
TEST(ParsePackOptionsTest, ShortOptionsBundleAndOtherDashArgumentsNeedAFile) {
  // Builds the text expected for an unknown argument with a single dash, which may be a file's
  // name and so gets the hint about "--". With two dashes the text is short and has no hint, even
  // when such a file exists, as in the "--quite" row.
  const auto unknown = [](const std::string& argument) {
    return "unknown option '" + argument +
           "'; to name a file that starts with '-', put -- before it: quorvane-pack -- " + argument;
  };
  // Help and error rows expect quiet, names and level at their defaults: "-qh" must give quiet
  // false although the q was read first.
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> existing;
    Action action;
    bool quiet;
    std::string archive, folder, base;
    int level;
    std::string error;  // for kUsageError
  };
  // A known option wins over a file of the same name: "-q" stays an option when a file "-q"
  // exists, while "-z" turns into the archive. One unknown letter spoils a bundle, so "-hz" is an
  // error despite its h. "--base -q" takes "-q" as the value and leaves quiet false.
  const Case cases[] = {
      {{"-q", "a.pak", "dir"}, {}, Action::kPack, true, "a.pak", "dir", "", 6, ""},
      {{"a.pak", "dir", "--quiet"}, {}, Action::kPack, true, "a.pak", "dir", "", 6, ""},
      {{"-qq", "a.pak", "dir"}, {}, Action::kPack, true, "a.pak", "dir", "", 6, ""},
      {{"-q", "a.pak", "dir"}, {"-q"}, Action::kPack, true, "a.pak", "dir", "", 6, ""},
      {{"-qh", "a.pak", "dir"}, {}, Action::kHelp, false, "", "", "", 6, ""},
      {{"-hq"}, {}, Action::kHelp, false, "", "", "", 6, ""},
      {{"-hz"}, {}, Action::kUsageError, false, "", "", "", 6, unknown("-hz")},
      {{"-qz", "a.pak", "dir"}, {}, Action::kUsageError, false, "", "", "", 6, unknown("-qz")},
      {{"-z", "dir"}, {"-z"}, Action::kPack, false, "-z", "dir", "", 6, ""},
      {{"-old.pak", "dir"}, {}, Action::kUsageError, false, "", "", "", 6, unknown("-old.pak")},
      {{"-old.pak", "dir"}, {"-old.pak"}, Action::kPack, false, "-old.pak", "dir", "", 6, ""},
      {{"-q", "--", "-old.pak", "-q"}, {}, Action::kPack, true, "-old.pak", "-q", "", 6, ""},
      {{"-", "dir", "-q"}, {}, Action::kPack, true, "-", "dir", "", 6, ""},
      // Typos of long options, and forms the table does not have.
      {{"--quite", "a.pak", "dir"},
       {"--quite"},
       Action::kUsageError,
       false,
       "",
       "",
       "",
       6,
       "unknown option '--quite'"},
      {{"--quiet=1", "a.pak", "dir"},
       {},
       Action::kUsageError,
       false,
       "",
       "",
       "",
       6,
       "unknown option '--quiet=1'"},
      {{"--names", "cp1252", "a.pak", "dir"},
       {},
       Action::kUsageError,
       false,
       "",
       "",
       "",
       6,
       "unknown option '--names'"},
      {{"-Q", "a.pak", "dir"}, {}, Action::kUsageError, false, "", "", "", 6, unknown("-Q")},
      {{"--level", "a.pak", "dir"},
       {},
       Action::kUsageError,
       false,
       "",
       "",
       "",
       6,
       "--level needs a number from 0 to 9, not 'a.pak'"},
      // Values, in the argument or the next, may start with "-".
      {{"--level", "1", "a.pak", "dir"}, {}, Action::kPack, false, "a.pak", "dir", "", 1, ""},
      {{"--level=1", "a.pak", "dir"}, {}, Action::kPack, false, "a.pak", "dir", "", 1, ""},
      {{"--level=", "a.pak", "dir"},
       {},
       Action::kUsageError,
       false,
       "",
       "",
       "",
       6,
       "--level needs a number from 0 to 9, not ''"},
      {{"--level", "-q", "a.pak", "dir"},
       {},
       Action::kUsageError,
       false,
       "",
       "",
       "",
       6,
       "--level needs a number from 0 to 9, not '-q'"},
      {{"--base", "-q", "a.pak", "dir"}, {}, Action::kPack, false, "a.pak", "dir", "-q", 6, ""},
      {{"--base=-old.pak", "a.pak", "dir"},
       {},
       Action::kPack,
       false,
       "a.pak",
       "dir",
       "-old.pak",
       6,
       ""},
      // -q goes with packing only.
      {{"-q", "--diff", "old.pak", "dir"},
       {},
       Action::kUsageError,
       false,
       "",
       "",
       "",
       6,
       "--quiet goes with packing"},
      {{"--dry-run", "-q", "--base", "old.pak", "a.pak", "dir"},
       {},
       Action::kUsageError,
       false,
       "",
       "",
       "",
       6,
       "--quiet goes with packing"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    // Only the row's own list answers, so files that happen to be in the working folder can't
    // change a result.
    const PackOptions options = ParsePackOptions(c.arguments, [&](const std::string& name) {
      for (const std::string& existing : c.existing) {
        if (name == existing) return true;
      }
      return false;
    });
    EXPECT_EQ(options.action, c.action) << options.error;
    // Compared for packing rows too, so a command line that parses must leave the error empty.
    EXPECT_EQ(options.error, c.error);
    EXPECT_EQ(options.quiet, c.quiet);
    EXPECT_EQ(options.archive, c.archive);
    EXPECT_EQ(options.folder, c.folder);
    EXPECT_EQ(options.base, c.base);
    EXPECT_EQ(options.level, c.level);
  }
}

}  // namespace
}  // namespace packer
