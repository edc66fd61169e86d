/*
 * Feeds argument lists to ParseOptions and compares the Options it returns: the action, then the
 * mode, flags, patterns and names of a run, or the exact error text of a refused line. The larger
 * sets of cases are tables whose rows are each parsed afresh, so rows share no state and a new
 * case is a new row. Some tests pass a lambda that answers whether a name exists, so a dash
 * argument's outcome there does not hang on the disk.
 */
#include "extractor/options.h"

#include <gtest/gtest.h>

namespace extractor {
namespace {

using Arguments = std::vector<std::string>;

TEST(OptionsTest, NamesAndOptionsInAnyOrder) {
  const Options plain = ParseOptions({"data.pak"});
  EXPECT_EQ(plain.action, Action::kRun);
  EXPECT_EQ(plain.mode, Mode::kExtract);
  EXPECT_EQ(plain.names, Arguments{"data.pak"});

  // Short and long forms of an option fill the same list in the order given: -i "*.lua", then
  // --include "data/". A value comes after "=" or as the next argument; what is left over, "a.pak"
  // and the mask "b*.pak", is kept as typed.
  const Options many = ParseOptions({"a.pak", "-i", "*.lua", "--exclude=t*", "b*.pak", "-x", "-q",
                                     "--include", "data/", "-C", "out", "-n", "--names=cp1252"});
  EXPECT_EQ(many.action, Action::kRun) << many.error;
  // The parentheses are for the macro: without them the preprocessor would split its arguments at
  // the comma inside the braces.
  EXPECT_EQ(many.names, (Arguments{"a.pak", "b*.pak"}));
  EXPECT_EQ(many.includes, (Arguments{"*.lua", "data/"}));
  EXPECT_EQ(many.excludes, (Arguments{"t*", "-q"}));  // an option's value may start with "-"
  EXPECT_EQ(many.output_folder, "out");
  EXPECT_TRUE(many.keep_existing);
  // The "-q" was used up as the pattern of -x, so it must not also switch quiet on.
  EXPECT_FALSE(many.quiet);
  EXPECT_TRUE(many.names_cp1252);
  EXPECT_FALSE(many.back_up_old);

  // -n wins over --backup when the run comes to it; the line is no error.
  const Options both = ParseOptions({"-n", "--backup", "a.pak"});
  EXPECT_EQ(both.action, Action::kRun) << both.error;
  EXPECT_TRUE(both.keep_existing);
  EXPECT_TRUE(both.back_up_old);

  const struct {
    Arguments arguments;
    Mode mode;
    bool json, quiet;
  } modes[] = {
      {{"-l", "a"}, Mode::kList, false, false},
      {{"--list", "--json", "a"}, Mode::kList, true, false},
      {{"-t", "-q", "a"}, Mode::kTest, false, true},
      {{"--test", "a"}, Mode::kTest, false, false},
      {{"a", "-p"}, Mode::kToStdout, false, false},
      {{"--stdout", "--quiet", "a"}, Mode::kToStdout, false, true},
  };
  for (const auto& c : modes) {
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.action, Action::kRun) << options.error;
    EXPECT_EQ(options.mode, c.mode);
    EXPECT_EQ(options.json, c.json);
    EXPECT_EQ(options.quiet, c.quiet);
  }
}

// Bundles, values run on, and names that start with "-": what each
// argument list comes to, with `existing` the files that are there.
TEST(OptionsTest, ShortOptionsBundleAndOtherDashArgumentsNeedAFile) {
  const std::string unknown_z =
      "unknown option '-z'; to name a file that starts with '-', put -- before it: quorvane -- -z";
  // A dash argument is tried as options first: "-x.pak" is -x with the value ".pak" even where
  // such a file exists. In a bundle, an option that takes a value ends it: "-qix" is -q and -i
  // with "x", while "-ti" takes the next argument. An unknown one such as "-z" becomes a name if
  // that file exists, otherwise an error. "--bogus" is refused even with a file of that name, and
  // after "--" the arguments are names with no file needed.
  const struct {
    Arguments arguments;
    Arguments existing;
    Mode mode;
    bool quiet;
    // Rows are filled by position and these three share a type, so swapping two of them in a row
    // still compiles.
    Arguments includes, excludes, names;
    std::string error;  // "" for a run
  } cases[] = {
      {{"-tq", "data.pak"}, {}, Mode::kTest, true, {}, {}, {"data.pak"}, ""},
      {{"-lq", "data.pak"}, {}, Mode::kList, true, {}, {}, {"data.pak"}, ""},
      {{"-qt", "data.pak"}, {}, Mode::kTest, true, {}, {}, {"data.pak"}, ""},
      {{"-tq", "data.pak"}, {"-tq"}, Mode::kTest, true, {}, {}, {"data.pak"}, ""},  // always
                                                                                    // options
      {{"-iPAT", "a"}, {}, Mode::kExtract, false, {"PAT"}, {}, {"a"}, ""},
      {{"-i", "PAT", "a"}, {}, Mode::kExtract, false, {"PAT"}, {}, {"a"}, ""},
      {{"-i", "-q", "a"}, {}, Mode::kExtract, false, {"-q"}, {}, {"a"}, ""},  // a value
      {{"-ti", "PAT", "a"}, {}, Mode::kTest, false, {"PAT"}, {}, {"a"}, ""},
      {{"-qix", "a"}, {}, Mode::kExtract, true, {"x"}, {}, {"a"}, ""},
      {{"-x.pak", "a"}, {}, Mode::kExtract, false, {}, {".pak"}, {"a"}, ""},
      {{"-x.pak", "a"}, {"-x.pak"}, Mode::kExtract, false, {}, {".pak"}, {"a"}, ""},
      {{"-z", "data.pak"}, {}, Mode::kExtract, false, {}, {}, {}, unknown_z},
      {{"-z", "data.pak"}, {"-z"}, Mode::kExtract, false, {}, {}, {"-z", "data.pak"}, ""},
      {{"-old.pak"}, {"-old.pak"}, Mode::kExtract, false, {}, {}, {"-old.pak"}, ""},
      {{"-old.pak"},
       {},
       Mode::kExtract,
       false,
       {},
       {},
       {},
       "unknown option '-old.pak'; to name a file that starts with '-', put -- before it: "
       "quorvane -- -old.pak"},
      {{"-tz", "a"},
       {},
       Mode::kExtract,
       false,
       {},
       {},
       {},
       "unknown option '-tz'; to name a file "
       "that starts with '-', put -- before it: "
       "quorvane -- -tz"},
      {{"--", "-z"}, {}, Mode::kExtract, false, {}, {}, {"-z"}, ""},
      {{"--", "-x.pak", "--list"}, {}, Mode::kExtract, false, {}, {}, {"-x.pak", "--list"}, ""},
      {{"-l", "--", "-l"}, {}, Mode::kList, false, {}, {}, {"-l"}, ""},
      {{"-"}, {}, Mode::kExtract, false, {}, {}, {"-"}, ""},
      {{"--bogus", "a"},
       {"--bogus"},
       Mode::kExtract,
       false,
       {},
       {},
       {},
       "unknown option '--bogus'"},
      {{"-ti"}, {}, Mode::kExtract, false, {}, {}, {}, "--include needs a pattern"},
      {{"-tl", "a"},
       {},
       Mode::kExtract,
       false,
       {},
       {},
       {},
       "choose one of --list, --test and --stdout"},
      {{"--help=x", "a"}, {}, Mode::kExtract, false, {}, {}, {}, "unknown option '--help=x'"},
  };
  for (const auto& c : cases) {
    // The arguments joined by spaces, so that a failed check names its row: "-tq data.pak".
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    const Options options = ParseOptions(c.arguments, [&](const std::string& name) {
      for (const std::string& existing : c.existing) {
        if (name == existing) return true;
      }
      return false;
    });
    // A refused line is held to its action and text alone; the mode, lists and names in such a row
    // are fillers and are not compared.
    if (!c.error.empty()) {
      EXPECT_EQ(options.action, Action::kUsageError) << shown;
      EXPECT_EQ(options.error, c.error) << shown;
      continue;
    }
    EXPECT_EQ(options.action, Action::kRun) << shown << options.error;
    EXPECT_EQ(options.mode, c.mode) << shown;
    EXPECT_EQ(options.quiet, c.quiet) << shown;
    EXPECT_EQ(options.includes, c.includes) << shown;
    EXPECT_EQ(options.excludes, c.excludes) << shown;
    EXPECT_EQ(options.names, c.names) << shown;
  }
}

// -0 is a form of -l: it bundles and goes with the filters and -q.
TEST(OptionsTest, NullEndedNamesGoWithList) {
  // One row puts -0 before -l, so whether it goes with a list can be judged only once the whole
  // line is read. In "-0lqi*.lua" the i ends the bundle and takes "*.lua" as its pattern.
  const struct {
    Arguments arguments;
    bool quiet;
    Arguments includes;
  } cases[] = {
      {{"-l0", "a"}, false, {}},
      {{"-0", "-l", "a"}, false, {}},
      {{"a", "--null", "--list"}, false, {}},
      {{"-0lqi*.lua", "a"}, true, {"*.lua"}},
  };
  for (const auto& c : cases) {
    const Options options = ParseOptions(c.arguments, [](const std::string&) { return false; });
    EXPECT_EQ(options.action, Action::kRun) << options.error;
    EXPECT_EQ(options.mode, Mode::kList);
    EXPECT_TRUE(options.null_names);
    EXPECT_FALSE(options.json);
    EXPECT_EQ(options.quiet, c.quiet);
    EXPECT_EQ(options.includes, c.includes);
    EXPECT_EQ(options.names, Arguments{"a"});
  }
  EXPECT_FALSE(ParseOptions({"-l", "a"}).null_names);
}

// The bundle names no archive, yet help is the result: it goes ahead of the check for a missing
// name.
TEST(OptionsTest, HelpInABundleShowsHelp) {
  EXPECT_EQ(ParseOptions({"-qh"}, [](const std::string&) { return false; }).action, Action::kHelp);
}

TEST(OptionsTest, HelpVersionUsageAndErrors) {
  // No arguments at all asks for the usage and is no error; options without a name, such as {"-l"}
  // below, are one.
  EXPECT_EQ(ParseOptions({}).action, Action::kUsage);
  // --help wins over the unknown option after it, which raises no error.
  EXPECT_EQ(ParseOptions({"a", "--help", "--bogus"}).action, Action::kHelp);
  EXPECT_EQ(ParseOptions({"-h"}).action, Action::kHelp);
  EXPECT_EQ(ParseOptions({"--version"}).action, Action::kVersion);
  // Messages about -i, -x, -0 and -n give the long name even when the short one was typed: "-0"
  // yields "--null goes with --list". An empty value after "=" counts as a missing one.
  const struct {
    Arguments arguments;
    const char* error;
  } errors[] = {
      {{"--bogus", "a"}, "unknown option '--bogus'"},
      {{"a", "-i"}, "--include needs a pattern"},
      {{"a", "--include="}, "--include needs a pattern"},
      {{"a", "-x"}, "--exclude needs a pattern"},
      {{"a", "-C"}, "-C needs a folder"},
      {{"a", "--names=utf8"}, "--names takes cp1252, not 'utf8'"},
      {{"-l", "-t", "a"}, "choose one of --list, --test and --stdout"},
      {{"-p", "-l", "a"}, "choose one of --list, --test and --stdout"},
      {{"--json", "a"}, "--json goes with --list"},
      {{"-0", "a"}, "--null goes with --list"},
      {{"-t0", "a"}, "--null goes with --list"},
      {{"-p", "--null", "a"}, "--null goes with --list"},
      {{"-l0", "--json", "a"}, "choose one of --json and --null"},
      {{"-t", "-n", "a"}, "--keep goes with extracting into files"},
      {{"-l", "--backup", "a"}, "--backup goes with extracting into files"},
      {{"--backup", "-t", "a"}, "--backup goes with extracting into files"},
      {{"-p", "--backup", "a"}, "--backup goes with extracting into files"},
      {{"-b", "a"},
       "unknown option '-b'; to name a file that starts with '-', put -- before it: "
       "quorvane -- -b"},
      {{"-p", "-C", "out", "a"}, "-C goes with extracting into files"},
      {{"-l"}, "give an archive's name or a mask"},
      {{"-q", "--"}, "give an archive's name or a mask"},
  };
  for (const auto& c : errors) {
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.action, Action::kUsageError) << c.error;
    EXPECT_EQ(options.error, c.error);
  }
}

}  // namespace
}  // namespace extractor
